/*
 * Reads and writes perfume descriptions in three fixed-layout binary forms: a small odour
 * description, a single description record, and a database of such records. Reading picks the
 * layout from the file's suffix and size, loads exactly one record's bytes and hands them to the
 * matching parser, which overwrites the default values. Writing goes the other way: the values
 * become texts, are encoded into one fixed-size block, and the whole file is written through
 * AtomicFile. Both directions share the position constants, so a change to one of them changes
 * what is read as well as what is written. Reading reports failure by throwing; saving logs it and
 * returns false.
 */
#include "PerfumeFormat.h"

#include "AtomicFile.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "RecordUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace {

enum class Layout { None, Brv, Kvc, Database };

Layout layoutOf(const QFileInfo &info)
{
    const QString suffix = info.fileName().section(QLatin1Char('.'), -1).toUpper();
    // Without a dot, section() returns the whole name, so a file called just "dat" would otherwise
    // pass for a database.
    const bool hasSuffix = info.fileName().contains(QLatin1Char('.'));
    const qint64 size = info.size();
    if (!hasSuffix)
        return Layout::None;
    if (suffix == QLatin1String("BRV") && size < 641)
        return Layout::Brv;
    // A single record and a database share one record format; only suffix and size tell them
    // apart. A .kvc file too short for a record is still accepted here and fails later, when fewer
    // bytes than a record are read.
    if (suffix == QLatin1String("KVC") && size <= PerfumeFormat::SlotSize)
        return Layout::Kvc;
    if (suffix == QLatin1String("DAT") && size > PerfumeFormat::SlotSize)
        return Layout::Database;
    return Layout::None;
}

// Throws a std::runtime_error holding the translated message in UTF-8, with the file name in place
// of %1. Callers rely on it not returning and have no code of their own to leave by.
[[noreturn]] void fail(const char *message, const QFileInfo &info)
{
    const QString text = QCoreApplication::translate("QObject", message).arg(info.fileName());
    throw std::runtime_error(text.toUtf8().toStdString());
}

// Record field positions and widths.
constexpr int NameAt = 18, NameWidth = 60;
// The text fields adjoin, each starting where the one before ends: the name takes 18 to 77, the
// family starts at 18 + 60 = 78, the gender at 78 + 50 = 128. Widening one means moving all that
// follow.
constexpr int FamilyAt = 78, FamilyWidth = 50;
constexpr int GenderAt = 128, GenderWidth = 10;
constexpr int CompanyAt = 138, CompanyWidth = 60;
constexpr int DescriptionAt = 198, DescriptionWidth = 1300;
constexpr int ShortAt = 1498, ShortWidth = 50;
constexpr int LongAt = 1548, LongWidth = 400;
constexpr int LaunchAt = 1948, LaunchWidth = 10;
constexpr int NotesAt = 1958, NotesWidth = 300;
// The notes end at 1958 + 300 = 2258; the four bytes up to here are written as zeros.
constexpr int ProfileAt = 2262;
constexpr int ReservedAt = 2366;

// Odour description file positions and widths.
constexpr int BrvTitleAt = 0, BrvTitleWidth = 30;
constexpr int BrvWordsAt = 61, BrvWordWidth = 15, BrvWords = 20;
// The words end at 61 + 20 * 15 = 361, eight bytes before the profile.
constexpr int BrvProfileAt = 369;

} // namespace

// These defaults remain wherever a file gives no value, for instance the family of an odour
// description whose title has only one part.
PerfumeFormatData::PerfumeFormatData()
    : name(QCoreApplication::translate("QObject", "Untitled"))
    , family(QCoreApplication::translate("QObject", "Untitled family"))
    , gender(Gender::fromString(QStringLiteral("all")).toString())
    , launch(QDateTime::currentDateTime())
{
}

PerfumeFormat::PerfumeFormat()
    : d(new PerfumeFormatData)
{
}

