// The two ways a material is made from others: a compounded mixture from a
// formula's summary values, and the dilution of one material in another.

#include "Logger.h"
#include "MaterialClass.h"
#include "RawMaterial.h"

#include <QObject>

#include <cmath>

namespace {

// Characters counted from 0; a code too short is first extended with blanks.
void setCodeChar(RawMaterial &m, int index, QChar c)
{
    // The field has no in-place edit here, so the text is read out, changed and written back. With
    // index 1 and an empty code, the text grows to two blanks and the second becomes c.
    QString code = m.CLass2;
    if (code.size() <= index)
        code = code.leftJustified(index + 1, QLatin1Char(' '));
    code[index] = c;
    m.CLass2 = code;
}

// Rounded to one decimal as the stored single-precision limit.
double oneDecimal(double v)
{
    // Going through text and float fixes the exact stored value: 3.14159 becomes "3.1", then the
    // float nearest 3.1 widened to double, which is not quite the double 3.1.
    return double(QString::number(v, 'f', 1).toFloat());
}

double atMost(double v, double bound)
{
    // NaN compares false, so it passes through unchanged instead of becoming the bound; atLeast
    // does the same.
    return v > bound ? bound : v;
}

double atLeast(double v, double bound)
{
    return v < bound ? bound : v;
}

template<class T>
T valueAt(const QVector<T> &list, int i)
{
    // Past the end the answer is a zero score or an empty text. Only the upper end is checked, so
    // i must not be negative.
    return i < list.size() ? list.at(i) : T();
}

// A FEMA number as text: decimal digits, blanks around them allowed.
bool hasFemaNumber(const QString &fema)
{
    // toInt rejects empty text, trailing letters and numbers too large for an int, so "2001"
    // counts while "2001A", "0" and "-5" do not.
    bool ok = false;
    const int n = fema.trimmed().toInt(&ok, 10);
    return ok && n > 0;
}

QString saftyPart(const QString &safty)
{
    QString s = safty.toUpper();
    // The comparison runs on the upper-cased text, so the ending is found in any letter case. Its
    // six characters go, but a blank before them stays: "r22 text19" gives "R22 ".
    if (s.endsWith(QLatin1String("TEXT19")))
        s.chop(6);
    return s;
}

char productionOrder(char a, char b)
{
    // a is the solute's code and b the diluent's, and their order matters: 'Z' with '0' gives 'z',
    // but '0' with 'Z' gives '0'. For '8' and '9' the diluent is not consulted, and every other
    // pair ends as '5'.
    if (a == 'Z' && (b == 'Z' || b == '0'))
        return 'z';
    if (a == '0' && (b == '0' || b == 'Z'))
        return '0';
    if (a == '8')
        return '8';
    if (a == '9')
        return '9';
    return '5';
}

} // namespace

