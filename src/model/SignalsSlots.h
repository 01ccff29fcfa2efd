#pragma once

#include "RawMaterial.h"

#include <QObject>

// Carries the signal of the material holders (templates cannot declare signals).
class SignalsSlots : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed(const RawMaterial &material);
};
