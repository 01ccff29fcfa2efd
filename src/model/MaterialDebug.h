#pragma once

#include <QDebug>

class RawMaterial;
struct MaterialPair;

// Names a material in diagnostic messages:
//     "Rose Oil" ( id: 12 pos: 3 stockref: "R1234*" guid: 977 )
// The name and the stock reference follow the stream's quoting; the fixed
// texts are never quoted.
QDebug operator<<(QDebug dbg, const RawMaterial &material);

// A formula line: its material as above, " -  " and the amount.
QDebug operator<<(QDebug dbg, const MaterialPair &line);
