#pragma once

#include "Odosets.h"

#include <QString>

// Turns a perfumer's brief ("warm summer evening, lavender and salt-skin")
// into an odour target over the 26 classes with the descriptive fields of a
// fragrance. Both requests block until the answer is there.
class IDescriptionToTarget
{
public:
    // One answer. The empty result (what a default-constructed one holds) has
    // all 26 classes 0, perfumeApplication 0 and every text empty.
    struct Result
    {
        Odosets target;
        QString sex;
        qint32 perfumeApplication = 0;
        QString family;
        QString name;
        QString tone;
        QString topNotes;
        QString heartNotes;
        QString baseNotes;
        QString market;
        QString memo;
        QString prompt;
        QString rawResponse;
        QString providerError; // empty when the call succeeded
    };

    IDescriptionToTarget() = default;
    IDescriptionToTarget(const IDescriptionToTarget &) = delete;
    IDescriptionToTarget &operator=(const IDescriptionToTarget &) = delete;

    virtual Result describe(const QString &brief) = 0;
    // A complete, ready prompt; by default handed to describe as if it were a brief.
    virtual Result describeFromPrompt(const QString &prompt);
    virtual ~IDescriptionToTarget();
};