RawMaterial RawMaterial::fromFormula(const QString &name, const QString &stockRef, const QString &synonyms,
                                     const QString &odourDescription, double impact, double odourLife,
                                     const Odosets &profile, double price,
                                     const QVector<QString> &perfumeRemarks, const QVector<int> &perfumeScores,
                                     const QVector<QString> &flavourRemarks, const QVector<int> &flavourScores,
                                     const RawMaterial &base)
{
    // A base without an identity is ignored and the defaults stay. Otherwise the clone is needed
    // because plain assignment would share the base's block, and every write below would change
    // the base too.
    RawMaterial m;
    if (RawMaterial::GUID(base.guid) != 0)
        m = base.clone();

    m.Name = name;
    m.StockRef6 = stockRef;
    m.Synonyms = synonyms;
    m.OdourDescription = odourDescription;

    // Rounding comes before the class letters are chosen, so it can create ties: 30.4 and 29.6
    // both become 30 and the earlier letter wins. A value of 0.4 becomes 0 and cannot supply a
    // letter.
    Odosets rounded = m.Class;
    for (int i = 0; i < Odosets::count(); ++i)
        rounded[i] = std::round(profile[i]);
    m.Class = rounded;

    // Main class: the largest value, the earlier letter on a tie.
    int first = -1;
    double best = 0;
    for (int i = 0; i < Odosets::count(); ++i) {
        if (rounded[i] > best) {
            best = rounded[i];
            first = i;
        }
    }
    if (first >= 0)
        setCodeChar(m, 0, QLatin1Char(char('A' + first)));
    // The second letter is lower case and skips the main class. With 20 at index 0, 50 at index 2
    // and 20 at index 3, the code starts "Ca". If no second class is above zero, the character
    // already there stays.
    int second = -1;
    best = 0;
    for (int i = 0; i < Odosets::count(); ++i) {
        if (i != first && rounded[i] > best) {
            best = rounded[i];
            second = i;
        }
    }
    if (second >= 0)
        setCodeChar(m, 1, QLatin1Char(char('a' + second)));

    // This reads the code back, so it has to follow the two setCodeChar steps.
    m.CLass2 = MaterialClass::withFunctionLetters(m.CLass2, MaterialClass::functionLetters(impact, odourLife));

    // The price is scaled by a million here, whereas makeSolution stores its price as given.
    m.ArtPrice = price * 1000000.0;

    // Without a positive impact there are no limits to derive: the starting values stay.
    if (impact > 0) {
        // An impact of 200 gives 5 and 50 for the two Class limits, 10 to 500 for the flavour dose
        // (the computed 5 is raised to 10) and 0.5 to 50 for the perfume dose.
        m.ClassFra = atMost(oneDecimal(1000 / impact), 15);
        m.ClassFla = atMost(oneDecimal(10000 / impact), 100);
        m.DoseFlaMax = atMost(oneDecimal(100000 / impact), 1000);
        m.DoseFlaMin = atLeast(oneDecimal(1000 / impact), 10);
        m.DoseFraMax = atMost(oneDecimal(10000 / impact), 50);
        m.DoseFraMin = atLeast(oneDecimal(100 / impact), 0.1);
    }

    // A blank matches no case in productionOrder, so a later dilution of this mixture gets '5'.
    m.ProductionOrder = ' ';

    // The list keeps the record's length: surplus scores are dropped, and entries without a new
    // score keep their starting value.
    QVector<short> perfume = m.Perfume;
    for (int i = 0; i < perfumeScores.size() && i < perfume.size(); ++i)
        perfume[i] = short(perfumeScores.at(i));
    m.Perfume = perfume;
    QVector<short> flavour = m.Flavour;
    for (int i = 0; i < flavourScores.size() && i < flavour.size(); ++i)
        flavour[i] = short(flavourScores.at(i));
    m.Flavour = flavour;

    // Remarks replace the old lists whole, so their length is the caller's and may differ from
    // that of the scores.
    m.RemarkFla = flavourRemarks;
    m.RemarkFra = perfumeRemarks;
    m.Contains = QObject::tr("Compounded mixture");
    // The identity is hashed from Name, StockRef6 and Class among others, so this must come after
    // they are set; a cloned base still carries the guid of its old values.
    m.calculateGuid();
    return m;
}

