/*
 * Converts between a 5120-byte record and a material, field by field at fixed offsets. Tables pair
 * the plain members with their offsets, and decodeRecordInto and encodeRecord both walk them, so
 * one entry describes a field for both directions. Fields that need a conversion, a default or a
 * list are handled singly. The long texts travel as tagged sections: the decoder joins the memo
 * blocks and cuts the sections out of the joined text, and the memoBlock functions compose them
 * again. Decoding starts with the name, because a blank one ends it before anything is set.
 */
#include "MaterialRecord.h"

#include "MaterialClass.h"
#include "RawMaterial.h"
#include "RecordUtils.h"

#include <QStringBuilder>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Byte positions of the record's fields.
namespace At {
// A field must not reach past the start of the next: Name at 66 with 50 bytes ends at 116, where
// StockRef6 begins. Spare closes the record, 5116 + 4 = 5120. Some offsets are odd, so numbers go
// through helpers that take a byte pointer.
constexpr int Id = 0, PicNo = 6, RemarksFile = 14, UniqueRef = 22, SoluteRec = 38,
              SolutePercent = 42, DiluentRec = 46, DBaseUser = 50, DBaseExp1 = 52,
              DBaseExp2 = 54, ArtPrice = 56, DcCode = 64, Name = 66, StockRef6 = 116,
              ProductionOrder = 136, ClassCount = 137, Class = 139, CLass2 = 193,
              ClassSubClass = 197, BriefDescription = 222, ClassFunction = 272, ClassVap = 297,
              Memo1 = 301, Memo2 = 1351, Impact = 2401, ClassHr = 2405, Memo3 = 2409,
              PerfumeCount = 3459, Perfume = 3461, FlavourCount = 3503, Flavour = 3505,
              RemarkFra = 3562, RemarkFla = 3892, T_N = 4207, Hour = 4211, Heat = 4215,
              DisColour = 4255, pHMin = 4295, pHMax = 4299, DoseFlaMax = 4303,
              DoseFlaMin = 4307, ClassFla = 4311, ClassFra = 4315, DoseFraMax = 4319,
              DoseFraMin = 4323, State = 4327, CHOCount = 4407, CHO = 4409, MolFormula = 4421,
              Physical = 4445, CasNo = 4529, Tarif = 4559, NaTid = 4566, IFRA = 4582,
              RIFM = 4592, CoE = 4593, EEC = 4598, FDA = 4599, FEMA = 4606, FCC = 4610,
              SafetyFlagEx1 = 4611, SafetyFlagEx2 = 4612, SafetyFlagEx3 = 4613, Safty = 4614,
              Retention = 4814, Ms = 4846, Refer = 4856, GNotes = 4976, CreatedNow = 5096,
              KVPrice = 5104, LimitFra = 5112, Spare = 5116;
} // namespace At

// Widths count bytes, not characters, so an accented letter in UTF-8 uses more than one. The
// marker of a hidden material shares these 50 bytes with the name.
constexpr int NameWidth = 50;
constexpr int MemoWidth = 1050;
// Also sizes the buffer in readScores. As 16-bit numbers the scores take 42 bytes: 3461 + 42 =
// 3503, the offset of FlavourCount.
constexpr int ScoreSlots = 21;
constexpr int RemarkWidth = 15;
constexpr int ChoSlots = 6;

// The text fields besides Id, Name, CLass2 and the memo blocks, in layout order.
struct TextField
{
    Property<QString> RawMaterial::*field;
    int offset;
    int width;
};

