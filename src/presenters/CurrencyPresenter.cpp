/*
 * Serves two settings pages, the currency signs with their rates and the weight units, over the
 * shared Currency and MeasureUnits objects. Edits arrive as named Values, and their handlers
 * mainly decide whether Finish or FinishWeight is enabled. Running one of those commands puts the
 * choice into the shared object, writes it to the key-value store if there is one and then
 * executes QuickStart. onInitialized must run with a non-zero flag before the weight page can
 * work, since it reads the units and builds their commands. The applying flag keeps a second run
 * out while one is under way.
 */
#include "CurrencyPresenter.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Currency.h"
#include "Factory.h"
#include "IKVDatabase.h"
#include "Logger.h"
#include "MeasureUnit.h"
#include "MeasureUnits.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QVariant>

#include <cmath>

BRELVIK_REGISTER_CLASS(Presenter, CurrencyPresenter)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

Currency *currency()
{
    return Singleton<Currency>::instance();
}

MeasureUnits *measureUnits()
{
    return Singleton<MeasureUnits>::instance();
}

// True when the content is not a number or is another number than `number`.
bool differs(const QVariant &content, double number)
{
    bool ok = false;
    const double held = content.toDouble(&ok);
    if (!ok || std::isnan(held) || std::isnan(number))
        return true;
    // Compared exactly, without a tolerance: a held "1" equals 1.0, while 1.0001 counts as another
    // rate.
    return held != number;
}

// An empty list answers false, so refreshUnitSelection treats a missing set of stored-unit
// commands like one with nothing checked.
bool anyChecked(const QList<Command *> &commands)
{
    for (const Command *command : commands) {
        if (command->isChecked())
            return true;
    }
    return false;
}

} // namespace

CurrencyPresenter::CurrencyPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("CurrencyPresenter"));
}

void CurrencyPresenter::init()
{
    connect(globalCommand(QStringLiteral("UpdateMU")), &Command::triggered, this,
            &CurrencyPresenter::checkCmdTitle);
}

QString CurrencyPresenter::selectedDisplayedUnit() const
{
    // Relies on the "UnitName" property that buildUnitCommands gives each displayed-unit command.
    // The first checked one wins, and an empty string means that none is checked.
    for (const Command *command : displayedUnitCommands) {
        if (command->isChecked())
            return command->property("UnitName").toString();
    }
    return QString();
}

// ---- currency page ----------------------------------------------------------

void CurrencyPresenter::onSetCurrencySign()
{
    const QString storedSign = globalValue(QStringLiteral("CurrencySign"))->toString();
    *value(QStringLiteral("_CurrencySign")) = storedSign;
    // The shared object takes the database's sign before the displayed sign and rate are read back
    // from it for the page.
    currency()->setStoredSign(storedSign);
    *value(QStringLiteral("ExchangeRate")) = 1;
    *value(QStringLiteral("CurrencySignDisp")) = currency()->displayedSign();
    *value(QStringLiteral("ExchangeRateDisp")) = currency()->exchangeRate();
}

// Reads the other three inputs itself, so a change of any of them can be answered by calling it
// with the current sign. With "$" stored, typing "€" at rate 1 takes the first branch and enables
// Finish; blanking either sign disables it again.
void CurrencyPresenter::on_CurrencySign(const QString &sign)
{
    const Currency *c = currency();
    const QVariant rate = value(QStringLiteral("ExchangeRate"))->variant();
    const QString displayedSign = value(QStringLiteral("CurrencySignDisp"))->toString();
    const QVariant displayRate = value(QStringLiteral("ExchangeRateDisp"))->variant();

    bool changed;
    if (sign != c->storedSign() && differs(rate, 0.0))
        changed = true;
    else if (differs(rate, c->exchangeRate()))
        changed = true;
    else if (displayedSign != c->displayedSign() && !displayedSign.trimmed().isEmpty()
             && differs(displayRate, 0.0))
        changed = true;
    else
        changed = differs(displayRate, c->exchangeRate());

    // Tested last so that a blank sign overrules whatever difference the branches above found.
    if (sign.trimmed().isEmpty() || displayedSign.trimmed().isEmpty())
        changed = false;
    // While a change is being applied Finish stays off.
    command(QStringLiteral("Finish"))->setEnabled(changed && !applying);
}

// This slot and the two after it pass on the unchanged sign merely to have the state of Finish
// worked out again.
void CurrencyPresenter::onExchangeRate()
{
    on_CurrencySign(value(QStringLiteral("_CurrencySign"))->toString());
}

void CurrencyPresenter::onCurrencySignDisp()
{
    on_CurrencySign(value(QStringLiteral("_CurrencySign"))->toString());
}

