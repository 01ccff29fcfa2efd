#pragma once

#include "Formula.h"
#include "FormulaData.h"
#include "Formular.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QtGlobal>

// The store of saved formulas as the rest of the program sees it: the formula
// index as Formular entries, whole formulas, and two background searches over
// all formula files. The one implementation is KVFileFormulasService.
class IFormulasService
{
public:
    // Reads the formula index; answers its entries in record order.
    virtual QList<Formular> formulas() = 0;
    // The entry of a code (sharing its header block), or a new empty entry.
    virtual Formular formular(const QString &code) = 0;
    // The visible entries whose formula holds the material. An Id of 0 or
    // less answers a finished, canceled future without result and puts the
    // whole entry list into lastResults().
    virtual QFuture<QList<Formular>> formulasWithMaterial(qint64 materialId) = 0;
    // The visible entries whose memo, or one of whose materials' name, stock
    // reference or CAS number, holds the text (any case). An empty text is
    // answered as formulasWithMaterial answers an Id of 0.
    virtual QFuture<QList<Formular>> deepSearchFormulas(const QString &text) = 0;
    // Writes the entry's index slot (numbering a new entry) and its memo into
    // its formula file.
    virtual bool saveHeader(Formular &entry) = 0;
    // Saves a whole formula: formula file, index slot and the two copies.
    // Its lines are in the stored weight unit, as formula() answers them.
    // Answers false when the formula was not saved (a full disk, a folder
    // that cannot be written): `message` then says why, for the user. Answers
    // true when it was; `message` is then empty, or says which of the copies
    // could not be written. Never throws for a file it cannot write.
    virtual bool saveFormula(Formula &formula, QString *message = nullptr) = 0;
    // The lines and memo of a code's formula file; throws std::runtime_error
    // when the file cannot be read.
    virtual FormulaData formulaData(const QString &code) = 0;
    // The full memo of the entry's formula file; empty when unreadable.
    virtual QString memo(const Formular &entry) = 0;
    // The date of the first entry with the code; null when there is none.
    virtual QDate createdDate(const QString &code) = 0;
    // The stored formula of the code under the given name; throws like formulaData.
    virtual Formula formula(const QString &code, const QString &name) = 0;
    // The entries found by the last background search (GUI thread only).
    virtual QList<Formular> &lastResults() = 0;

protected:
    ~IFormulasService() = default;
};
