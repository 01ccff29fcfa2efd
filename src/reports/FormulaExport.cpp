/*
 * Turns one formula into a block of CSV text that is built up in memory and returned. Texts are
 * quoted in one place, csvField, which csvRecord applies to each of its fields. The head records
 * take their content from the formula and the analysis functions; the material loop then writes
 * the lines while adding up the total for the closing record.
 */
#include "FormulaExport.h"
#include "Conversions.h"

#include "Formula.h"
#include "FormulaAnalysis.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "TextMarkers.h"

#include <QCoreApplication>

namespace {

QString general(double value)
{
    // Six significant digits, so 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6);
}

} // namespace

QString csvField(const QString &text)
{
    QString field = text;
    // Doubled before the outer pair is added, which would otherwise be doubled too: 5" jar becomes
    // "5"" jar".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString csvRecord(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(','));
}

QString formulaExportText(const Formula &formula, bool cutPrivateNotes)
{
    const QString memo = formula.Memo;
    const QChar end = QLatin1Char('\n');

    QString text;
    text += csvRecord({ QStringLiteral("Formula Name & Code"), formula.Name, formula.Code }) + end;
    text += csvRecord({ QStringLiteral("<Memo>") }) + end;
    // The :: is needed because the parameter of the same name hides the function. Line breaks in
    // the memo stay inside the quotes, so it remains one field.
    text += csvRecord({ cutPrivateNotes ? ::cutPrivateNotes(memo) : memo }) + end;
    text += csvRecord({ odourSummaryText(describeFormulaOdour(formula)) }) + end;
    text += csvRecord({ translated("Suggested applications to test in:") }) + end;
    text += csvRecord({ translated("Perfumes:") + QLatin1Char(' ')
                        + suitableApplicationsText(formula, perfumeKind) })
        + end;
    text += csvRecord({ translated("Flavours:") + QLatin1Char(' ')
                        + suitableApplicationsText(formula, flavourKind) })
        + end;
    text += csvRecord({ translated("Record"), translated("Stock Ref:"), translated("Class2"), translated("Raw Material"),
                        QStringLiteral("%"), translated("Price"), translated("Impact"), translated("OdourLife"),
                        translated("Class A-Z"), translated("Remarks") })
        + end;
    text += csvRecord({ QStringLiteral("<Materials>") }) + end;

    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    double total = 0.0;
    for (const MaterialPair &line : formula.Data.value()) {
        const double stored = units->toStored(line.amount);
        // The negated test also skips NaN, which would otherwise spoil the total.
        if (!(stored > 0.0))
            continue;
        total += stored;
        const RawMaterial &m = line.material;
        const QString class2 = m.CLass2;
        const QString function = m.ClassFunction;
        const QString brief = m.BriefDescription;
        const Odosets &profile = m.Class;
        text += csvRecord({ QString::number(qint64(m.Id)), m.StockRef6, class2.left(2), m.Name,
                            general(stored), general(m.ArtPrice), general(m.Impact),
                            general(m.ClassHr), profile.toString(),
                            function + QLatin1Char(' ') + brief })
            + end;
    }

    text += csvRecord({ QStringLiteral("</Materials>") }) + end;
    // Three empty fields and the title put the total in the fifth column, below the amounts. The
    // number itself is unquoted: a total of 12.5 ends the record as "Total",12.5,"".
    text += csvRecord({ QString(), QString(), QString(), translated("Total") }) + QLatin1Char(',')
        + general(total) + QLatin1Char(',') + csvField(QString()) + end;
    text += end;
    return text;
}
