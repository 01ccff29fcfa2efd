/*
 * Gives all lists of the record's fields one source, and new records their shared default lists. A
 * user defines a macro F and expands one of the two combined lists; RawMaterialData does so for
 * its member declarations and again for its copy constructor. Entries follow each other without a
 * separator, so F itself supplies the semicolon or comma. A type written with a comma of its own,
 * such as a two-parameter template, would split into two macro arguments. Notes inside a table
 * must be block comments, because a line comment would swallow the entries joined on by the
 * backslashes.
 */
#pragma once

// The one table of the material record's fields: type, member name and the
// value of a newly constructed record, in record order. Every other list of
// the fields (the record's Property members, the value block, the field map)
// is generated from it with an X-macro:
//
//     #define F(type, name, defaultValue) ...
//     BRELVIK_RAWMATERIAL_FIELDS(F)
//     #undef F
//
// The table is cut in three so that the value block can keep its historic
// layout (PdfLink sits between Position and Private there) while the record
// lists its fields in their public order. Numbers in comments are the
// field's position in the record, from 1.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "Odosets.h"

// 32-bit identity of a material (see RawMaterial::GUID).
using RawMaterialGuid = quint32;

// The default lists of a record, made once and shared by every new record
// (they are copied on write), so that making a record allocates none of them.
inline const QVector<short> &rawMaterialNoScores()
{
    // The parentheses matter: they mean 21 elements of value 0, valid at indexes 0 to 20, while
    // braces would make a list of the two numbers 21 and 0. The list is built on the first call,
    // and the language guarantees that this happens once even when two threads make their first
    // record together. Being const, it cannot be changed through this name, which keeps every
    // later default at zeros.
    static const QVector<short> scores(21, 0);
    // Perfume and Flavour both start from this one list. Initializing a field from the reference
    // copies the QVector, which only raises a reference count. The first write through a record's
    // own list gives that record its private 21 numbers: setting Perfume[3] to 5 leaves its
    // Flavour, and the lists of all other records, at zeros. Access through a non-const operator[]
    // detaches as well, so code that just reads should go through at() or a const list.
    return scores;
}
// The scheme of the scores, for text. It needs a list of its own because QVector<short> and
// QVector<QString> are unrelated types that cannot share data. RemarkFra and RemarkFla take their
// default from here and have the same length as Perfume and Flavour, 21 entries each. The two
// lengths are written separately, so changing one of them does not change the other.
inline const QVector<QString> &rawMaterialNoRemarks()
{
    // With the size alone, the vector fills itself with 21 default-constructed strings. These are
    // null strings, for which isEmpty() is true, so a new record has a remark at each index from 0
    // to 20 and none of them holds text. An empty vector would not do the same job: reading remark
    // 0 of it would be out of range.
    static const QVector<QString> remarks(21);
    // A reference is returned, so a call costs no more than a check that the list exists. The copy
    // made by the field holds its own count on the shared data. A record that outlives this static
    // list therefore keeps its remarks: the data is freed when the last holder lets go of it, not
    // when the list itself is destroyed.
    return remarks;
}
// The default of CHO, which is shorter than the score lists and so cannot borrow theirs. The type
// QVector<short> says nothing about a length; within the field table this default alone gives CHO
// its six entries. As the function is inline, all source files that include the header share a
// single list, just as with the two functions above.
inline const QVector<short> &rawMaterialNoCho()
{
    // Six zeros at indexes 0 to 5, again with parentheses, since braces would give the two
    // elements 6 and 0. A value assigned to the field later may have another length, because
    // nothing in the table holds the field to six.
    static const QVector<short> cho(6, 0);
    // The table names the call, not its result. In RawMaterialData the entry expands to
    // "QVector<short> CHO = rawMaterialNoCho();", so the call runs for each newly constructed
    // block and hands out the same list each time. The default of CreatedNow works in the same
    // way, which is why it gives the time of each construction and not one fixed time. The copy
    // constructor names every field in its initializer list, so no default is evaluated there.
    return cho;
}

