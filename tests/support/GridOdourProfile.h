#pragma once

#include "Odosets.h"

#include <initializer_list>
#include <utility>

namespace GridOdourProfile {

// An odour profile given as class letter -> share, the way the tests of the
// formula grid and its pages describe their materials.
inline Odosets fromShares(std::initializer_list<std::pair<char, double>> shares)
{
    Odosets classes;
    for (const auto &share : shares)
        classes[share.first] = share.second;
    return classes;
}

} // namespace GridOdourProfile