void CurrencyPresenter::onExchangeRateDisp()
{
    on_CurrencySign(value(QStringLiteral("_CurrencySign"))->toString());
}

void CurrencyPresenter::onFinish()
{
    if (applying)
        return;
    const Currency *c = currency();
    const QString sign = value(QStringLiteral("_CurrencySign"))->toString();
    const QString displayedSign = value(QStringLiteral("CurrencySignDisp"))->toString();
    if (sign.trimmed() == c->storedSign() && displayedSign == c->displayedSign()) {
        *globalValue(QStringLiteral("Message")) = tr("No changes have been made");
        return;
    }
    // A rate other than 1 needs the user's consent first, so the change runs from the answer to
    // the question. With a rate of 1 it runs at once.
    if (differs(value(QStringLiteral("ExchangeRate"))->variant(), 1.0)) {
        confirm(tr("Change currency"),
                tr("Changing the exchange rate from 1 will convert (multiply) ALL your database "
                   "prices by this value"),
                [this] { changeCurrency(); });
        return;
    }
    changeCurrency();
}

void CurrencyPresenter::changeCurrency()
{
    // Checked here as well as in onFinish, because the answer to the question may arrive after
    // another change has started.
    if (applying)
        return;
    applying = true;
    // Switched off before processEvents below, which could otherwise deliver another press of the
    // button.
    command(QStringLiteral("Finish"))->setEnabled(false);

    // What is applied is what the page held when Finish was pressed, whatever
    // the events processed below may change in the meantime.
    const QString sign = value(QStringLiteral("_CurrencySign"))->toString();
    const QString displayedSign = value(QStringLiteral("CurrencySignDisp"))->toString();
    const double displayRate = value(QStringLiteral("ExchangeRateDisp"))->variant().toDouble();
    const QVariant priceFactor = value(QStringLiteral("ExchangeRate"))->variant();

    Currency *c = currency();
    // Both old signs are copied before the setters below overwrite them; the comparisons and the
    // log lines need them.
    const QString oldStored = c->storedSign();
    const QString oldDisplayed = c->displayedSign();
    Value *status = globalValue(QStringLiteral("Status"));
    if (sign.trimmed() != oldStored) {
        *status = tr("Currency sign in database changed to %1").arg(sign);
        Logger() << QStringLiteral("Currency sign changed in database from %1 to %2")
                        .arg(oldStored, sign);
    }
    if (displayedSign.trimmed() != oldDisplayed) {
        *status = tr("Displayed currency changed to %1").arg(displayedSign);
        Logger() << QStringLiteral("Displayed currency sign changed from %1 to %2")
                        .arg(oldDisplayed, displayedSign);
    }
    // Let the status bar paint the text before the files are written.
    QCoreApplication::processEvents();

    // From here on the shared object holds the new signs, so the menu title and the stored
    // settings below must come after these setters.
    c->setStoredSign(sign.trimmed());
    c->setDisplayedSign(displayedSign.trimmed());
    c->setExchangeRate(displayRate);
    *globalValue(QStringLiteral("CurrencySign")) = c->storedSign();
    globalCommand(QStringLiteral("SetCurrencySign"))->setText(c->menuTitle());
    // Without a store the change still holds for the running program but is not written.
    if (IKVDatabase *store = kvDatabase())
        store->writeCurrencySettings(c);
    if (differs(priceFactor, 1.0))
        changePrices(priceFactor.toDouble());

    // Cleared before the next call, since on_CurrencySign keeps Finish off for as long as applying
    // is set.
    applying = false;
    on_CurrencySign(value(QStringLiteral("_CurrencySign"))->toString());
    globalCommand(QStringLiteral("QuickStart"))->execute();
}

void CurrencyPresenter::changePrices(double priceFactor, bool useSG, bool m2v)
{
    Q_UNUSED(priceFactor)
    Q_UNUSED(useSG)
    Q_UNUSED(m2v)
}

// ---- first set-up -------------------------------------------------------------

void CurrencyPresenter::onMaterialsList(Value value)
{
    materialsList = value.variant().toULongLong();
}

// The order matters: the measure units have to be read from the store before the unit commands are
// built from them. A flag of 0 leaves everything as it was.
void CurrencyPresenter::onInitialized(int flag)
{
    if (flag == 0)
        return;
    onSetCurrencySign();
    materialsList = globalValue(QStringLiteral("MaterialsList"))->variant().toULongLong();
    if (IKVDatabase *store = kvDatabase())
        store->readMeasureUnits(measureUnits());
    buildUnitCommands();

    // Both names are overloaded, so the wanted versions are picked explicitly. The custom inputs
    // go to the onSelectedWeight without an argument; the one taking a bool listens to the unit
    // commands.
    const auto changed = qOverload<const Value &>(&Value::valueChanged);
    const auto slot = qOverload<>(&CurrencyPresenter::onSelectedWeight);
    // Unique connections keep the slot from running several times per change when onInitialized is
    // called again.
    connect(value(QStringLiteral("WUCustom")), changed, this, slot, Qt::UniqueConnection);
    connect(value(QStringLiteral("CustomSymbol")), changed, this, slot, Qt::UniqueConnection);
    connect(value(QStringLiteral("CustomRate")), changed, this, slot, Qt::UniqueConnection);

    setFinishWeightEnabled(false);
    *value(QStringLiteral("CustomRate")) = 1;
}

