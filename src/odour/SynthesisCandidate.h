#pragma once

#include <QtGlobal>

// One usable material of a target-driven synthesis.
struct SynthesisCandidate
{
    int index = 0;    // position in the input list
    qint64 id = 0;    // the material's Id; tie-break of every ordering
    double score = 0; // cosine score after the longevity and word factors
    double floor = 0; // lowest amount, percent
    double cap = 100; // highest amount, percent, in (0, 100]
    double price = 0; // KVPrice
    double life = 0;  // ClassHr, odour life in hours
};
