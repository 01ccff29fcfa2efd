/*
 * Holds one stock formula and converts it to and from a single line of text. The reading
 * constructor cuts the line apart but keeps the materials as pairs of id and amount;
 * materialList() turns them into materials through the lookup when they are first asked for. Until
 * then the totals and toLine() work from the pairs, so a line can be read and written again
 * without any lookup. A formula is open, deducted or cancelled, and the last two exclude each
 * other.
 */
#include "StockFormula.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

// These names are part of the stored text: dateTimeText() writes them and stockDate() turns them
// back into numbers, so they must not be translated.
const char *const monthNames[]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

double readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QTime readTime(const QString &text)
{
    QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    // Times without seconds are accepted too. If both forms fail the invalid time is returned, and
    // localDateTime() makes midnight of it.
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("hh:mm"));
    return time;
}

// A valid date gets midnight when the time is not valid.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::LocalTime);
}

QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

StockFormula::StockFormula()
    : d(new StockFormulaData)
{
}

StockFormula::StockFormula(const QString &name, const QList<MaterialPair> &materials,
                           const QDateTime &time, bool deducted, bool canceled,
                           const QDateTime &doneTime, const QString &note, qint64 number)
    : d(new StockFormulaData)
{
    d->name = name;
    d->materials = materials;
    // Summed only after the materials are in place, since materialsTotal() reads them from the
    // data block.
    d->total = materialsTotal();
    d->time = time;
    // Both marks at once read as cancelled, as the line writer has it.
    d->deducted = deducted && !canceled;
    d->canceled = canceled;
    d->doneTime = doneTime;
    d->note = storableNote(note);
    d->number = number;
}