// ---- weight-units page ----------------------------------------------------------

void CurrencyPresenter::checkCmdTitle()
{
    // Shows the displayed unit in the menu caption, so it has to be called again whenever that
    // unit changes.
    globalCommand(QStringLiteral("SetWeightUnits"))
        ->setText(tr("&Weight Units (%1)").arg(measureUnits()->displayedAbbreviation()));
}

void CurrencyPresenter::buildUnitCommands()
{
    // Once a build has found the stored unit in the table, later calls do nothing, and the
    // commands with their check states survive.
    if (commandsBuilt)
        return;

    CommandRepository *repository = Singleton<CommandRepository>::instance();
    for (Command *old : qAsConst(unitCommands)) {
        // The entry is removed only if it is still this very object; another command registered
        // since under the same name stays.
        if (repository->find(old->objectName()) == old)
            repository->take(old->objectName());
        // Deferred deletion lets a command outlive a signal of its own that is still being
        // delivered.
        old->deleteLater();
    }
    unitCommands.clear();
    storedUnitCommands.clear();
    displayedUnitCommands.clear();

    MeasureUnits *units = measureUnits();
    // The abbreviations are remembered as the reference for the page: refreshUnitSelection and
    // onSelectedWeight compare the selection with the displayed one.
    builtStoredUnit = units->storedUnit().abbreviation();
    builtDisplayedUnit = units->displayedUnit().abbreviation();
    if (IKVDatabase *store = kvDatabase())
        store->readMeasureUnits(units);
    checkCmdTitle();

    const auto heard = qOverload<bool>(&CurrencyPresenter::onSelectedWeight);
    // Registers each command under its name and connects its check state. The names matter beyond
    // the repository, because onSelectedWeight tells the two groups apart by them.
    auto makeCommand = [&](const QString &name) {
        auto *created = new Command(name);
        repository->insert(name, created);
        unitCommands.append(created);
        connect(created, &Command::checkedChanged, this, heard);
        return created;
    };

    const QList<MeasureUnit> table = units->units();
    for (const MeasureUnit &unit : table) {
        if (unit.abbreviation() != builtStoredUnit)
            continue;
        const QList<MeasureUnit> alternatives = units->otherUnits(unit);
        // MU0, MU1 and so on count through the alternatives to the stored unit, whereas the MUD
        // numbers below are positions in the whole table.
        for (int i = 0; i < alternatives.size(); ++i)
            storedUnitCommands.append(makeCommand(QStringLiteral("MU%1").arg(i)));
        // Set only when the stored unit is in the table. Otherwise the next call takes down the
        // commands made here and builds them again.
        commandsBuilt = true;
        break;
    }
    for (int i = 0; i < table.size(); ++i) {
        Command *created = makeCommand(QStringLiteral("MUD%1").arg(i));
        // Ties the command to its unit by abbreviation; selectedDisplayedUnit reads it back.
        created->setProperty("UnitName", table.at(i).abbreviation());
        displayedUnitCommands.append(created);
    }

    *globalValue(QStringLiteral("Initialized2")) = 1;
}

void CurrencyPresenter::refreshUnitSelection()
{
    const bool custom = value(QStringLiteral("WUCustom"))->variant().toBool();
    // With no command checked and no custom unit chosen, the selection falls back to the unit
    // displayed at build time. Checking it can bring control back here through onSelectedWeight,
    // but that pass finds a checked command and skips this block.
    if (!anyChecked(unitCommands) && !custom) {
        for (Command *choice : qAsConst(displayedUnitCommands)) {
            if (choice->property("UnitName").toString() == builtDisplayedUnit) {
                choice->setChecked(true);
                break;
            }
        }
    }
    // With no stored-unit command checked, Finish depends on the displayed unit. If the page was
    // built with "g", a checked "kg" enables it, while "g" enables it only together with the
    // custom choice.
    if (!anyChecked(storedUnitCommands))
        setFinishWeightEnabled(selectedDisplayedUnit() == builtDisplayedUnit ? custom : true);
    else
        setFinishWeightEnabled(true);
    // Comes last, so a custom symbol that names a known unit enables Finish even if the lines
    // above turned it off.
    onCustomSymbol(value(QStringLiteral("CustomSymbol"))->toString());
}