// Both directions loop over this table, so a new entry is read and written without further code.
// The order of the entries does not matter as long as their byte ranges stay apart.
const TextField textFields[] = {
    {&RawMaterial::PicNo, At::PicNo, 8},
    {&RawMaterial::RemarksFile, At::RemarksFile, 8},
    {&RawMaterial::UniqueRef, At::UniqueRef, 16},
    {&RawMaterial::StockRef6, At::StockRef6, 20},
    {&RawMaterial::ClassSubClass, At::ClassSubClass, 25},
    {&RawMaterial::BriefDescription, At::BriefDescription, 50},
    {&RawMaterial::ClassFunction, At::ClassFunction, 25},
    {&RawMaterial::T_N, At::T_N, 4},
    {&RawMaterial::Heat, At::Heat, 40},
    {&RawMaterial::DisColour, At::DisColour, 40},
    {&RawMaterial::State, At::State, 80},
    {&RawMaterial::MolFormula, At::MolFormula, 24},
    {&RawMaterial::CasNo, At::CasNo, 30},
    {&RawMaterial::Tarif, At::Tarif, 7},
    {&RawMaterial::NaTid, At::NaTid, 16},
    {&RawMaterial::IFRA, At::IFRA, 10},
    {&RawMaterial::CoE, At::CoE, 5},
    {&RawMaterial::FDA, At::FDA, 7},
    {&RawMaterial::FEMA, At::FEMA, 4},
    {&RawMaterial::GNotes, At::GNotes, 120},
    {&RawMaterial::Spare, At::Spare, 4},
};

// Safty and Refer are written as plain text fields; on reading, the sections
// "<Safety=>" and "<References=>" of older records are appended.
constexpr int SaftyWidth = 200;
constexpr int ReferWidth = 120;

// A double in the material but a 4-byte float in the record, so 0.1 comes back as the nearest
// float, about 0.100000001.
struct RealField
{
    Property<double> RawMaterial::*field;
    int offset;
};

const RealField realFields[] = {
    {&RawMaterial::SolutePercent, At::SolutePercent},
    {&RawMaterial::ClassVap, At::ClassVap},
    {&RawMaterial::Impact, At::Impact},
    {&RawMaterial::ClassHr, At::ClassHr},
    {&RawMaterial::Hour, At::Hour},
    {&RawMaterial::pHMin, At::pHMin},
    {&RawMaterial::pHMax, At::pHMax},
    {&RawMaterial::DoseFlaMax, At::DoseFlaMax},
    {&RawMaterial::DoseFlaMin, At::DoseFlaMin},
    {&RawMaterial::ClassFla, At::ClassFla},
    {&RawMaterial::ClassFra, At::ClassFra},
    {&RawMaterial::DoseFraMax, At::DoseFraMax},
    {&RawMaterial::DoseFraMin, At::DoseFraMin},
    // The physical block, 4 bytes each from 4445.
    {&RawMaterial::MW, At::Physical + 0},
    {&RawMaterial::SG, At::Physical + 4},
    {&RawMaterial::SGMax, At::Physical + 8},
    {&RawMaterial::RI, At::Physical + 12},
    {&RawMaterial::RIMax, At::Physical + 16},
    {&RawMaterial::Rotat, At::Physical + 20},
    {&RawMaterial::RotatMax, At::Physical + 24},
    {&RawMaterial::FP, At::Physical + 28},
    {&RawMaterial::FPMax, At::Physical + 32},
    {&RawMaterial::MP, At::Physical + 36},
    {&RawMaterial::MPMax, At::Physical + 40},
    {&RawMaterial::BP, At::Physical + 44},
    {&RawMaterial::BPMax, At::Physical + 48},
    {&RawMaterial::SolWater, At::Physical + 52},
    {&RawMaterial::SolEtOH, At::Physical + 56},
    {&RawMaterial::SolPG, At::Physical + 60},
    {&RawMaterial::SolFixOil, At::Physical + 64},
    {&RawMaterial::SolDPG, At::Physical + 68},
    {&RawMaterial::SolBB, At::Physical + 72},
    {&RawMaterial::SolBA, At::Physical + 76},
    {&RawMaterial::SolDEP, At::Physical + 80},
    // Retention values, 4 bytes each from 4814.
    {&RawMaterial::RtPolar1, At::Retention + 0},
    {&RawMaterial::RtPolar2, At::Retention + 4},
    {&RawMaterial::RtPolar3, At::Retention + 8},
    {&RawMaterial::RtPolar4, At::Retention + 12},
    {&RawMaterial::RtNonPolar1, At::Retention + 16},
    {&RawMaterial::RtNonPolar2, At::Retention + 20},
    {&RawMaterial::RtNonPolar3, At::Retention + 24},
    {&RawMaterial::RtNonPolar4, At::Retention + 28},
    {&RawMaterial::LimitFra, At::LimitFra},
};

