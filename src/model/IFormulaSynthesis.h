#pragma once

#include "FormulaValues.h"
#include "Odosets.h"
#include "RawMaterial.h"

#include <QList>
#include <QString>

// A formula synthesiser: turns an odour target over the 26 classes and a list
// of candidate materials into amounts by material. An empty result means that
// no formula could be made. Implementations keep nothing between calls, so
// one object may serve several threads at once.
class IFormulaSynthesis
{
public:
    // What a caller asks of the formula. Which fields an engine reads is
    // its own affair; see the engines.
    struct Constraints
    {
        int maxMaterials = 0;
        // Price limit of the mix (sum of amount / 100 x KVPrice); 0 or less: none.
        double maxBudget = 0;
        // Bound every amount by the fragrance doses (DoseFraMin .. DoseFraMax).
        bool respectIFRA = false;
        // Bound every amount by the flavour doses; wins over respectIFRA.
        bool respectFEMA = false;
        // Below 0 favours short-lived materials, above 0 long-lived ones.
        double longevityBias = 0;
        // Multiplier for materials whose texts hold a requested word; 1 or
        // less switches the words off.
        double noteBias = 1.5;
        QString topNotes;
        QString heartNotes;
        QString baseNotes;
        QString tone;
        QString descriptors;
    };

    IFormulaSynthesis() = default;
    IFormulaSynthesis(const IFormulaSynthesis &) = delete;
    IFormulaSynthesis &operator=(const IFormulaSynthesis &) = delete;

    virtual FormulaValues solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                         const Constraints &constraints) = 0;
    virtual ~IFormulaSynthesis();
};