PerfumeFormat::PerfumeFormat(const QString &fileName, int record)
    : d(new PerfumeFormatData)
{
    const QFileInfo info(findLegacyFile(fileName));
    if (!info.isFile() || !info.isReadable())
        fail("No permission for open file: '%1'", info);
    // An empty file is removed when it can be written, and the call fails either way.
    if (info.size() == 0) {
        if (info.isWritable())
            QFile::remove(info.absoluteFilePath());
        fail("No data found in format file: '%1'", info);
    }

    const Layout layout = layoutOf(info);
    // An unrecognised file is not an error: the object keeps its default values.
    if (layout == Layout::None)
        return;

    const qint64 length = layout == Layout::Brv ? BrvSize : RecordSize;
    // Records count from 1, so record 3 starts at 2 * SlotSize. Record 0 gives a negative offset,
    // which fails below. The other two layouts hold one description, and `record` is ignored for
    // them.
    const qint64 offset = layout == Layout::Database ? qint64(record - 1) * SlotSize : 0;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly) || offset < 0 || !file.seek(offset))
        fail("Couldn't read file: '%1'", info);
    const QByteArray bytes = file.read(length);
    // A short read means the record lies partly or wholly past the end of the file.
    if (bytes.size() != length)
        fail("Couldn't read file: '%1'", info);

    // Set before parsing, because readRecord replaces it only when the record holds a usable year.
    d->launch = info.lastModified();
    if (layout == Layout::Brv)
        readBrv(bytes);
    else
        readRecord(bytes);
}

PerfumeFormat::PerfumeFormat(const PerfumeFormat &other) = default;

PerfumeFormat::PerfumeFormat(PerfumeFormat &&other) noexcept
    : d(std::move(other.d))
{
}

PerfumeFormat &PerfumeFormat::operator=(const PerfumeFormat &other) = default;

PerfumeFormat &PerfumeFormat::operator=(PerfumeFormat &&other) noexcept
{
    d = std::move(other.d);
    // Makes sure the source holds no data, whatever the pointer's move assignment left in it. A
    // moved-from object must be assigned again before use, as the other methods use d unchecked.
    other.d.reset();
    return *this;
}

PerfumeFormat::~PerfumeFormat() = default;

// Each word ends in a newline, which is what brvBytes splits the description on; blank words add
// nothing.
void PerfumeFormat::addDescriptor(const QString &word)
{
    const QString trimmed = word.trimmed();
    if (!trimmed.isEmpty())
        d->description += trimmed + QLatin1Char('\n');
}

void PerfumeFormat::readBrv(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    QStringList pieces;
    // The title holds name and family as "Rose/Floral". Blank parts are dropped before counting,
    // so "/Floral" gives the name "Floral" and leaves the family at its default.
    const QStringList raw = readFixedText(data + BrvTitleAt, BrvTitleWidth).split(QLatin1Char('/'));
    for (const QString &piece : raw) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << trimmed;
    }
    if (pieces.size() > 0)
        d->name = pieces.at(0);
    if (pieces.size() > 1)
        d->family = pieces.at(1);

    for (int i = 0; i < BrvWords; ++i)
        addDescriptor(readFixedText(data + BrvWordsAt + BrvWordWidth * i, BrvWordWidth));

    qint64 values[26];
    for (int i = 0; i < 26; ++i)
        values[i] = readLittleEndian<qint64>(data + BrvProfileAt + 8 * i);
    d->profile = Odosets(values);
}

void PerfumeFormat::readRecord(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    d->name = readFixedText(data + NameAt, NameWidth);
    d->family = readFixedText(data + FamilyAt, FamilyWidth);
    bool ok = false;
    const int year = readFixedText(data + LaunchAt, LaunchWidth).toInt(&ok, 10);
    // A text that is no number, or a year up to 1990, leaves the file's modification time as the
    // launch date. An accepted year becomes 1 January, since only the year is stored.
    if (ok && year > 1990)
        d->launch = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::LocalTime);
    d->companyPerfumer = readFixedText(data + CompanyAt, CompanyWidth);
    d->gender = Gender::fromString(readFixedText(data + GenderAt, GenderWidth)).toString();
    d->description = readFixedText(data + DescriptionAt, DescriptionWidth);
    d->shortText = readFixedText(data + ShortAt, ShortWidth);
    d->longText = readFixedText(data + LongAt, LongWidth);
    d->notes = readFixedText(data + NotesAt, NotesWidth);

    float values[26];
    for (int i = 0; i < 26; ++i)
        values[i] = readFloat32(data + ProfileAt + 4 * i);
    d->profile = Odosets(values);
}