// Fields 1 to 115.
#define BRELVIK_RAWMATERIAL_FIELDS_HEAD(F)                                                         \
    F(bool, Hidden, false) /* 1 */                                                                 \
    F(QString, Name, QString()) /* 2 */                                                            \
    F(QString, PicNo, QString()) /* 3 */                                                           \
    F(qint64, Id, -1) /* 4 */                                                                      \
    F(QString, RemarksFile, QString()) /* 5 */                                                     \
    F(QString, UniqueRef, QString()) /* 6 */                                                       \
    F(int, SoluteRec, 0) /* 7 */                                                                   \
    F(double, SolutePercent, 0.0) /* 8 */                                                          \
    F(int, DiluentRec, 0) /* 9 */                                                                  \
    F(short, DBaseUser, 0) /* 10 */                                                                \
    F(short, DBaseExp1, 0) /* 11 */                                                                \
    F(short, DBaseExp2, 0) /* 12 */                                                                \
    F(double, ArtPrice, 0.0) /* 13 */                                                              \
    F(short, DcCode, 0) /* 14 */                                                                   \
    F(QString, StockRef6, QString()) /* 15 */                                                      \
    F(char, ProductionOrder, '\0') /* 16 */                                                        \
    F(Odosets, Class, Odosets()) /* 17 */                                                          \
    F(QString, CLass2, QString()) /* 18 */                                                         \
    F(QString, ClassSubClass, QString()) /* 19 */                                                  \
    F(QString, BriefDescription, QString()) /* 20 */                                               \
    F(QString, ClassFunction, QString()) /* 21 */                                                  \
    F(double, ClassVap, 0.0) /* 22 */                                                              \
    F(QString, Synonyms, QString()) /* 23 */                                                       \
    F(QString, Contains, QString()) /* 24 */                                                       \
    F(QString, Suppliers, QString()) /* 25 */                                                      \
    F(QString, OdourDescription, QString()) /* 26 */                                               \
    F(QString, PerfumeUses, QString()) /* 27 */                                                    \
    F(QString, FlavourUses, QString()) /* 28 */                                                    \
    F(QString, OccursIn, QString()) /* 29 */                                                       \
    F(QString, BlendsWith, QString()) /* 30 */                                                     \
    F(double, Impact, 0.0) /* 31 */                                                                \
    F(double, ClassHr, 0.0) /* 32 */                                                               \
    F(QString, TherapyUses, QString()) /* 33 */                                                    \
    F(QString, TherapySafety, QString()) /* 34 */                                                  \
    F(QString, TherapyActions, QString()) /* 35 */                                                 \
    F(QString, TherapyNotes, QString()) /* 36 */                                                   \
    F(QVector<short>, Perfume, rawMaterialNoScores()) /* 37 */                                      \
    F(QVector<short>, Flavour, rawMaterialNoScores()) /* 38 */                                      \
    F(QVector<QString>, RemarkFra, rawMaterialNoRemarks()) /* 39 */                                \
    F(QVector<QString>, RemarkFla, rawMaterialNoRemarks()) /* 40 */                                \
    F(QString, T_N, QString()) /* 41 */                                                            \
    F(double, Hour, 0.0) /* 42 */                                                                  \
    F(QString, Heat, QString()) /* 43 */                                                           \
    F(QString, DisColour, QString()) /* 44 */                                                      \
    F(double, pHMin, 0.0) /* 45 */                                                                 \
    F(double, pHMax, 0.0) /* 46 */                                                                 \
    F(double, DoseFlaMax, 0.0) /* 47 */                                                            \
    F(double, DoseFlaMin, 0.0) /* 48 */                                                            \
    F(double, ClassFla, 0.0) /* 49 */                                                              \
    F(double, ClassFra, 0.0) /* 50 */                                                              \
    F(double, DoseFraMax, 0.0) /* 51 */                                                            \
    F(double, DoseFraMin, 0.0) /* 52 */                                                            \
    F(QString, State, QString()) /* 53 */                                                          \
    F(QVector<short>, CHO, rawMaterialNoCho()) /* 54 */                                             \
    F(QString, MolFormula, QString()) /* 55 */                                                     \
    F(double, MW, 0.0) /* 56 */                                                                    \
    F(double, SG, 0.0) /* 57 */                                                                    \
    F(double, SGMax, 0.0) /* 58 */                                                                 \
    F(double, RI, 0.0) /* 59 */                                                                    \
    F(double, RIMax, 0.0) /* 60 */                                                                 \
    F(double, Rotat, 0.0) /* 61 */                                                                 \
    F(double, RotatMax, 0.0) /* 62 */                                                              \
    F(double, FP, 0.0) /* 63 */                                                                    \
    F(double, FPMax, 0.0) /* 64 */                                                                 \
    F(double, MP, 0.0) /* 65 */                                                                    \
    F(double, MPMax, 0.0) /* 66 */                                                                 \
    F(double, BP, 0.0) /* 67 */                                                                    \
    F(double, BPMax, 0.0) /* 68 */                                                                 \
    F(double, SolWater, 0.0) /* 69 */                                                              \
    F(double, SolEtOH, 0.0) /* 70 */                                                               \
    F(double, SolPG, 0.0) /* 71 */                                                                 \
    F(double, SolFixOil, 0.0) /* 72 */                                                             \
    F(double, SolDPG, 0.0) /* 73 */                                                                \
    F(double, SolBB, 0.0) /* 74 */                                                                 \
    F(double, SolBA, 0.0) /* 75 */                                                                 \
    F(double, SolDEP, 0.0) /* 76 */                                                                \
    F(QString, CasNo, QString()) /* 77 */                                                          \
    F(QString, Tarif, QString()) /* 78 */                                                          \
    F(QString, NaTid, QString()) /* 79 */                                                          \
    F(QString, IFRA, QString()) /* 80 */                                                           \
    F(char, RIFM, '\0') /* 81 */                                                                   \
    F(QString, CoE, QString()) /* 82 */                                                            \
    F(char, EEC, '\0') /* 83 */                                                                    \
    F(QString, FDA, QString()) /* 84 */                                                            \
    F(QString, FEMA, QString()) /* 85 */                                                           \
    F(char, FCC, '\0') /* 86 */                                                                    \
    F(char, SafetyFlagEx1, '\0') /* 87 */                                                          \
    F(char, SafetyFlagEx2, '\0') /* 88 */                                                          \
    F(char, SafetyFlagEx3, '\0') /* 89 */                                                          \
    F(QString, Safty, QString()) /* 90 */                                                          \
    F(double, RtPolar1, 0.0) /* 91 */                                                              \
    F(double, RtPolar2, 0.0) /* 92 */                                                              \
    F(double, RtPolar3, 0.0) /* 93 */                                                              \
    F(double, RtPolar4, 0.0) /* 94 */                                                              \
    F(double, RtNonPolar1, 0.0) /* 95 */                                                           \
    F(double, RtNonPolar2, 0.0) /* 96 */                                                           \
    F(double, RtNonPolar3, 0.0) /* 97 */                                                           \
    F(double, RtNonPolar4, 0.0) /* 98 */                                                           \
    F(short, Ms1, 0) /* 99 */                                                                      \
    F(short, Ms2, 0) /* 100 */                                                                     \
    F(short, Ms3, 0) /* 101 */                                                                     \
    F(short, Ms4, 0) /* 102 */                                                                     \
    F(short, Ms5, 0) /* 103 */                                                                     \
    F(QString, Refer, QString()) /* 104 */                                                         \
    F(QString, GNotes, QString()) /* 105 */                                                        \
    F(QDateTime, CreatedNow, QDateTime::currentDateTime()) /* 106 */                               \
    F(double, KVPrice, 0.0) /* 107 */                                                              \
    F(double, LimitFra, 0.0) /* 108 */                                                             \
    F(QString, Spare, QString()) /* 109 */                                                         \
    F(QString, odoset_description, QString()) /* 110 */                                            \
    F(QString, CatalogName, QString()) /* 111 */                                                   \
    F(QString, SKU, QString()) /* 112 */                                                           \
    F(QString, Image, QString()) /* 113 */                                                         \
    F(QString, Description, QString()) /* 114 */                                                   \
    F(qint64, Position, -1) /* 115 */