StockFormula::StockFormula(const QString &line, const MaterialLookup &lookup)
    : d(new StockFormulaData)
{
    // Cuts follow QString::mid / left / remove, which keep a malformed line
    // from going out of range: missing delimiters give empty pieces.
    if (line.startsWith(QLatin1String("&!")))
        d->canceled = true;
    else if (line.startsWith(QLatin1String("&&")))
        d->deducted = true;

    // The head runs from the opening quote to the first number sign and holds the name, the total
    // in brackets and the time, such as "Rose (12.5000) 21/Mar/15@ 10:30:00.
    const int q = line.indexOf(QLatin1Char('"'));
    const int h = line.indexOf(QLatin1Char('#'), q + 1);
    QString head = line.mid(q, h - q);

    int b = head.indexOf(QLatin1Char(' '));
    // The name ends at the first blank. With "Rose (12.5000) the blank is at 5, so four characters
    // from position 1 give Rose.
    d->name = head.mid(1, b - 1);
    head.remove(0, b - 1);

    const int o = head.indexOf(QLatin1Char('('));
    const int c = head.indexOf(QLatin1Char(')'), o + 1);
    const QString totalText = head.mid(o + 1, c - o - 1);
    head.remove(0, c + 1);
    bool ok = false;
    const double total = totalText.toDouble(&ok);
    if (ok) {
        d->total = total;
    } else {
        // A total that is no plain number may carry a worksheet: W1[12.5000] gives worksheet W1
        // and total 12.5. Empty brackets give 0 and no worksheet, which matches how toLine()
        // writes a zero total.
        const int u = totalText.indexOf(QLatin1Char('['));
        const int v = totalText.indexOf(QLatin1Char(']'), u + 1);
        d->total = readNumber(totalText.mid(u + 1, v - u - 1));
        d->worksheet = totalText.left(u);
    }

    // After the closing bracket comes a blank, hence the date starts at 1; the time starts two
    // places after the at sign, past its blank.
    const int a = head.indexOf(QLatin1Char('@'));
    const QDate date = stockDate(head.mid(1, a - 1));
    head.remove(0, a + 2);
    d->time = localDateTime(date, readTime(head));

    const int m = line.indexOf(QLatin1Char('#'));
    const int e = line.indexOf(QLatin1Char('"'), m + 1);
    const QStringList items
        = line.mid(m + 1, e - m - 1).split(QLatin1Char('#'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        // Id 0 marks the leading item that repeats the total, not a material, so it is skipped;
        // the total was already taken from the head.
        const qint64 id = parts.at(0).toLongLong(&ok, 10);
        if (!ok || id == 0)
            continue;
        d->pendingLines.append(qMakePair(id, readNumber(parts.at(1))));
    }
    // Kept rather than called here: materialList() uses it later, so whatever it refers to must
    // still be usable then.
    d->lookup = lookup;

    if (!d->deducted && !d->canceled)
        return;
    QString rest = line.mid(e + 1);
    const QString open = d->deducted ? QStringLiteral("&&") : QStringLiteral("&!");
    const QString close = d->deducted ? QStringLiteral("&&") : QStringLiteral("!&");
    const int i = rest.indexOf(open);
    const int j = rest.indexOf(close, i + 1);
    // Skips the two-character mark and the blank after it, and stops before the closing mark.
    rest = rest.mid(i + 3, j - i - 3);
    const int k = rest.indexOf(QLatin1String("ed"));
    // Cuts past the first "ed" and one more character. "Canceled " goes completely, but in "Stock
    // Deducted " the first "ed" lies inside "Deducted", which leaves "cted " for the next step to
    // remove.
    rest.remove(0, k + 3);
    if (rest.startsWith(QLatin1String("cted ")))
        rest.remove(0, 5);
    b = rest.indexOf(QLatin1Char(' '));
    // The at sign stands right before the blank, so one character less than the blank's position
    // leaves the bare date.
    const QDate doneDate = stockDate(rest.left(b - 1));
    rest.remove(0, b);
    const int b1 = rest.indexOf(QLatin1Char(' '));
    const int b2 = rest.indexOf(QLatin1Char(' '), b1 + 1);
    const QString doneTimeText = rest.mid(b1, b2 - b1).trimmed();
    rest.remove(0, b2);
    // Only the first dash, the separator before the note, is removed; in "- re-made" the dash
    // inside the word stays.
    const int dash = rest.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        rest.remove(dash, 1);
    if (d->canceled)
        d->note = rest.trimmed();
    d->doneTime = localDateTime(doneDate, readTime(doneTimeText));
}

StockFormula::StockFormula(const StockFormula &other) = default;

StockFormula &StockFormula::operator=(const StockFormula &other) = default;

StockFormula::~StockFormula() = default;

void StockFormula::setDeducted(bool deducted)
{
    // Setting one mark takes the other away, but clearing a mark leaves the other as it is;
    // setCanceled() mirrors this.
    d->deducted = deducted;
    if (deducted)
        d->canceled = false;
}

void StockFormula::setCanceled(bool canceled)
{
    d->canceled = canceled;
    if (canceled)
        d->deducted = false;
}

// Resolves all waiting lines on the first call and keeps the result, so although const it changes
// the data block. The reference points into that block.
const QList<MaterialPair> &StockFormula::materialList() const
{
    if (!d->pendingLines.isEmpty()) {
        QList<MaterialPair> materials;
        materials.reserve(d->pendingLines.size());
        for (const auto &line : qAsConst(d->pendingLines)) {
            RawMaterial material;
            if (d->lookup)
                material = d->lookup(line.first);
            // A material the lookup does not find is replaced by a placeholder carrying just the
            // id, so that toLine() still writes the line with its id and amount.
            if (!material.isValid() && qint64(material.Id) != line.first) {
                RawMaterial placeholder;
                placeholder.Id = line.first;
                material = placeholder;
            }
            materials.append(MaterialPair(material, line.second));
        }
        // Storing the materials and emptying the waiting lines belong together: materialsTotal()
        // and toLine() go through both lists, and a line left in both would count twice.
        d->materials = materials;
        d->pendingLines.clear();
    }
    return d->materials;
}

void StockFormula::setMaterials(const QList<MaterialPair> &materials)
{
    // Cleared first, or the total below would still include the lines read earlier.
    d->pendingLines.clear();
    d->materials = materials;
    d->total = materialsTotal();
}

double StockFormula::materialsTotal() const
{
    double sum = 0.0;
    for (const auto &line : qAsConst(d->pendingLines))
        sum += line.second;
    for (const MaterialPair &pair : qAsConst(d->materials))
        sum += pair.amount;
    return sum;
}

double StockFormula::amountOf(const RawMaterial &material) const
{
    for (const MaterialPair &pair : materialList()) {
        // The first match decides, so a material listed twice gives only its first amount. An
        // absent material gives 0, the same as one listed with 0; containsMaterial() tells the two
        // apart.
        if (pair.material == material)
            return pair.amount;
    }
    return 0.0;
}

bool StockFormula::containsMaterial(const RawMaterial &material) const
{
    for (const MaterialPair &pair : materialList()) {
        if (pair.material == material)
            return true;
    }
    return false;
}

QString StockFormula::dateTimeText(const QDateTime &dateTime)
{
    // An invalid date has month 0, which would index before the start of the month names.
    if (!dateTime.isValid())
        return QString();
    const QDate date = dateTime.date();
    // 5 March 2021, 09:07 becomes 05/Mar/21@ 09:07:00. The century is lost here and restored by
    // stockDate().
    return QStringLiteral("%1/%2/%3@ %4")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(monthNames[date.month() - 1]))
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(dateTime.time().toString(QStringLiteral("hh:mm:ss")));
}

