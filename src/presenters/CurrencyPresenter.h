#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class Command;
class MeasureUnit;

// The presenter behind the two function-dock pages CurrencyChange and
// WeightUnits (one instance serves both through form binding).
//
// Currency page: loads the stored and displayed currency signs and the display
// exchange rate into its Values, keeps "Finish" enabled only while something
// changed, and on Finish puts the new signs and rate into Currency, the setting
// "CurrencySign" and the currency file, and announces the change.
//
// Weight-units page: builds one global Command per unit choice ("MU%1" for the
// stored, "MUD%1" for the displayed unit), keeps "FinishWeight" enabled while a
// usable choice is made, and on Finish makes the typed symbol the displayed unit
// and saves the units file. Stored prices and amounts are never rewritten.
class CurrencyPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit CurrencyPresenter(QObject *parent = nullptr);

    void init() override;

    // The "UnitName" of the first checked "MUD" command; empty when none is.
    QString selectedDisplayedUnit() const;

    quint64 materialsListReference() const { return materialsList; }
    bool unitCommandsBuilt() const { return commandsBuilt; }

public slots:
    // Loads the currency page's Values from "CurrencySign" and Currency.
    void onSetCurrencySign();
    void on_CurrencySign(const QString &sign);
    void onExchangeRate();
    void onCurrencySignDisp();
    void onExchangeRateDisp();
    void onFinish();
    void changeCurrency();
    // Stored prices are never rewritten: this does nothing.
    void changePrices(double priceFactor, bool useSG = false, bool m2v = false);

    void onMaterialsList(Value value);
    void onInitialized(int flag);

    void onSelectedWeight(bool toggled);
    void onSelectedWeight();
    void onCustomSymbol(const QString &symbol);
    void onCustomRate();
    void onFinishWeight();

    void checkCmdTitle();
    void buildUnitCommands();
    void refreshUnitSelection();

private:
    // The first table unit the symbol names, ignoring case: by abbreviation or
    // name, as written or translated. False when none does.
    bool recognisedUnit(const QString &symbol, MeasureUnit *unit) const;
    void setFinishWeightEnabled(bool enabled);

    quint64 materialsList = 0;
    QString builtStoredUnit;
    QString builtDisplayedUnit;
    bool commandsBuilt = false;
    QList<Command *> unitCommands;
    QList<Command *> storedUnitCommands;
    QList<Command *> displayedUnitCommands;
    // Set while a Finish applies its change, so it cannot run again meanwhile.
    bool applying = false;
};