struct ShortField
{
    Property<short> RawMaterial::*field;
    int offset;
};

const ShortField shortFields[] = {
    {&RawMaterial::DBaseUser, At::DBaseUser},
    {&RawMaterial::DBaseExp1, At::DBaseExp1},
    {&RawMaterial::DBaseExp2, At::DBaseExp2},
    {&RawMaterial::DcCode, At::DcCode},
    {&RawMaterial::Ms1, At::Ms + 0},
    {&RawMaterial::Ms2, At::Ms + 2},
    {&RawMaterial::Ms3, At::Ms + 4},
    {&RawMaterial::Ms4, At::Ms + 6},
    {&RawMaterial::Ms5, At::Ms + 8},
};

struct CharField
{
    Property<char> RawMaterial::*field;
    int offset;
};

const CharField charFields[] = {
    {&RawMaterial::ProductionOrder, At::ProductionOrder},
    {&RawMaterial::RIFM, At::RIFM},
    {&RawMaterial::EEC, At::EEC},
    {&RawMaterial::FCC, At::FCC},
    {&RawMaterial::SafetyFlagEx1, At::SafetyFlagEx1},
    {&RawMaterial::SafetyFlagEx2, At::SafetyFlagEx2},
    {&RawMaterial::SafetyFlagEx3, At::SafetyFlagEx3},
};

