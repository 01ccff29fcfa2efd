#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// One order of a physical sample of a formula, as the order page fills it in
// and the network service posts it.
class SampleOrder
{
public:
    SampleOrder(const QString &name, const QString &email, const QString &addressPhone,
                const QString &projectName, const QString &formula, int quantity,
                bool modification, const QString &objectives, bool testCologne,
                bool testPerfume, bool testCream, bool testLotion, bool testShower,
                bool testShampoo, bool testConditioner, bool testSoapBar, bool testSodiumSoap,
                bool testOther, const QString &otherInfo);

    // The fields of the posted form, as (part name, text), in posting order:
    // the customer's texts and the grams, one part for each chosen sample
    // kind, the modification wish when set, then the objective and remarks.
    QVector<QPair<QString, QString>> formParts() const;

    QString name;
    QString email;
    QString addressPhone;
    QString projectName;
    QString formula;
    int quantity = 0; // grams
    bool modification = false;
    QString objectives;
    bool testCologne = false;
    bool testPerfume = false;
    bool testCream = false;
    bool testLotion = false;
    bool testShower = false;
    bool testShampoo = false;
    bool testConditioner = false;
    bool testSoapBar = false;
    bool testSodiumSoap = false;
    bool testOther = false;
    QString otherInfo;
};
