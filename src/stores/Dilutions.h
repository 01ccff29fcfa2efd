#pragma once

#include "RawMaterial.h"

#include <QList>

class IRMService;

// A solution taken apart by its name ("Vanillin 10% in DPG").
struct DilutionParts
{
    // The solvent; an empty material when there is none.
    RawMaterial diluent;
    // The solute's share in percent.
    double percent = 100.0;
    // The dissolved material; the material itself when the name names no solution.
    RawMaterial solute;
};

// Dilutions of a material, the diluent of a solution and the parts of a
// solution, all found by name in a materials store. Nothing is written.
namespace Dilutions {

// The visible materials whose name holds the material's name and "%" (any
// case); none for a solution or a solvent (class code beginning with 'Z').
QList<RawMaterial> dilutionsOf(IRMService &store, const RawMaterial &material);

// The solvent a solution's name names ("in DPG", "in DEP", ...), else the
// fixed oil among the solvents whose key the name holds; an empty material
// (and a warning) when there is none.
RawMaterial diluentOf(IRMService &store, const RawMaterial &solution);

// Percentage, solute and diluent of a name "<solute> <percent>% in <diluent>".
// The percentage may have decimals ("0.1%"). A name without " in " is the
// material itself at 100 %; without a percentage right before "%" it is 0.
DilutionParts parseDilution(IRMService &store, const RawMaterial &material);

} // namespace Dilutions
