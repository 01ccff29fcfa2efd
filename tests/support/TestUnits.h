#pragma once

#include "MeasureUnits.h"
#include "Singleton.h"

// The process-wide unit table with grams and kilograms only, amounts stored
// in grams and shown in kilograms (2500 g shows as 2.5 kg). False when the
// table refused one of the two choices.
inline bool useGramsStoredKilogramsShown()
{
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    units->clear();
    units->addUnit(QStringLiteral("g"), QStringLiteral("grams"), 1.0, QStringLiteral("weight"));
    units->addUnit(QStringLiteral("kg"), QStringLiteral("kilograms"), 1000.0,
                   QStringLiteral("weight"));
    return units->setStoredUnit(QStringLiteral("g"))
        && units->setDisplayedUnit(QStringLiteral("kg"));
}
