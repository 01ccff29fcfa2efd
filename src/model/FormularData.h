#pragma once

#include <QDateTime>
#include <QSharedData>
#include <QString>

// The header block of a formula, shared by every Formular and Formula that
// holds it. Made with reference count 0; the first record raises it to 1.
struct FormularData : public QSharedData
{
    QString Name;
    QString Code;
    QDateTime Created = QDateTime::currentDateTime();
    double Price = 0.0;
    qint64 Id = -1;
    int Rating = 1;
    QString Memo;
    int Artical = 0;
    bool Hidden = false;
    qint64 DbId = -1;
    QDateTime Exported;
};