namespace {

// The texts of one description record as they are written.
struct RecordTexts
{
    QString name, family, gender, company, description, shortText, longText, launch, notes;
};

// The block starts as spaces, so whatever no field covers, such as the bytes from ReservedAt on,
// stays blank. The number takes the first 8 bytes and zeros the next 10, up to the name at 18.
QByteArray encodeRecord(qint64 number, const RecordTexts &t, const Odosets &profile)
{
    QByteArray bytes(PerfumeFormat::RecordSize, ' ');
    char *data = bytes.data();
    writeLittleEndian<qint64>(number, data);
    std::memset(data + 8, 0, 10);
    writeFixedText(t.name, data + NameAt, NameWidth);
    writeFixedText(t.family, data + FamilyAt, FamilyWidth);
    writeFixedText(t.gender, data + GenderAt, GenderWidth);
    writeFixedText(t.company, data + CompanyAt, CompanyWidth);
    writeFixedText(t.description, data + DescriptionAt, DescriptionWidth);
    writeFixedText(t.shortText, data + ShortAt, ShortWidth);
    writeFixedText(t.longText, data + LongAt, LongWidth);
    writeFixedText(t.launch, data + LaunchAt, LaunchWidth);
    writeFixedText(t.notes, data + NotesAt, NotesWidth);
    std::memset(data + ProfileAt - 4, 0, 4);
    float values[26];
    profile.toFloats(values);
    for (int i = 0; i < 26; ++i)
        writeFloat32(values[i], data + ProfileAt + 4 * i);
    // 26 floats of 4 bytes take 104 bytes: 2262 + 104 = 2366.
    Q_ASSERT(ReservedAt == ProfileAt + 104);
    return bytes;
}

// The gender goes through Gender so that its standard text is written, and the launch date is
// reduced to its year.
RecordTexts textsOf(const PerfumeFormatData &f)
{
    return { f.name,
             f.family,
             Gender::fromString(f.gender).toString(),
             f.companyPerfumer,
             f.description,
             f.shortText,
             f.longText,
             QString::number(f.launch.date().year()),
             f.notes };
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    AtomicFile file(path);
    if (!file.open()) {
        Logger() << QStringLiteral("saveRecord: Error opening file: '%1'").arg(path);
        return false;
    }
    if (!file.write(bytes) || !file.commit()) {
        Logger() << QStringLiteral("Error saving to file: %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool PerfumeFormat::save(const QString &fileName, const PerfumeFormat &format)
{
    QString path = fileName;
    // The suffix is added unless present in either case: "a.KVC" stays, "a.txt" becomes
    // "a.txt.kvc".
    if (!path.endsWith(QLatin1String(".kvc"), Qt::CaseInsensitive))
        path += QLatin1String(".kvc");
    // The whole file is replaced, so a longer file saved over reads back as
    // this one record.
    return writeWhole(path, recordBytes(format));
}

QByteArray PerfumeFormat::recordBytes(const PerfumeFormat &format, qint64 number)
{
    return encodeRecord(number, textsOf(*format.d), format.d->profile);
}

QByteArray PerfumeFormat::brvBytes(const PerfumeFormat &format)
{
    QByteArray bytes(BrvSize, '\0');
    char *data = bytes.data();
    const PerfumeFormatData &f = *format.d;
    writeFixedText(f.name + QLatin1Char('/') + f.family, data + BrvTitleAt, BrvTitleWidth);
    const QStringList words = f.description.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // All 20 places are written: value() gives an empty text past the last word, and words after
    // the twentieth are left out.
    for (int i = 0; i < BrvWords; ++i)
        writeFixedText(words.value(i), data + BrvWordsAt + BrvWordWidth * i, BrvWordWidth);
    for (int i = 0; i < 26; ++i)
        writeLittleEndian<qint64>(qRound64(f.profile[i] * 10000), data + BrvProfileAt + 8 * i);
    return bytes;
}

bool PerfumeFormat::saveDatabase(const QString &fileName, const QList<PerfumeFormat> &formats)
{
    // Record 1 holds column titles instead of a perfume, so the first format is written as record
    // 2.
    const RecordTexts title = { QStringLiteral("Perfume Name"),
                                QStringLiteral("Family"),
                                QStringLiteral("Gender"),
                                QStringLiteral("Company Perfumer"),
                                QStringLiteral("Description"),
                                QString(),
                                QString(),
                                QStringLiteral("Launch"),
                                QString() };
    QByteArray bytes = encodeRecord(1, title, Odosets());
    qint64 number = 1;
    for (const PerfumeFormat &format : formats) {
        // Two zero bytes stand between records and none follow the last. Reading steps by
        // SlotSize, which has to equal RecordSize plus these two.
        bytes.append(2, '\0');
        bytes.append(encodeRecord(++number, textsOf(*format.d), format.d->profile));
    }
    return writeWhole(fileName, bytes);
}

qint64 PerfumeFormat::databaseRecordCount(const QString &fileName)
{
    const QFileInfo info(findLegacyFile(fileName));
    if (!info.isFile() || layoutOf(info) != Layout::Database)
        return 0;
    // Adding the separator that the last record lacks makes the size a whole number of slots. The
    // title record is counted too: a file saved from three formats gives 4.
    return (info.size() + SlotSize - RecordSize) / SlotSize;
}