void CurrencyPresenter::onSelectedWeight(bool toggled)
{
    refreshUnitSelection();
    // Unchecking a command, or a call that no signal caused, needs only the refresh above.
    if (!toggled || !sender())
        return;
    const QString name = sender()->objectName();
    // "MUD1" contains "MU" as well, so the second test is needed to leave only the stored-unit
    // commands here.
    if (name.contains(QLatin1String("MU")) && !name.contains(QLatin1String("MUD")))
        setFinishWeightEnabled(true);
    else if (name.contains(QLatin1String("MUD")))
        setFinishWeightEnabled(selectedDisplayedUnit() != builtDisplayedUnit);
}

void CurrencyPresenter::onSelectedWeight()
{
    const QString symbol = value(QStringLiteral("CustomSymbol"))->toString();
    // A custom unit needs a symbol that is not blank and a rate other than 0. The call below can
    // still enable Finish when the symbol is a known unit, whose rate it then fills in.
    setFinishWeightEnabled(!symbol.trimmed().isEmpty()
                           && differs(value(QStringLiteral("CustomRate"))->variant(), 0.0));
    onCustomSymbol(symbol.toUpper());
}

// Matches the symbol against abbreviation and name, each plain and translated, ignoring case; the
// first table unit that fits wins. `found` is written only on success. Spaces are not trimmed
// here, so onFinishWeight does that before calling.
bool CurrencyPresenter::recognisedUnit(const QString &symbol, MeasureUnit *found) const
{
    const MeasureUnits *units = measureUnits();
    const QString wanted = symbol.toUpper();
    const QList<MeasureUnit> table = units->units();
    for (const MeasureUnit &unit : table) {
        if (wanted == unit.abbreviation().toUpper()
            || wanted == units->translate(unit.abbreviation()).toUpper()
            || wanted == unit.name().toUpper() || wanted == units->translatedName(unit).toUpper()) {
            *found = unit;
            return true;
        }
    }
    return false;
}

void CurrencyPresenter::onCustomSymbol(const QString &symbol)
{
    MeasureUnit unit;
    // An unknown symbol leaves both the typed rate and the state of Finish alone.
    if (!recognisedUnit(symbol, &unit))
        return;
    setFinishWeightEnabled(true);
    Value *rate = value(QStringLiteral("CustomRate"));
    // Written only when the number is different, so the slots listening to CustomRate are not set
    // off again by a rate that is already right.
    if (differs(rate->variant(), unit.coefficient()))
        *rate = unit.coefficient();
}

// Looks the symbol up again after an edit of the rate, so a known unit gets its table coefficient
// back in place of the typed number.
void CurrencyPresenter::onCustomRate()
{
    onCustomSymbol(value(QStringLiteral("CustomSymbol"))->toString().toUpper());
}

void CurrencyPresenter::onFinishWeight()
{
    if (applying)
        return;
    MeasureUnits *units = measureUnits();
    const QString symbol = value(QStringLiteral("CustomSymbol"))->toString().trimmed();
    const MeasureUnit displayed = units->displayedUnit();
    const QString noChanges = tr("No changes have been made");
    // Catches the exact abbreviation; other spellings of the displayed unit are caught after the
    // lookup below.
    if (symbol == displayed.abbreviation()) {
        *globalValue(QStringLiteral("Message")) = noChanges;
        return;
    }

    // A symbol the table knows in another letter case ("KG") or by its name
    // means that table unit; only an unknown symbol becomes a unit of its own,
    // one gram large.
    MeasureUnit unit;
    // With "g" displayed, a typed "KG" fails the exact test above, is recognised as the table's
    // "kg" and becomes the displayed unit. Had "kg" been displayed already, the same input would
    // end in the message that nothing changed.
    if (recognisedUnit(symbol, &unit)) {
        if (unit == displayed) {
            *globalValue(QStringLiteral("Message")) = noChanges;
            return;
        }
        if (!unit.isValid())
            return;
    } else {
        // No table unit has this abbreviation in any letter case, so this is
        // its stand-alone record.
        unit = units->unit(symbol);
    }

    applying = true;
    // Set before the write and the caption update, as both take the unit from this shared object.
    units->setDisplayedUnit(unit);
    if (IKVDatabase *store = kvDatabase())
        store->writeMeasureUnits(units);
    checkCmdTitle();
    applying = false;
    globalCommand(QStringLiteral("QuickStart"))->execute();
}

// The one place where FinishWeight is switched. Several rules call it in turn during one event,
// and the last call decides.
void CurrencyPresenter::setFinishWeightEnabled(bool enabled)
{
    command(QStringLiteral("FinishWeight"))->setEnabled(enabled);
}