QDate StockFormula::stockDate(const QString &text)
{
    // The C locale keeps the month names English whatever the system's language.
    const QLocale c = QLocale::c();
    static const char *const patterns[] = { "yyyy/MM/dd", "dd/MM/yy", "dd.MM.yy" };
    QDate date;
    for (const char *pattern : patterns) {
        date = c.toDate(text, QLatin1String(pattern));
        if (date.isValid())
            break;
    }
    // "Sat-21-Mar-15": the day name is checked against the year read as
    // 19yy, which fails for nearly every later year, so it is skipped.
    if (!date.isValid() && text.size() > 4 && text.at(3) == QLatin1Char('-')
        && text.at(0).isLetter() && text.at(1).isLetter() && text.at(2).isLetter())
        date = c.toDate(text.mid(4), QStringLiteral("dd-MMM-yy"));
    if (!date.isValid()) {
        // Last resort for the form dateTimeText() writes: 21/Mar/15 becomes 21/03/15, which the
        // numeric pattern can read.
        QString numbered = text;
        for (int n = 0; n < 12; ++n)
            numbered.replace(QLatin1String(monthNames[n]),
                             QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                             Qt::CaseInsensitive);
        date = c.toDate(numbered, QStringLiteral("dd/MM/yy"));
    }
    // Two-digit years are read as 19yy, so 15 arrives as 1915 and becomes 2015. The turning point
    // is 90: 89 gives 2089, 90 stays 1990.
    if (date.isValid() && date.year() <= 1989)
        date = date.addYears(100);
    return date;
}

QString StockFormula::toLine() const
{
    QString totalField = d->total == 0.0 ? QString() : fourDecimals(d->total);
    if (!d->worksheet.isEmpty())
        totalField = d->worksheet + QLatin1Char('[') + totalField + QLatin1Char(']');

    // The first item has id 0 and repeats the total with six significant digits; the reading
    // constructor skips it.
    QString materialsText = QStringLiteral("#00000= ") + QString::number(d->total, 'g', 6);
    // Ids are padded to at least five digits and amounts rounded to four decimals: id 12 with 2.5
    // gives #00012=2.5000.
    auto appendLine = [&materialsText](qint64 id, double amount) {
        materialsText += QStringLiteral("#%1=%2")
                             .arg(id, 5, 10, QLatin1Char('0'))
                             .arg(fourDecimals(amount));
    };
    // Lines not yet looked up are written as they were read.
    for (const auto &line : qAsConst(d->pendingLines))
        appendLine(line.first, line.second);
    for (const MaterialPair &pair : qAsConst(d->materials))
        appendLine(qint64(pair.material.Id), pair.amount);

    const QString core = QLatin1Char('"') + d->name + QStringLiteral(" (") + totalField
        + QStringLiteral(") ") + dateTimeText(d->time) + materialsText + QLatin1Char('"');
    if (d->canceled) {
        // Unlike the deducted form, the closing mark is the opening one reversed, and a note
        // stands before it.
        return QStringLiteral("&!") + core + QStringLiteral(" &! Canceled ")
            + dateTimeText(d->doneTime) + QStringLiteral(" - ") + d->note + QStringLiteral(" !&");
    }
    if (d->deducted) {
        return QStringLiteral("&&") + core + QStringLiteral(" && Stock Deducted ")
            + dateTimeText(d->doneTime) + QStringLiteral(" &&");
    }
    return core;
}

QString StockFormula::storableNote(const QString &note)
{
    // The pair of carriage return and line feed is tried first, so it becomes one blank instead of
    // two. Any break left in would split the record, which has to stay on one line.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    QString text = note;
    text.replace(lineBreak, QStringLiteral(" "));
    // This pair closes a cancelled entry, so inside a note it would end the note early on reading:
    // "a!&b" is stored as "a!_b".
    text.replace(QLatin1String("!&"), QLatin1String("!_"));
    return text;
}
