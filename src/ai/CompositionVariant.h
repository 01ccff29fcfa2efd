#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One formula to compose from a brief: the sex and the fragrance family to aim
// at, each empty for none.
struct CompositionVariant
{
    QString sex;
    QString family;

    bool operator==(const CompositionVariant &other) const
    {
        return sex == other.sex && family == other.family;
    }
    bool operator!=(const CompositionVariant &other) const { return !(*this == other); }
};

// The variants to compose for the chosen sexes and families, never empty.
// Entries are trimmed, empty ones and repeats dropped. With both lists set,
// every pair is made, ordered so that the first passes spread the sexes over
// different families. maxVariants > 0 keeps only that many from the front.
QList<CompositionVariant> composeVariants(const QStringList &sexes, const QStringList &families,
                                          int maxVariants);
// " Make it <sex>." and " Fragrance family: <family>." for the fields set, to
// be appended to the brief as it is.
QString variantBriefSuffix(const CompositionVariant &variant);
// "Female · Floral", one field alone, or "Default" when neither is set.
QString variantLabel(const CompositionVariant &variant);
