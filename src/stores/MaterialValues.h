#pragma once

#include <QtGlobal>

class RawMaterial;

// The values of a material's value block as a whole, for a store that takes
// over what another store over the same files has written.
class MaterialValues
{
public:
    // A digest of every value of the block: two blocks with the same values
    // have the same digest, and a changed value almost surely changes it.
    static quint64 fingerprint(const RawMaterial &material);
    // Writes every value of `from` into the block of `to`, in place, so that
    // every record sharing that block sees them.
    static void assign(RawMaterial &to, const RawMaterial &from);
};