// Money is kept as the amount times 10000, to the nearest whole number.
qint64 moneyToStored(double amount)
{
    // Infinity and NaN have no whole-number form, and llround gives no defined result for them, so
    // they are stored as 0.
    if (!std::isfinite(amount))
        return 0;
    // 12.34567 becomes 123456.7 and is stored as 123457, which the decoder turns into 12.3457.
    const double scaled = amount * 10000.0;
    // The limit lies just under the largest qint64, about 9.223e18, so llround never gets a value
    // outside its range; larger amounts saturate.
    if (scaled >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (scaled <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return std::llround(scaled);
}

// A profile value truncated toward zero into 16 bits.
short profileToStored(double value)
{
    if (!std::isfinite(value))
        return 0;
    // 12.9 gives 12 and -12.9 gives -12, while 40000 is clamped to 32767 below instead of wrapping
    // round in the cast.
    const double t = std::trunc(value);
    if (t > 32767.0)
        return 32767;
    if (t < -32768.0)
        return -32768;
    return static_cast<short>(t);
}

// A section's text as it goes into a memo block. The reader trims every
// section, so blanks at either end would only take room from the block (and
// make a material that was read and saved again come out different).
QString section(const Property<QString> &text)
{
    return text.value().trimmed();
}

// The tags must match those that parseMemoSections takes, or the texts would not return to their
// fields. An empty section still writes its tag.
QString memoBlock1(const RawMaterial &m)
{
    return QLatin1String("<Synonyms=>") + section(m.Synonyms) + QLatin1String("\n<Contains=>")
            + section(m.Contains) + QLatin1String("\n<Suppliers=>") + section(m.Suppliers);
}

QString memoBlock2(const RawMaterial &m)
{
    return QLatin1String("<Odour=>") + section(m.OdourDescription)
            + QLatin1String("\n<Perfume-Uses=>") + section(m.PerfumeUses)
            + QLatin1String("\n<Flavour-Uses=>") + section(m.FlavourUses)
            + QLatin1String("\n<Occurs-in=>") + section(m.OccursIn)
            + QLatin1String("\n<Blends-well-with=>") + section(m.BlendsWith) + QLatin1Char('\n');
}

// decodeRecordInto takes these tags itself, after parseMemoSections has left them in the memo.
QString memoBlock3(const RawMaterial &m)
{
    return QLatin1String("<Therapy-uses=>") + section(m.TherapyUses)
            + QLatin1String("\n<Therapy-Safety=>") + section(m.TherapySafety)
            + QLatin1String("\n<Therapy-Actions=>") + section(m.TherapyActions)
            + QLatin1String("\n<Therapy-Notes=>") + section(m.TherapyNotes) + QLatin1Char('\n');
}

// Cuts the section out of the memo as well as returning it, so each call changes the text that
// later calls search.
QString take(const QString &tag, QString &memo)
{
    return takeTaggedSection(tag, memo);
}

// `count` 16-bit numbers.
QVector<short> readScores(const char *at, int count)
{
    // Room for the longest list: count must not exceed ScoreSlots, which holds for the two lengths
    // in use, 21 and 6.
    short values[ScoreSlots];
    bool any = false;
    for (int i = 0; i < count; ++i) {
        values[i] = readLittleEndian<qint16>(at + 2 * i);
        any = any || values[i] != 0;
    }
    // The count tells the two kinds of list apart: 21 gives the shared score list, any other count
    // the shared CHO list. QVector shares its data until a holder changes it, so no new list is
    // allocated.
    if (!any)
        return count == ScoreSlots ? rawMaterialNoScores() : rawMaterialNoCho();
    return QVector<short>(values, values + count);
}

// The 21 remarks of an application list.
QVector<QString> readRemarks(const char *at)
{
    QVector<QString> remarks;
    for (int i = 0; i < ScoreSlots; ++i) {
        QString remark = readFixedText(at + RemarkWidth * i, RemarkWidth);
        if (remark.isEmpty())
            continue;
        // The list is made at the first remark found, and at full length, so that a remark keeps
        // its slot: a text in the third field alone gives 21 entries with index 2 filled.
        if (remarks.isEmpty())
            remarks = QVector<QString>(ScoreSlots, QString(QLatin1String("")));
        remarks[i] = std::move(remark);
    }
    if (remarks.isEmpty()) {
        // Blank fields read as empty texts, not null ones.
        static const QVector<QString> noRemarks(ScoreSlots, QString(QLatin1String("")));
        return noRemarks;
    }
    return remarks;
}

// False when the memo holds none of "<strong>", "</strong>", "<b>", "</b>" and
// "<br>": no '<' followed by 's', '/' or 'b'. Most memos hold only section
// tags, whose '<' the search skips quickly, instead of five searches each.
bool mayHoldMarkup(const QString &memo)
{
    // A '<' in last place ends the loop, as nothing follows it. The comparison is case-sensitive,
    // so the capital S of the Synonyms tag is passed over. A false hit costs only the searches
    // that find nothing.
    for (int at = memo.indexOf(QLatin1Char('<')); at >= 0 && at + 1 < memo.size();
         at = memo.indexOf(QLatin1Char('<'), at + 1)) {
        const QChar next = memo.at(at + 1);
        if (next == QLatin1Char('s') || next == QLatin1Char('/') || next == QLatin1Char('b'))
            return true;
    }
    return false;
}

// Built in one piece of exactly the right size: the result is kept as a field.
QString joined(const QString &a, const QString &b)
{
    // The blank goes in even when a part is empty, so two absent sections give a single blank, not
    // an empty text. section() trims it off when the record is written.
    return a % QLatin1Char(' ') % b;
}

} // namespace

void parseMemoSections(QString &memo, RawMaterial &m)
{
    // Done on the whole memo before the first take, so the sections that the caller takes later
    // have lost their markup too.
    if (mayHoldMarkup(memo)) {
        memo.remove(QLatin1String("<strong>"));
        memo.remove(QLatin1String("</strong>"));
        memo.remove(QLatin1String("<b>"));
        memo.remove(QLatin1String("</b>"));
        memo.replace(QLatin1String("<br>"), QLatin1String("\n"));
    }

    QString synonyms = take(QStringLiteral("<Synonyms=>"), memo);
    // This spelling is a fallback, not an addition: it is looked for only when the first gives no
    // text, and otherwise stays in the memo.
    if (synonyms.isEmpty())
        synonyms = take(QStringLiteral("<Synomyms=>"), memo);
    m.Synonyms = synonyms;

    {
        const QString a = take(QStringLiteral("<Supplier=>"), memo);
        const QString b = take(QStringLiteral("<Suppliers=>"), memo);
        m.Suppliers = joined(b, a);
    }
    m.Contains = take(QStringLiteral("<Contains=>"), memo);
    m.OdourDescription = take(QStringLiteral("<Odour=>"), memo);
    {
        const QString a = take(QStringLiteral("<Perfume=>"), memo);
        const QString b = take(QStringLiteral("<Perfume-Uses=>"), memo);
        m.PerfumeUses = joined(b, a);
    }
    {
        const QString a = take(QStringLiteral("<Flavour=>"), memo);
        const QString b = take(QStringLiteral("<Flavour-Uses=>"), memo);
        m.FlavourUses = joined(b, a);
    }
    {
        const QString a = take(QStringLiteral("<OccursIn=>"), memo);
        const QString b = take(QStringLiteral("<Occurs-in=>"), memo);
        m.OccursIn = joined(b, a);
    }
    {
        const QString a = take(QStringLiteral("<Blends with=>"), memo);
        const QString b = take(QStringLiteral("<Blends-well-with=>"), memo);
        m.BlendsWith = joined(b, a);
    }
    // These must follow the joins above, which assign both fields and would overwrite text
    // appended earlier.
    m.PerfumeUses = m.PerfumeUses.value() + take(QStringLiteral("<PERFUMES=>"), memo);
    m.FlavourUses = m.FlavourUses.value() + take(QStringLiteral("<FLAVOURS=>"), memo);
    // Taken for the removal alone: the results are dropped, so the text of these three sections
    // reaches no field.
    take(QStringLiteral("<CONTAINS=>"), memo);
    take(QStringLiteral("<OCCURS=>"), memo);
    take(QStringLiteral("<NOTES=>"), memo);
}

void decodeRecordInto(const char *record, qint64 n, RawMaterial &material)
{
    RecordDecodeTexts texts;
    decodeRecordInto(record, n, material, texts);
}

// The pointer must lead to a whole record of MaterialRecord::Size bytes. Derived values come after
// the fields they draw on: the class code after StockRef6, its description after the class code.
void decodeRecordInto(const char *r, qint64 n, RawMaterial &m, RecordDecodeTexts &texts)
{
    // The name decides whether the slot holds a material at all; control
    // bytes and NULs in it count as blanks.
    char nameBytes[NameWidth];
    for (int i = 0; i < NameWidth; ++i) {
        const char c = r[At::Name + i];
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, count as less
        // than 0x20 and be blanked, which would break accented letters.
        nameBytes[i] = static_cast<uchar>(c) < 0x20 ? ' ' : c;
    }
    QString name = QString::fromUtf8(nameBytes, NameWidth).trimmed();
    // Nothing has been assigned yet, so a free slot leaves the material as it was passed in.
    if (name.isEmpty())
        return;
    m.Hidden = stripHiddenMarker(name);
    m.Name = name;

    bool ok = false;
    const qint64 id = readFixedText(r + At::Id, 6).toLongLong(&ok);
    // A field that is not a whole number gives Id 0, which MaterialRecordWriter::save replaces
    // with a new Id.
    m.Id = ok ? id : 0;
    m.Position = n;

    for (const TextField &f : textFields)
        m.*f.field = readFixedText(r + f.offset, f.width);
    for (const RealField &f : realFields)
        m.*f.field = static_cast<double>(readFloat32(r + f.offset));
    for (const ShortField &f : shortFields)
        m.*f.field = readLittleEndian<qint16>(r + f.offset);
    for (const CharField &f : charFields)
        m.*f.field = r[f.offset];

    m.SoluteRec = readLittleEndian<qint32>(r + At::SoluteRec);
    m.DiluentRec = readLittleEndian<qint32>(r + At::DiluentRec);
    // Dividing by 10000.0 keeps the four decimals that an integer division would drop.
    m.ArtPrice = readLittleEndian<qint64>(r + At::ArtPrice) / 10000.0;
    m.KVPrice = readLittleEndian<qint64>(r + At::KVPrice) / 10000.0;
    m.CLass2 = readFixedText(r + At::CLass2, 4).toUpper();

    // Reads 26 numbers although there is room for 27 before CLass2, 139 + 54 = 193. The stored
    // count is not consulted.
    short profile[26];
    for (int i = 0; i < 26; ++i)
        profile[i] = readLittleEndian<qint16>(r + At::Class + 2 * i);
    m.Class = Odosets(profile);

    // Most records score and remark little or nothing: a list that holds
    // only zeros or blanks is the one list shared by all such records.
    m.Perfume = readScores(r + At::Perfume, ScoreSlots);
    m.Flavour = readScores(r + At::Flavour, ScoreSlots);
    m.RemarkFra = readRemarks(r + At::RemarkFra);
    m.RemarkFla = readRemarks(r + At::RemarkFla);
    m.CHO = readScores(r + At::CHO, ChoSlots);

    m.CreatedNow = oleDateToDateTime(readFloat64(r + At::CreatedNow));

    // Joined in one allocation; the sections are then cut out of it in place.
    QString memo = readFixedText(r + At::Memo1, MemoWidth) % QLatin1Char('\n')
            % readFixedText(r + At::Memo2, MemoWidth) % QLatin1Char('\n')
            % readFixedText(r + At::Memo3, MemoWidth) % QLatin1Char('\n');
    // The searches run over all three blocks at once, so a section is found whichever block holds
    // it.
    parseMemoSections(memo, m);
    {
        const QString a = take(QStringLiteral("<New-Therapy=>"), memo);
        const QString b = take(QStringLiteral("<Therapy=>"), memo);
        const QString c = take(QStringLiteral("<Therapy-uses=>"), memo);
        m.TherapyUses = QString(c % QLatin1Char(' ') % b % QLatin1Char(' ') % a);
    }
    m.TherapySafety = take(QStringLiteral("<Therapy-Safety=>"), memo);
    {
        const QString d = take(QStringLiteral("<Actions=>"), memo);
        const QString e = take(QStringLiteral("<Therapy-Actions=>"), memo);
        m.TherapyActions = joined(e, d);
    }
    m.TherapyNotes = take(QStringLiteral("<Therapy-Notes=>"), memo);
    // encodeRecord writes the combined text to the fixed field alone, without a tag, so a tagged
    // section moves into that field when the record is saved. The same goes for Refer.
    m.Safty = joined(readFixedText(r + At::Safty, SaftyWidth), take(QStringLiteral("<Safety=>"), memo));
    m.Refer = joined(readFixedText(r + At::Refer, ReferWidth), take(QStringLiteral("<References=>"), memo));

    // Without a stored code, the second and third characters of StockRef6 make one: "1FLX" gives
    // "Fl". Index 2 must exist, hence the length test; anything shorter gets "ZZ".
    if (m.CLass2.value().isEmpty()) {
        const QString stockRef = m.StockRef6;
        if (stockRef.length() > 2)
            m.CLass2 = QString(stockRef.at(1).toUpper()) + stockRef.at(2).toLower();
        else
            m.CLass2 = QStringLiteral("ZZ");
    }
    const QString &code = m.CLass2;
    auto description = texts.classDescriptions.constFind(code);
    // Worked out once per class code; later records decoded with the same texts reuse the entry.
    if (description == texts.classDescriptions.constEnd())
        description = texts.classDescriptions.insert(code, MaterialClass::classDescription(code));
    m.odoset_description = description.value();

    // 99999 is not private, 100000 is. The flag has no field of its own in the record, so it is
    // derived from the Id at each read.
    m.Private = id > 99999 && ok;
    m.DbId = static_cast<int>(m.Id.value());
    m.calculateGuid();
}

RawMaterial decodeRecord(const char *record, qint64 n)
{
    RawMaterial material;
    decodeRecordInto(record, n, material);
    return material;
}

void encodeRecord(char *r, const RawMaterial &m)
{
    // What is not written below stays zero: the 27th profile number, the rest of a short list, the
    // gaps before RemarkFra and RemarkFla. It also keeps old buffer content out of the file.
    std::memset(r, 0, MaterialRecord::Size);

    QString name = m.Name;
    // The marker goes onto a local copy, so the material's own Name stays unchanged. It takes its
    // bytes from the 50 of the name field.
    if (m.Hidden)
        name.prepend(QLatin1String(hiddenNameMarker));
    writeFixedText(name, r + At::Name, NameWidth);
    // MaterialRecordWriter::save refuses an Id that needs more than these six characters before it
    // calls this function.
    writeFixedText(QString::number(m.Id.value()), r + At::Id, 6);
    writeFixedText(m.CLass2, r + At::CLass2, 4);
    writeFixedText(m.Safty, r + At::Safty, SaftyWidth);
    writeFixedText(m.Refer, r + At::Refer, ReferWidth);
    for (const TextField &f : textFields)
        writeFixedText(m.*f.field, r + f.offset, f.width);
    // The parentheses are needed: a call binds tighter than .*, so without them value() would
    // apply to the member pointer.
    for (const RealField &f : realFields)
        writeFloat32(static_cast<float>((m.*f.field).value()), r + f.offset);
    for (const ShortField &f : shortFields)
        writeLittleEndian<qint16>((m.*f.field).value(), r + f.offset);
    for (const CharField &f : charFields)
        r[f.offset] = m.*f.field;

    writeLittleEndian<qint32>(m.SoluteRec, r + At::SoluteRec);
    writeLittleEndian<qint32>(m.DiluentRec, r + At::DiluentRec);
    writeLittleEndian<qint64>(moneyToStored(m.ArtPrice), r + At::ArtPrice);
    writeLittleEndian<qint64>(moneyToStored(m.KVPrice), r + At::KVPrice);

    // The count is 27 while the loop fills 26 numbers; the last one, at 139 + 52 = 191, keeps the
    // zero from the memset.
    writeLittleEndian<qint16>(27, r + At::ClassCount);
    const Odosets &profile = m.Class;
    for (int i = 0; i < 26; ++i)
        writeLittleEndian<qint16>(profileToStored(profile[i]), r + At::Class + 2 * i);

    // Each section belongs to a fixed block, so room left over in one block is not used by
    // another.
    writeFixedText(memoBlock1(m), r + At::Memo1, MemoWidth);
    writeFixedText(memoBlock2(m), r + At::Memo2, MemoWidth);
    writeFixedText(memoBlock3(m), r + At::Memo3, MemoWidth);

    writeLittleEndian<qint16>(ScoreSlots, r + At::PerfumeCount);
    writeLittleEndian<qint16>(ScoreSlots, r + At::FlavourCount);
    const QVector<short> &perfume = m.Perfume;
    const QVector<short> &flavour = m.Flavour;
    // Bounded both ways: entries beyond slot 21 are left out, and a shorter list leaves zeros,
    // which read back as score 0.
    for (int i = 0; i < ScoreSlots && i < perfume.size(); ++i)
        writeLittleEndian<qint16>(perfume.at(i), r + At::Perfume + 2 * i);
    for (int i = 0; i < ScoreSlots && i < flavour.size(); ++i)
        writeLittleEndian<qint16>(flavour.at(i), r + At::Flavour + 2 * i);

    const QVector<QString> &remarkFra = m.RemarkFra;
    const QVector<QString> &remarkFla = m.RemarkFla;
    // Slot i starts 15 * i bytes in, so the third remark of RemarkFra lies at 3562 + 30 = 3592.
    for (int i = 0; i < ScoreSlots && i < remarkFra.size(); ++i)
        writeZeroPaddedText(remarkFra.at(i), r + At::RemarkFra + RemarkWidth * i, RemarkWidth);
    for (int i = 0; i < ScoreSlots && i < remarkFla.size(); ++i)
        writeZeroPaddedText(remarkFla.at(i), r + At::RemarkFla + RemarkWidth * i, RemarkWidth);

    writeLittleEndian<qint16>(ChoSlots, r + At::CHOCount);
    const QVector<short> &cho = m.CHO;
    for (int i = 0; i < ChoSlots && i < cho.size(); ++i)
        writeLittleEndian<qint16>(cho.at(i), r + At::CHO + 2 * i);

    writeFloat64(dateTimeToOleDate(m.CreatedNow), r + At::CreatedNow);
}
