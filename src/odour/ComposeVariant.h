#pragma once

#include "IDescriptionToTarget.h"

#include <QString>

// One variation of an AI composition in the odour-design wizard: the sex and
// family it aims at, the text sent for it and the answer that came back.
struct ComposeVariant
{
    QString gender; // "Female", "Male", "Unisex" or empty
    QString family; // "Floral", "Chypre", ... or empty
    QString brief;  // the text handed to the description service
    // `brief` is a complete prompt (describeFromPrompt) rather than a
    // description (describe).
    bool usePrompt = false;
    IDescriptionToTarget::Result result;
    // The call came back without a provider error.
    bool ok = false;
};
