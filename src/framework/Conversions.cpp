/*
 * Turns numbers, codes, dates and object names into the texts and values the program shows, and
 * issues worksheet numbers. Most functions depend on their arguments and the installed language or
 * locale alone; nextWorksheetNumber() also reads the clock and advances a shared counter Value.
 */
#include "Conversions.h"

#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString formatNumber(const QVariant &value, int decimals)
{
    // QString::number() ignores the locale, so the search for a point below is reliable.
    QString text = QString::number(value.toDouble(), 'f', decimals);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;

    bool onlyZeros = true;
    for (int i = point + 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('0')) {
            onlyZeros = false;
            break;
        }
    }
    // 2.0000 becomes 2.
    if (onlyZeros)
        return text.left(point);
    // Cuts at most once: 1.2000 becomes 1.20 and 1.20000 becomes 1.200, while 1.500 with three
    // decimals stays.
    if (decimals > 3 && text.endsWith(QLatin1String("00")))
        text.chop(2);
    return text;
}

QString toneName(int index)
{
    // The macro only marks the texts for translation, and the lookup happens at each call. The
    // position in the table is the index, so reordering entries changes what callers get.
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("QObject", "top note"),    QT_TRANSLATE_NOOP("QObject", "tiddle note"),
        QT_TRANSLATE_NOOP("QObject", "bottom note"), QT_TRANSLATE_NOOP("QObject", "strength"),
        QT_TRANSLATE_NOOP("QObject", "freshness"),   QT_TRANSLATE_NOOP("QObject", "floweriness"),
        QT_TRANSLATE_NOOP("QObject", "depth"),       QT_TRANSLATE_NOOP("QObject", "smoothness"),
    };
    // The limit follows the table's size, so added entries are reachable without a change here.
    if (index < 0 || index >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QCoreApplication::translate("QObject", names[index]);
}

QString performanceText(int grade)
{
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "XX Not recommended"),
        QT_TRANSLATE_NOOP("QObject", "Major problems"),
        QT_TRANSLATE_NOOP("QObject", "Stability problems"),
        QT_TRANSLATE_NOOP("QObject", "Discoloration problems"),
        QT_TRANSLATE_NOOP("QObject", "Slight stability"),
        QT_TRANSLATE_NOOP("QObject", "Mediocre performance"),
        QT_TRANSLATE_NOOP("QObject", "Fair performance"),
        QT_TRANSLATE_NOOP("QObject", "Reasonable performance"),
        QT_TRANSLATE_NOOP("QObject", "Good Performance"),
        QT_TRANSLATE_NOOP("QObject", "Very Good Performance"),
    };
    if (grade < 0 || grade >= int(sizeof(texts) / sizeof(texts[0])))
        return QString(QLatin1String(""));
    return QCoreApplication::translate("QObject", texts[grade]);
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

QDate parseDate(const QString &text)
{
    QDate date = QDate::fromString(text, Qt::TextDate);
    if (date.isValid())
        return date;
    date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    // The default locale's short and long forms.
    const QLocale locale;
    // The locale is asked before the fixed patterns, so it decides the order of day and month when
    // a text fits both.
    date = locale.toDate(text, QLocale::ShortFormat);
    if (date.isValid())
        return date;
    date = locale.toDate(text, QLocale::LongFormat);
    if (date.isValid())
        return date;

    static const char *const formats[] = {
        "yyyy/MM/dd", "dd-MM-yyyy", "d-M-yyyy",   "d-M-yy",   "dd/MM/yyyy",
        "d/M/yyyy",   "d/M/yy",     "dd.MM.yyyy", "d.M.yyyy", "d.M.yy",
    };
    for (const char *format : formats) {
        date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return date;
}

double roundHalfUp(double value)
{
    // NaN, the infinities and every magnitude from 2^52 up are already whole.
    if (std::isnan(value) || std::fabs(value) >= 4503599627370496.0)
        return value;
    const double floor = std::floor(value);
    // Comparing the fraction avoids the rounding error of adding 0.5 first: 0.49999999999999994
    // gives 0 here, but floor(value + 0.5) would give 1.
    if (value - floor >= 0.5)
        return std::ceil(value);
    return floor;
}

int columnFromName(const QString &name)
{
    if (name.size() > 1) {
        bool ok = false;
        const int column = name.right(2).toInt(&ok, 10);
        if (ok)
            return column;
    }
    // Reached for a single character or when the last two are no number: Total5 fails on l5 and
    // then gives 5. A failed toInt() answers 0.
    return name.right(1).toInt(nullptr, 10);
}

QString nextWorksheetNumber()
{
    const QDate today = QDateTime::currentDateTime().date();
    Value *counter = (*Singleton<ValueRepository>::instance())[QStringLiteral("WS")];
    const int current = int(*counter);

    const QChar zero(QLatin1Char('0'));
    // On 5 February 2026 with the counter at 7, the parts are 26, 036 and 007, giving 26036007.
    // The zero padding keeps the parts at fixed positions.
    const QString number = QStringLiteral("%1%2%3")
                               .arg(today.year() % 100, 2, 10, zero)
                               .arg(today.dayOfYear(), 3, 10, zero)
                               .arg(current, 3, 10, zero);

    counter->setVarValue(Value(current + 1));
    // The number was built from the old count, so 999 is still issued before the counter goes back
    // to 1.
    if (int(*counter) > 999)
        counter->setVarValue(Value(1));
    return number;
}
