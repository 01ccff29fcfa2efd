/*
 * Turns the chosen sexes and families into an ordered list of variants, and one variant into
 * prompt text or a display label. Both input lists are tidied first, so the pairing works on
 * unique, non-empty entries, and the cut to a maximum comes last, which makes the order decide
 * what survives.
 */
#include "CompositionVariant.h"

namespace {

QStringList cleaned(const QStringList &entries)
{
    QStringList kept;
    for (const QString &entry : entries) {
        const QString text = entry.trimmed();
        // The comparison is case-sensitive, so "Floral" and "floral" both stay; the first of equal
        // entries keeps its place.
        if (!text.isEmpty() && !kept.contains(text))
            kept.append(text);
    }
    return kept;
}

} // namespace

QList<CompositionVariant> composeVariants(const QStringList &sexes, const QStringList &families,
                                          int maxVariants)
{
    const QStringList s = cleaned(sexes);
    const QStringList f = cleaned(families);

    QList<CompositionVariant> variants;
    if (s.isEmpty() && f.isEmpty()) {
        variants.append(CompositionVariant());
    } else if (s.isEmpty()) {
        for (const QString &family : f)
            variants.append({ QString(), family });
    } else if (f.isEmpty()) {
        for (const QString &sex : s)
            variants.append({ sex, QString() });
    } else {
        const int sexCount = s.size();
        const int familyCount = f.size();
        // Spreads the sexes evenly over the families within one pass. With 2 sexes and 4 families
        // the step is 2: pass 0 pairs them with families 0 and 2, pass 1 with 1 and 3. Over all
        // passes each sex meets each family once.
        const int step = sexCount <= familyCount ? familyCount / sexCount : 1;
        for (int r = 0; r < familyCount; ++r)
            for (int i = 0; i < sexCount; ++i)
                variants.append({ s.at(i), f.at((r + i * step) % familyCount) });
    }

    if (maxVariants > 0 && maxVariants < variants.size())
        variants.erase(variants.begin() + maxVariants, variants.end());
    return variants;
}

QString variantBriefSuffix(const CompositionVariant &variant)
{
    QString suffix;
    if (!variant.sex.isEmpty())
        suffix += QStringLiteral(" Make it %1.").arg(variant.sex);
    if (!variant.family.isEmpty())
        suffix += QStringLiteral(" Fragrance family: %1.").arg(variant.family);
    return suffix;
}

QString variantLabel(const CompositionVariant &variant)
{
    QStringList parts;
    if (!variant.sex.isEmpty())
        parts.append(variant.sex);
    if (!variant.family.isEmpty())
        parts.append(variant.family);
    if (parts.isEmpty())
        return QStringLiteral("Default");
    return parts.join(QStringLiteral(" \u00B7 "));
}
