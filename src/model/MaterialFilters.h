#pragma once

class RawMaterial;

// The tests by which the material list is narrowed: stock, origin, flavour
// status, suitability for an application, solubility, solvents, the Quenaris
// bases, the Norvex materials, and similarity of class codes.
//
// Every test only reads the material it is given and keeps no state, so the
// parallel material filter may call them from several worker threads at once
// on records that share their value block, as long as nobody writes them.
// RawMaterial offers each of them as a constant member of the same name
// (material.isStockItem(), reference.isSimilarTo(candidate), ...).
namespace MaterialFilters {

// Solvent numbers for isSolubleIn().
enum Solvent { Water = 0, Ethanol = 1, PropyleneGlycol = 2, FixedOil = 3, DEP = 4 };

// True when the solubility of the solvent numbered `solvent` (see Solvent) is
// above 0. Any other number gives false.
bool isSolubleIn(const RawMaterial &material, int solvent);

// True when StockRef6 carries the stock marker '*'.
bool isStockItem(const RawMaterial &material);

// True when Name contains "QUENAR", in any case.
bool isQuenarisBase(const RawMaterial &material);

// True when Name contains "NORVEX", in any case.
bool isNorvex(const RawMaterial &material);

// True when CLass2 begins with an upper-case 'Z'.
bool isSolvent(const RawMaterial &material);

// True for an origin code beginning with 1 or holding "NATURAL", or a name
// holding " OIL", "ABSOLUTE", "NATURAL" or " RESINOID" (in any case).
bool isNatural(const RawMaterial &material);

// True when FEMA, trimmed, is a whole number from 1 to 9998.
bool isFlavour(const RawMaterial &material);

// True when perfume application `n` (counted from 1) exists in Perfume and
// scores above 4.
bool suitsPerfumeApplication(const RawMaterial &material, int n);

// The same on Flavour.
bool suitsFlavourApplication(const RawMaterial &material, int n);

// True when `candidate` has the same main class letter as `reference`, or when
// its first two class letters hold both of the reference's first two letters
// (so 'FC' is similar to a reference 'CF'). Case is ignored.
bool isSimilarTo(const RawMaterial &reference, const RawMaterial &candidate);

} // namespace MaterialFilters