RawMaterial RawMaterial::makeSolution(const RawMaterial &solute, const RawMaterial &diluent, const QString &name,
                                      double percentage, const QString &stockRef, double price)
{
    // 0 would divide by zero and more than 100 gives negative amounts.
    if (!(percentage > 0 && percentage <= 100)) {
        // The negated test also refuses NaN, which fails both comparisons. Callers can recognise
        // the refusal by isValid() being false.
        Logger() << "Solution refused: percentage out of range" << percentage;
        return RawMaterial();
    }
    const double p = percentage / 100;
    const double q = (100 - percentage) / 100;

    // Whatever is not overwritten below keeps the solute's value. The clone has its own block, so
    // the solute stays unchanged and can still be read as input.
    RawMaterial m = solute.clone();
    m.Name = name;
    m.StockRef6 = stockRef;
    m.ArtPrice = price;
    // Only the low 32 bits of each Id are kept; an unset Id of -1 stays -1. The Id comes from the
    // solute itself because clone() has already reset the one in m.
    m.SoluteRec = int(quint32(qint64(solute.Id)));
    m.DiluentRec = int(quint32(qint64(diluent.Id)));
    m.SolutePercent = percentage;

    // Odour profile: each side weighted by its impact, then scaled to sum 100.
    const double soluteImpact = solute.Impact;
    const double diluentImpact = diluent.Impact;
    // An impact of zero or less weighs as 100, so that side still counts in the profile. NaN is
    // let through and spreads into the sum.
    const double si = soluteImpact > 0 || std::isnan(soluteImpact) ? soluteImpact : 100;
    const double di = diluentImpact > 0 || std::isnan(diluentImpact) ? diluentImpact : 100;
    const Odosets sc = solute.Class;
    const Odosets dc = diluent.Class;
    Odosets mixed;
    double sum = 0;
    for (int n = Odosets::count() - 1; n >= 0; --n) {
        // At 10 percent, a solute of impact 200 with 100 in one class gives 20, and a diluent of
        // impact 100 with 100 in another gives 90; scaling by 100/110 makes them about 18.2 and
        // 81.8.
        mixed[n] = (si / 100 * sc[n]) * p + di / 100 * (dc[n] * q);
        sum += mixed[n];
    }
    // A zero or NaN sum fails this test, so the profile is left unscaled and nothing is divided by
    // zero.
    if (sum > 0) {
        for (int n = 0; n < Odosets::count(); ++n)
            mixed[n] *= 100 / sum;
    }
    m.Class = mixed;

    const QString soluteCode = solute.CLass2;
    // A reference "ABC1234" at 10 percent with a code starting "Rf" becomes "ABC12310%#Rf". Six
    // significant digits hide the rounding left by dividing by 100 and multiplying back.
    m.UniqueRef = QString(solute.UniqueRef).left(6) + QString::number(100 * p, 'g', 6) + QStringLiteral("%#")
                  + soluteCode.left(2);
    m.ProductionOrder = productionOrder(solute.ProductionOrder, diluent.ProductionOrder);
    m.ClassHr = double(solute.ClassHr) * p + double(diluent.ClassHr) * q;
    m.ClassVap = double(solute.ClassVap) * p + double(diluent.ClassVap) * q;

    // Diluting raises the solute's limit by 1/p, while the diluent's limit is taken as it stands.
    // A solute limit of 2 at 10 percent becomes 20; a diluent limit of 15 would lower that to 15.
    // The range check above keeps p above zero.
    auto limit = [p](double soluteValue, double diluentValue, double bound) {
        return atMost(atMost(soluteValue / p, diluentValue), bound);
    };
    m.ClassFra = limit(solute.ClassFra, diluent.ClassFra, 30);
    m.ClassFla = limit(solute.ClassFla, diluent.ClassFla, 50);

    // Scores: the stricter of the two; remarks of both. Lists of unequal
    // length are read only as far as both reach.
    auto mergeScores = [](const QVector<short> &a, const QVector<short> &b, const QVector<QString> &ra,
                          const QVector<QString> &rb, QVector<short> scores, QVector<QString> remarks) {
        // Entries past the end of the diluent's list keep what the clone took from the solute.
        for (int i = 0; i < b.size() && i < scores.size(); ++i) {
            const short sa = valueAt(a, i);
            // A score the solute lacks reads as 0, so the result cannot rise above 0 there.
            scores[i] = qMin(sa, b.at(i));
            if (i < remarks.size())
                remarks[i] = valueAt(ra, i) + QLatin1Char('-') + valueAt(rb, i);
        }
        return qMakePair(scores, remarks);
    };
    const auto perfume = mergeScores(solute.Perfume, diluent.Perfume, solute.RemarkFra, diluent.RemarkFra,
                                     m.Perfume, m.RemarkFra);
    m.Perfume = perfume.first;
    m.RemarkFra = perfume.second;
    const auto flavour = mergeScores(solute.Flavour, diluent.Flavour, solute.RemarkFla, diluent.RemarkFla,
                                     m.Flavour, m.RemarkFla);
    m.Flavour = flavour.first;
    m.RemarkFla = flavour.second;

    QVector<short> cho = m.CHO;
    for (int i = 0; i < 6 && i < cho.size(); ++i)
        cho[i] = 0;
    m.CHO = cho;

    // The impacts as stored are used here, not the 100 put in their place for the profile.
    m.Impact = soluteImpact * p + diluentImpact * q;
    m.Heat = QString(solute.Heat) + QLatin1Char('/') + QString(diluent.Heat);
    m.DisColour = QString(solute.DisColour) + QLatin1Char('/') + QString(diluent.DisColour);
    m.pHMin = qMax(double(solute.pHMin), double(diluent.pHMin));
    // The pH ranges are intersected: 3 to 9 with 4 to 8 gives 4 to 8. A diluent maximum of 0 sets
    // no upper limit, so the solute's 9 would stay.
    m.pHMax = double(diluent.pHMax) > 0 ? qMin(double(solute.pHMax), double(diluent.pHMax)) : double(solute.pHMax);

    m.DoseFraMax = limit(solute.DoseFraMax, diluent.DoseFraMax, 90);
    m.DoseFlaMax = limit(solute.DoseFlaMax, diluent.DoseFlaMax, 200);
    m.DoseFraMin = limit(solute.DoseFraMin, diluent.DoseFraMin, 3);
    m.DoseFlaMin = limit(solute.DoseFlaMin, diluent.DoseFlaMin, 10);

    m.SolWater = qMax(double(solute.SolWater), double(diluent.SolWater));
    m.SolEtOH = qMax(double(solute.SolEtOH), double(diluent.SolEtOH));
    m.SolPG = qMax(double(solute.SolPG), double(diluent.SolPG));
    m.SolFixOil = qMax(double(solute.SolFixOil), double(diluent.SolFixOil));
    m.SolDPG = qMax(double(solute.SolDPG), double(diluent.SolDPG));
    m.SolBB = qMax(double(solute.SolBB), double(diluent.SolBB));
    m.SolBA = qMax(double(solute.SolBA), double(diluent.SolBA));
    m.SolDEP = qMax(double(solute.SolDEP), double(diluent.SolDEP));

    // The clone brought the solute's measured figures, which do not describe the mixture. Pointers
    // let the loop assign through m's own fields.
    for (Property<double> *field : {&m.MW, &m.SG, &m.SGMax, &m.RI, &m.RIMax, &m.Rotat, &m.RotatMax, &m.FP,
                                    &m.FPMax, &m.MP, &m.MPMax, &m.BP, &m.BPMax, &m.RtPolar1, &m.RtPolar2,
                                    &m.RtPolar3, &m.RtPolar4, &m.RtNonPolar1, &m.RtNonPolar2, &m.RtNonPolar3,
                                    &m.RtNonPolar4})
        *field = 0.0;
    for (Property<short> *field : {&m.Ms1, &m.Ms2, &m.Ms3, &m.Ms4, &m.Ms5})
        *field = short(0);

    m.State = QObject::tr("Mixture : Refer to component materials");
    // arg() applies to the literal alone, so a percent sign in the CasNo text is not taken for a
    // place marker. At 10 percent the part after the asterisk reads "0.1 * 100%".
    m.CasNo = QString(solute.CasNo) + QLatin1Char('*') + QStringLiteral("%1 * 100%").arg(QString::number(p, 'g', 6));
    m.CoE = QString(solute.CoE) + QLatin1Char('*');
    m.FDA = QString(solute.FDA) + QLatin1Char('*');
    m.Tarif = QString(solute.Tarif) + QLatin1Char('*');
    m.NaTid = QString();
    m.Safty = saftyPart(solute.Safty) + QLatin1Char('-') + saftyPart(diluent.Safty);

    // This must follow the limits and merged scores above, since it overwrites them. When both
    // numbers are present, FEMA keeps the solute's text from the clone.
    if (!(hasFemaNumber(solute.FEMA) && hasFemaNumber(diluent.FEMA))) {
        m.FEMA = QString();
        m.DoseFlaMin = 0.0;
        m.DoseFlaMax = 0.0;
        m.ClassFla = 0.0;
        QVector<short> scores = m.Flavour;
        QVector<QString> remarks = m.RemarkFla;
        // Indices 0 to 20 cover the 21 score entries; the size checks allow for shorter lists.
        for (int i = 0; i <= 20; ++i) {
            if (i < scores.size())
                scores[i] = 0;
            if (i < remarks.size())
                remarks[i] = QObject::tr("No FEMA number");
        }
        m.Flavour = scores;
        m.RemarkFla = remarks;
    }

    const QString text = QObject::tr("Dilution of ") + QString(solute.Name) + QLatin1Char(' ')
                         + QString::number(percentage, 'f', 2) + QStringLiteral("% in ") + QString(diluent.Name)
                         + QStringLiteral("\n ")
                         + QObject::tr("Refer to constituent materials for more information");
    m.Synonyms = text;
    m.TherapyUses = text;
    m.OdourDescription = text;
    m.Contains = QString(solute.Name) + QLatin1Char(' ') + QString(diluent.Name);
    m.Private = true;
    // clone() computed the guid from the solute's values, so it is made again now that name, stock
    // reference and profile are final.
    m.calculateGuid();
    return m;
}
