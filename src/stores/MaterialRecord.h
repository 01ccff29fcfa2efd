#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

class RawMaterial;

// One material as its record in the materials file: 5120 bytes, little-endian
// numbers, blank-padded UTF-8 text fields, the long texts as tagged sections
// in three memo blocks. Record n (from 1) lies at (n - 1) * 5120.
namespace MaterialRecord {
constexpr int Size = 5120;
} // namespace MaterialRecord

// The material of one record, with Position = n. A slot whose name field is
// blank (a free slot) gives the empty material, which is not valid.
RawMaterial decodeRecord(const char *record, qint64 n);

// The same, into `material`, which must be a freshly constructed (empty)
// record; it stays empty for a free slot.
void decodeRecordInto(const char *record, qint64 n, RawMaterial &material);

// Texts that the records of one read share, worked out once for all of them.
// Good for one read only: they follow the language of the moment.
struct RecordDecodeTexts
{
    QHash<QString, QString> classDescriptions; // by class code
};

// The same, taking shared texts from `texts` and adding to it.
void decodeRecordInto(const char *record, qint64 n, RawMaterial &material, RecordDecodeTexts &texts);

// Fills all MaterialRecord::Size bytes of `record` with the material.
void encodeRecord(char *record, const RawMaterial &material);

// Reads the tagged sections of the joined memo text into the material's text
// fields and removes every section it reads from `memo`. The therapy, safety
// and reference sections stay in the text.
void parseMemoSections(QString &memo, RawMaterial &material);