// Fields 116 to 118.
#define BRELVIK_RAWMATERIAL_FIELDS_TAIL(F)                                                         \
    F(bool, Private, false) /* 116 */                                                              \
    F(RawMaterialGuid, guid, 0) /* 117 */                                                          \
    F(int, DbId, -1) /* 118 */

// Field 119.
#define BRELVIK_RAWMATERIAL_FIELDS_LINK(F) F(QString, PdfLink, QString()) /* 119 */

// All 119 fields in record order: the order of the Property members, of their
// construction and of their entry in the field table.
#define BRELVIK_RAWMATERIAL_FIELDS(F)                                                              \
    BRELVIK_RAWMATERIAL_FIELDS_HEAD(F)                                                             \
    BRELVIK_RAWMATERIAL_FIELDS_TAIL(F)                                                             \
    BRELVIK_RAWMATERIAL_FIELDS_LINK(F)

// All 119 fields in the declaration order of the value block.
#define BRELVIK_RAWMATERIAL_BLOCK_FIELDS(F)                                                        \
    BRELVIK_RAWMATERIAL_FIELDS_HEAD(F)                                                             \
    BRELVIK_RAWMATERIAL_FIELDS_LINK(F)                                                             \
    BRELVIK_RAWMATERIAL_FIELDS_TAIL(F)
