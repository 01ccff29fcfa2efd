#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Carries the signal of the table holders (templates cannot declare signals).
class SignalsSlotsSL : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed(const QList<QList<QString>> &table);
};
