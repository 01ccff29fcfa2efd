/*
 * Runs the stock window for one material at a time: selecting a material loads its record and
 * movements into two grids, and edits and bookings are written back at once. currentMaterial names
 * the material being worked on, while the grid models hold whatever loadStockInfo read last; the
 * two must agree whenever the current material is saved. Bookings, dilution prices, the summary
 * and the deduction of formulas use the same grids as working storage, so the material to be shown
 * is loaded again afterwards. init() has to run first, since it looks up the models and connects
 * their signals.
 */
#include "StockPresenter.h"

#include "AtomicFile.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "Conversions.h"
#include "Currency.h"
#include "Factory.h"
#include "FileContent.h"
#include "FileUtils.h"
#include "IKVDatabase.h"
#include "IRMService.h"
#include "Logger.h"
#include "MaterialDebug.h"
#include "MeasureUnits.h"
#include "Messages.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockDataModel.h"
#include "StockFormulasModel.h"
#include "StockInOutModel.h"
#include "StockInfo.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTimer>
#include <QtDebug>

#include <cmath>

BRELVIK_REGISTER_CLASS(Presenter, StockPresenter)

namespace {

// The materials list answers a material's Id under this role.
constexpr int MaterialIdRole = 457;
// A journal of one month stays far below this; a larger file is not appended to.
constexpr qint64 MaxJournalSize = 64 * 1024 * 1024;

// Global values live by name in one repository. A name such as Status exists both here and under
// the presenter's own value(), and the two are set separately.
Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Currency *currency()
{
    return Singleton<Currency>::instance();
}

MeasureUnits *measureUnits()
{
    return Singleton<MeasureUnits>::instance();
}

// A value that holds no index gives an invalid one, which both selection handlers treat as nothing
// selected.
QModelIndex indexOf(const Value &value)
{
    const QVariant variant = value.variant();
    if (variant.canConvert<QModelIndex>())
        return variant.value<QModelIndex>();
    return QModelIndex();
}

// The unit the journal's price is given in: its price column holds the price
// of 1000 stored units, the price of a kilogram for a store in grams. Named
// by the table's unit of the same kind that is 1000 stored units, else as
// "1000" and the stored unit.
QString journalPriceUnit(const MeasureUnits &units, const MeasureUnit &stored)
{
    if (stored.isValid()) {
        // The ratio is compared with the relative tolerance of qFuzzyCompare, since a computed
        // double may miss 1000 by a rounding error.
        for (const MeasureUnit &other : units.otherUnits(stored)) {
            if (other.type() == stored.type() && qFuzzyCompare(stored.ratioTo(other), 1000.0))
                return other.abbreviation();
        }
    }
    return QStringLiteral("1000 ") + stored.abbreviation();
}

// An amount of the journal: two decimals, nothing for 0.
QString journalAmount(double value)
{
    // The test is for exactly 0: an amount of 0.004 is not left out but prints as 0.00, and a
    // negative balance prints with its sign.
    return value == 0.0 ? QString() : QString::number(value, 'f', 2);
}

// The decimal number right before the last '%' of a name ("X 10% in DPG",
// "X 2.5 % in DPG", "X 12,5% in DPG"): its text and its value; false when the
// name has none.
bool percentOfName(const QString &name, QString *matched, double *percent,
                   qsizetype *start = nullptr)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*%"));
    QRegularExpressionMatch last;
    // The loop keeps the last match, so "A 50% B 12,5 % in DPG" gives the text "12,5 %", with its
    // blank and sign, and the value 12.5.
    QRegularExpressionMatchIterator it = pattern.globalMatch(name);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return false;
    QString number = last.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *percent = number.toDouble(&ok);
    // matched and start describe the same stretch of the name, so a caller can replace it in
    // place, as isDilutionOf does. Both are optional.
    if (matched)
        *matched = last.captured(0);
    if (start)
        *start = last.capturedStart();
    return ok;
}

// The guid decides when both sides have one; if either is 0, the Ids are compared instead.
bool sameMaterial(const RawMaterial &a, const RawMaterial &b)
{
    if (a.guid != 0u && b.guid != 0u)
        return a.guid == b.guid;
    return qint64(a.Id) == qint64(b.Id);
}

// True when the dilution's name names `solute` as the dissolved material.
// The store reads only a percentage written right before its '%' with a
// decimal point, so the name is handed to it in that form.
bool isDilutionOf(IRMService *store, const RawMaterial &dilution, const RawMaterial &solute)
{
    QString name = dilution.Name;
    QString matched;
    double percent = 0.0;
    qsizetype start = 0;
    if (!percentOfName(name, &matched, &percent, &start))
        return false;
    // A name such as "X 12,5 % in DPG" becomes "X 12.5% in DPG": start and the length of matched
    // span the old number, its blank and the sign.
    name.replace(start, matched.size(), QString::number(percent, 'g', 12) + QLatin1Char('%'));
    // The probe is given nothing but the rewritten name, so the other fields of the dilution play
    // no part in the parse.
    RawMaterial probe;
    probe.Name = name;
    const DilutionParts parts = store->parseDilution(probe);
    return parts.solute.isValid() && sameMaterial(parts.solute, solute);
}

} // namespace

StockPresenter::StockPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("StockPresenter"));
}

StockPresenter *StockPresenter::create(QObject *parent)
{
    return new StockPresenter(parent);
}

// Looks up the models by name and connects them. A missing one is only logged, so the methods
// below have to allow for null pointers. The connections are unique, so a second init() does not
// make one edit save twice.
void StockPresenter::init()
{
    // The window starts with nothing selected: In, Out, Confirm and Remove stay disabled until a
    // selection enables them.
    onSelectedMaterial(QModelIndex());
    onSelectedFormula(Value(QModelIndex()));
    connect(measureUnits(), &MeasureUnits::usedUnitsChanged, this,
            &StockPresenter::onWeightUnitsChanged, Qt::UniqueConnection);

    stockData = qobject_cast<StockDataModel *>(model(QStringLiteral("StockData")));
    storedUnitAbbreviation = measureUnits()->storedUnit().abbreviation();
    if (stockData) {
        // Every edit of the grid is stored at once, as those of the journal
        // are: deducting, removing and quitting reload or leave the material
        // without looking at the grid.
        connect(stockData, &StockDataModel::modified, this, &StockPresenter::onGridModified,
                Qt::UniqueConnection);
        // Called directly to give the grid its unit names now, since the signal reports only later
        // changes.
        onWeightUnitsChanged();
    } else
        Logger() << "StockPresenter error: no model for stock data grid!";

    movements = qobject_cast<StockInOutModel *>(model(QStringLiteral("StockInOut")));
    movementsProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("StockInOutProxy")));
    if (movements && movementsProxy) {
        connect(movements, &StockInOutModel::modified, this, &StockPresenter::onGridModified,
                Qt::UniqueConnection);
        movementsProxy->setSortRole(Qt::UserRole);
    } else {
        Logger() << "StockPresenter error: no model for in/out grid!";
    }

    formulasModel = qobject_cast<StockFormulasModel *>(model(QStringLiteral("StockFormulas")));
    formulasProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("StockFormulasProxy")));
    if (formulasModel && formulasProxy) {
        formulasProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        formulasProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        formulasProxy->sort(0, Qt::AscendingOrder);
        // The text of Formula is used as a regular expression, so a dot typed in it matches any
        // character.
        connect(value(QStringLiteral("Formula")), qOverload<const QString &>(&Value::valueChanged),
                formulasProxy, qOverload<const QString &>(&QSortFilterProxyModel::setFilterRegExp),
                Qt::UniqueConnection);
    } else {
        Logger() << "StockPresenter error: no model for formulas list!";
    }

    Singleton<BrelvikConfig>::instance()->bind(value(QStringLiteral("StockSynonym")), false);
}

void StockPresenter::setStatus(const QString &text, bool alsoGlobal)
{
    *value(QStringLiteral("Status")) = text;
    if (alsoGlobal)
        *globalValue(QStringLiteral("Status")) = text;
}

// Puts the window into its state without a material. Resetting currentMaterial is what keeps
// onGridModified and the bookings from writing. The grids are not touched here; loadStockInfo and
// resetStock empty them before they get to this point.
void StockPresenter::dropMaterial()
{
    *value(QStringLiteral("Synonym")) = tr("Select a material from the list");
    *value(QStringLiteral("FreeStock")) = QString();
    command(QStringLiteral("In"))->setEnabled(false);
    command(QStringLiteral("Out"))->setEnabled(false);
    currentMaterial = RawMaterial();
}

// ---------------------------------------------------------------------------
// Selection, loading and storing

void StockPresenter::onSelectedMaterial(Value value)
{
    onSelectedMaterial(indexOf(value));
}

// Switches the window to the material of the index. An index without a model, an Id of 0, no store
// and an unknown Id all end in dropMaterial.
void StockPresenter::onSelectedMaterial(const QModelIndex &index)
{
    selectedMaterialIndex = index;
    const qint64 id = index.model() ? index.data(MaterialIdRole).toLongLong() : 0;
    IRMService *store = id != 0 ? rmService() : nullptr;
    RawMaterial material = store ? store->materialById(id) : RawMaterial();

    if (!material.isValid()) {
        dropMaterial();
        return;
    }

    // This has to come before currentMaterial changes: the grids still hold the former material's
    // data, which the load below would overwrite.
    if (currentMaterial.isValid()
        && ((stockData && stockData->isModified()) || (movements && movements->isModified())))
        saveStockInfo(currentMaterial);

    showMaterialValues(material, index.data(Qt::DisplayRole).toString());
    if (movements)
        *value(QStringLiteral("FreeStock")) = movements->lastBalance();
    // Set before the load, because loadStockInfo compares the material it failed to load with
    // currentMaterial to decide whether to drop the selection.
    currentMaterial = material;

    // The pending list first: the scheduled use counts the formulas as the
    // file holds them now, and a message of the load stays on show.
    filterFormulas(currentMaterial);
    loadStockInfo(currentMaterial);
}

void StockPresenter::showMaterialValues(const RawMaterial &material, const QString &text)
{
    *globalValue(QStringLiteral("StockMaterial")) = text;
    *value(QStringLiteral("DisplayedMaterial")) = text;
    *value(QStringLiteral("StockRef")) = material.stockCode();
    *value(QStringLiteral("SynonymHtml")) = synonymsHtml(material);

    // The price shown is ArtPrice times PriceFactor, converted to the displayed currency: an
    // ArtPrice of 0.05 and a factor of 2 give 0.1 before the conversion. MaterialPrice takes it as
    // text with four decimals, empty for 0, and StockPrice as a number.
    const double price
        = double(material.ArtPrice) * globalValue(QStringLiteral("PriceFactor"))->variant().toDouble();
    const double shown = currency()->toDisplayedPrice(price);
    *value(QStringLiteral("MaterialPrice")) = shown == 0.0 ? QString() : QString::number(shown, 'f', 4);
    *value(QStringLiteral("StockPrice")) = shown;

    command(QStringLiteral("In"))->setEnabled(true);
    command(QStringLiteral("Out"))->setEnabled(true);
}

// Runs when the units have already changed, so measureUnits() answers for the new unit while the
// grids still hold numbers in the old one. loadedStoredPerDisplayed, kept from the last load,
// tells what the old unit was worth.
void StockPresenter::onWeightUnitsChanged()
{
    // Edits not yet stored are in the unit shown when they were made: they are
    // stored as that many of that unit before the material is read again.
    const double storedPerDisplayed = measureUnits()->toStored(1.0);
    // Scaling is needed only for edits not yet stored that were made under another unit. The tests
    // on the new factor keep the division below from producing infinite or undefined amounts.
    if (currentMaterial.isValid() && stockData && movements
        && (stockData->isModified() || movements->isModified()) && storedPerDisplayed != 0.0
        && std::isfinite(storedPerDisplayed) && loadedStoredPerDisplayed != storedPerDisplayed) {
        // With grams stored, kilograms shown at the load give 1000 and grams shown now give 1, so
        // the ratio is 1000 and an edited 2 becomes 2000.
        const double ratio = loadedStoredPerDisplayed / storedPerDisplayed;
        // No setInfo() follows: the code relies on copies of a StockInfo sharing one block, so
        // that the setters change the grid's own record. Prices and the weighing adjustment are
        // left out, as they are not amounts in the displayed unit.
        StockInfo info = stockData->info();
        info.setActualStock(info.actualStock() * ratio);
        info.setScheduledForUse(info.scheduledForUse() * ratio);
        info.setOnOrder(info.onOrder() * ratio);
        info.setMinimumStockLevel(info.minimumStockLevel() * ratio);
        info.setMinimumStockUse(info.minimumStockUse() * ratio);
        const QList<StockInOut> list = movements->movements();
        // Each loop variable is a copy that shares its block with the model's movement, so the
        // setters reach the model although the list is const.
        for (StockInOut movement : list) {
            movement.setStockIn(movement.stockIn() * ratio);
            movement.setStockOut(movement.stockOut() * ratio);
            movement.setWaste(movement.waste() * ratio);
            movement.setBalance(movement.balance() * ratio);
        }
        saveStockInfo(currentMaterial);
    }
    // Selecting the same index again rereads the material and so brings its amounts in the new
    // unit. The save above has to come first, or the reread would replace the edits.
    onSelectedMaterial(QModelIndex(selectedMaterialIndex));
    const MeasureUnit displayed = measureUnits()->displayedUnit();
    if (displayed.isValid() && stockData)
        stockData->setUnits(measureUnits()->displayedAbbreviation(), measureUnits()->displayedName());
    // An invalid stored unit leaves the former abbreviation in place.
    const MeasureUnit stored = measureUnits()->storedUnit();
    if (stored.isValid())
        storedUnitAbbreviation = stored.abbreviation();
}

// Both grids report here, and an edit in either one writes the record together with the whole list
// of movements.
void StockPresenter::onGridModified()
{
    if (currentMaterial.isValid())
        saveStockInfo(currentMaterial);
}

// Fills both grids with a material's record and derives what is computed rather than read:
// scheduled use, accumulated use, minimum level and the price of a dilution. The material need not
// be the current one, so a caller that works on another has to load the current one again. It can
// also write: a raised minimum level goes to the database and a raised dilution price to the
// material store. Returns false when nothing could be loaded.
bool StockPresenter::loadStockInfo(const RawMaterial &material)
{
    if (!stockData || !movements)
        return false;
    // The colour is reset first, because a material that is no dilution, or whose price equals the
    // computed one, sets none below and would keep the colour of the material before it.
    value(QStringLiteral("MaterialPriceColor"))->setVarValue(*globalValue(QStringLiteral("TextColor")));

    StockInfo info;
    QList<StockInOut> list;
    IKVDatabase *database = material.isValid() ? kvDatabase() : nullptr;
    if (!database || !database->readStockInfo(material.Id, info, list, material.ArtPrice)) {
        setStatus(tr("Couldn't load info for current material"));
        stockData->clear();
        movements->setMovements({});
        // Only a failure of the current material drops the selection; a diluent that can't be
        // loaded leaves it alone. The parameter can be currentMaterial itself, which dropMaterial
        // empties, so it must not be read after this.
        if (currentMaterial.isValid() && sameMaterial(currentMaterial, material))
            dropMaterial();
        return false;
    }
    movements->setMovements(list);
    // Recorded with each load, so that onWeightUnitsChanged can tell in which unit the amounts in
    // the grids are.
    loadedStoredPerDisplayed = measureUnits()->toStored(1.0);

    double scheduled = 0.0;
    for (const StockFormula &formula : qAsConst(pendingFormulas)) {
        // The list can hold formulas already deducted or canceled, which need nothing more from
        // the stock.
        if (!formula.isDeducted() && !formula.isCanceled())
            scheduled += formula.amountOf(material);
    }
    // The weighing adjustment is a percentage added on top: 200 scheduled at 1 percent give 202.
    info.setScheduledForUse(scheduled + scheduled * info.weighingAdjustment() / 100.0);

    // A movement of the cut-off day itself is older than a year.
    const QDate cutOff = QDate::currentDate().addDays(-365);
    double all = 0.0;
    double lastYear = 0.0;
    for (const StockInOut &movement : qAsConst(list)) {
        // Waste counts as use. A movement without a valid date enters the total but not the last
        // year. The text built below is the total, a slash and the last year, for example
        // "1500/730".
        const double used = movement.stockOut() + movement.waste();
        all += used;
        if (movement.date().isValid() && movement.date() > cutOff)
            lastYear += used;
    }
    info.setAccumulatedUse(
        QStringLiteral("%1/%2").arg(QString::number(all, 'g', 6), QString::number(lastYear, 'g', 6)));

    // The use of the last year is projected onto the lead time: 730 in the year and 90 days give
    // 180. A stored level of 100 is then raised to 180 and written at once, while one of 1000
    // stays, since the level is never lowered here.
    const double minimum = roundHalfUp(lastYear / 365.0 * info.leadTime());
    if (minimum > info.minimumStockLevel()) {
        info.setMinimumStockLevel(minimum);
        database->writeStockInfo(material.Id, info, list, material.Name, material.stockCode());
    }

    IRMService *store = rmService();
    if (store) {
        const DilutionParts parts = store->parseDilution(material);
        info.setSoluteRecord(parts.solute.Name);
        info.setSolutePercent(parts.percent);
        info.setDilutentRecord(parts.diluent.Name);
        // Without a valid diluent the material is treated as no dilution, and its price and colour
        // stay as they are.
        if (parts.diluent.isValid()) {
            const double percent = parts.percent;
            // Prices a dilution by its parts: 10 percent of a solute at 50 and 90 percent of a
            // diluent at 5 give 5 + 4.5 = 9.5. An old price of 8 is raised to 9.5 and shown in
            // red; one of 12 is kept and shown in blue.
            const double computed = double(parts.solute.ArtPrice) * percent / 100.0
                + double(parts.diluent.ArtPrice) * (100.0 - percent) / 100.0;
            const double old = material.ArtPrice;
            if (computed > 0.0 && computed > old) {
                // The record is read again and only its price changed, because the parameter may
                // be an older copy whose other fields would overwrite newer ones.
                RawMaterial stored = store->materialById(material.Id);
                if (stored.isValid()) {
                    stored.ArtPrice = computed;
                    store->saveMaterial(stored, false);
                }
                info.setPriceForCalculations(computed);
                *value(QStringLiteral("MaterialPriceColor")) = QStringLiteral("red");
                setStatus(tr("Price updated, old value was %1").arg(QString::number(old)));
            } else if (old > computed) {
                *value(QStringLiteral("MaterialPriceColor")) = QStringLiteral("blue");
            }
        }
    }

    stockData->setInfo(info);

    // A material without movements has a balance of 0, so a positive minimum level shows it in
    // red.
    const double balance = movements->lastBalance();
    *value(QStringLiteral("FreeStock")) = balance;
    if (balance < info.minimumStockLevel())
        *value(QStringLiteral("FreeStockColor")) = QStringLiteral("red");
    else
        value(QStringLiteral("FreeStockColor"))->setVarValue(*globalValue(QStringLiteral("TextColor")));
    return true;
}

// The grids must hold the data of this material, because only the Id, the name and the stock code
// come from the parameter. A failed write and a missing database both end in the same status
// message.
void StockPresenter::saveStockInfo(const RawMaterial &material)
{
    if (!material.isValid() || !stockData || !movements)
        return;
    // With movements the actual stock is the last balance, 0 included;
    // without any it stays as stored.
    StockInfo info = stockData->info();
    if (movements->rowCount() > 0)
        info.setActualStock(movements->lastBalance());
    // Put back before the write, which takes the record from the grid model again.
    stockData->setInfo(info);

    IKVDatabase *database = kvDatabase();
    if (!database
        || !database->writeStockInfo(material.Id, stockData->info(), movements->movements(),
                                     material.Name, material.stockCode()))
        setStatus(tr("Info not saved:") + QLatin1Char(' ') + QString(material.Name));
}

QString StockPresenter::synonymsHtml(const RawMaterial &material)
{
    QString html = QStringLiteral("<html><head><body>");
    // The lists are separated by colons: "A::B" gives two items, as empty parts are skipped. An
    // empty list leaves out its heading as well.
    const QList<QPair<QString, QString>> lists {
        { QStringLiteral("<p><b>Synonyms:</b><ul>"), material.Synonyms },
        { QStringLiteral("<p><b>Suppliers:</b><ul>"), material.Suppliers },
        { QStringLiteral("<p><b>Contains:</b><ul>"), material.Contains },
    };
    for (const auto &list : lists) {
        if (list.second.isEmpty())
            continue;
        html += list.first;
        const QStringList parts = list.second.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &part : parts)
            html += QStringLiteral("<li>%1</li>").arg(part);
        html += QStringLiteral("</ul></p>");
    }
    const QString refer = material.Refer;
    if (!refer.trimmed().isEmpty())
        html += QStringLiteral("<p><b>References:</b><br>") + refer + QStringLiteral("</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

// ---------------------------------------------------------------------------
// Stock in and out

void StockPresenter::onIn()
{
    if (!currentMaterial.isValid()) {
        showError(QCoreApplication::applicationName(), tr("Choose a material first"));
        return;
    }
    *value(QStringLiteral("StockPrice")) = value(QStringLiteral("MaterialPrice"))->toString().toDouble();
    // The price field has just been set from the displayed material price, whose empty text for a
    // price of 0 converts back to 0.
    askQuantity(true);
}

void StockPresenter::onOut()
{
    if (!currentMaterial.isValid()) {
        showError(QCoreApplication::applicationName(), tr("Choose a material first"));
        return;
    }
    askQuantity(false);
}

// Setting the global flag to true only opens the request; onAddStockIn and onAddStockOut book when
// they are called with false. A material without a stock code gets one first, and setStockNumber
// then sets the flag in place of this method.
void StockPresenter::askQuantity(bool in)
{
    if (!currentMaterial.stockCode().isEmpty()) {
        *globalValue(in ? QStringLiteral("AddStockIn") : QStringLiteral("AddStockOut")) = true;
        return;
    }
    getText(tr("No Stock Number"), tr("Please enter up to a 6 digit stock code for this material"),
            QString(), [this, in](const QVariant &answer) {
                setStockNumber(in ? 1 : 0, int(qint64(currentMaterial.Id)), answer.toString());
            });
}

// Takes the answer as the stock code, or builds one if it is blank: a CLass2 of "A" and an Id of
// 42 give "#A00042". The flag is set only after the material was saved.
void StockPresenter::setStockNumber(int in, int id, const QString &text)
{
    IRMService *store = rmService();
    if (!store)
        return;
    // Read by Id, so the code is added to the record as the store holds it now. If there is none,
    // the method ends without requesting a booking.
    RawMaterial material = store->materialById(id);
    if (!material.isValid()) {
        Logger() << "StockPresenter: no material for the stock code, Id" << id;
        return;
    }
    if (!text.trimmed().isEmpty())
        material.StockRef6 = text;
    else
        material.StockRef6 = QStringLiteral("#%1%2").arg(QString(material.CLass2))
                                 .arg(id, 5, 10, QLatin1Char('0'));
    store->saveMaterial(material, true);
    *globalValue(in != 0 ? QStringLiteral("AddStockIn") : QStringLiteral("AddStockOut")) = true;
}

// Column 0 is the date column. A journal sorted by another column is not brought back to date
// order.
void StockPresenter::resortMovements()
{
    if (movementsProxy && movementsProxy->sortColumn() == 0)
        movementsProxy->sort(0, movementsProxy->sortOrder());
}

// Books a delivery when called with false; true is only the opening of the request. The order of
// the steps matters: the booking is saved before updateDilutionPrices loads other materials into
// the same grids, and the load at the end brings this material back.
void StockPresenter::onAddStockIn(bool add)
{
    if (add || !currentMaterial.isValid() || !stockData || !movements)
        return;
    const QString reference = value(QStringLiteral("StockReference"))->toString();
    const double quantity = value(QStringLiteral("StockQuantity"))->variant().toDouble();
    // The price field is in the displayed currency, while the movement and the record keep the
    // stored one.
    const double price
        = currency()->toStoredPrice(value(QStringLiteral("StockPrice"))->variant().toDouble());
    const QDateTime now = QDateTime::currentDateTime();

    // The balance passed here is provisional, as addMovement recomputes the balances.
    StockInOut movement(currentMaterial.Id, now, quantity, 0.0, price, 0.0,
                        movements->lastBalance() + quantity, reference);
    movements->addMovement(movement);
    *value(QStringLiteral("FreeStock")) = movements->lastBalance();

    StockInfo info = stockData->info();
    info.setActualStock(movements->lastBalance());
    // The average is weighted by amount: 100 in stock at 2 and 50 coming in at 5 give (200 + 250)
    // / 150 = 3. The absolute value keeps an overdrawn balance of -50 from cancelling out the 50
    // that come in.
    const double previous = std::fabs(movements->previousBalance());
    // Nothing to average over leaves the average as it was.
    if (previous + quantity != 0.0)
        info.setAveragePrice((info.averagePrice() * previous + price * quantity)
                             / (previous + quantity));
    info.setPriceLastPurchase(price);
    // Kept aside, because stockData holds other materials while the dilutions are being updated.
    const double newAverage = info.averagePrice();
    stockData->setInfo(info);
    saveStockInfo(currentMaterial);
    writeJournalLine(movement);
    resortMovements();

    updateDilutionPrices(newAverage);
    if (currentMaterial.isValid())
        loadStockInfo(currentMaterial);
}

// Carries a new average price over to the dilutions of the current material. Both grids are
// overwritten on the way, so the current material must have been saved before, and the caller has
// to load it again. A dilution that can't be resolved or loaded is skipped and the others go on.
void StockPresenter::updateDilutionPrices(double newAveragePrice)
{
    IRMService *store = rmService();
    if (!store)
        return;
    const QList<RawMaterial> dilutions = store->dilutionsOf(currentMaterial);
    for (const RawMaterial &dilution : dilutions) {
        double percent = 0.0;
        if (!percentOfName(dilution.Name, nullptr, &percent))
            continue;
        // "ROSE OXIDE 10% in DPG" holds the name ROSE but is no dilution of it.
        if (!isDilutionOf(store, dilution, currentMaterial))
            continue;
        const RawMaterial diluent = store->diluentOf(dilution);
        if (!diluent.isValid()) {
            qWarning() << "not found diluent of" << dilution;
            continue;
        }
        if (!loadStockInfo(diluent))
            continue;
        // Taken out now, because loading the dilution next replaces the record in stockData.
        const double diluentAverage = stockData->info().averagePrice();
        if (!loadStockInfo(dilution))
            continue;
        StockInfo info = stockData->info();
        // The mixture is the one of loadStockInfo, but with average prices: at 10 percent, a
        // diluent average of 5 and a new average of 50 give 4.5 + 5 = 9.5.
        const double price
            = (100.0 - percent) * diluentAverage / 100.0 + percent * newAveragePrice / 100.0;
        info.setAveragePrice(price);
        stockData->setInfo(info);
        saveStockInfo(dilution);
        qDebug() << "Price for " << dilution << " set to " << price;
    }
}

// Books a use of the current material when called with false. Unlike a delivery, it leaves the
// average price and the last purchase price alone and reprices no dilutions.
void StockPresenter::onAddStockOut(bool add)
{
    if (add || !currentMaterial.isValid() || !stockData || !movements)
        return;
    const StockInfo info = stockData->info();
    const double last = movements->lastBalance();
    const double quantity = value(QStringLiteral("StockQuantity"))->variant().toDouble();
    // Waste is a percentage of the quantity plus a fixed amount: 200 at 1 percent plus 0.1 give
    // 2.1. From a balance of 1000 the recomputed balance is then 797.9, not the provisional 800
    // passed to the movement below.
    const double waste = info.weighingAdjustment() * quantity / 100.0 + info.minimumStockUse();
    const QString reference = value(QStringLiteral("StockReference"))->toString();
    const double price
        = currency()->toStoredPrice(value(QStringLiteral("StockPrice"))->variant().toDouble());
    const QDateTime now = QDateTime::currentDateTime();

    StockInOut movement(currentMaterial.Id, now, 0.0, quantity, price, waste, last - quantity,
                        reference);
    movements->addMovement(movement);
    *value(QStringLiteral("FreeStock")) = movements->lastBalance();
    stockData->setActualStock(movements->lastBalance());
    // Saved before the reload below, which replaces the grids with what the database holds and
    // would lose this movement.
    saveStockInfo(currentMaterial);
    writeJournalLine(movement);
    resortMovements();
    loadStockInfo(currentMaterial);
}

// ---------------------------------------------------------------------------
// Journal and summary

QString StockPresenter::journalPath()
{
    // There is one journal file for each month: May 2031 gives STOK3105.csv. The C locale keeps
    // the name independent of the user's locale.
    return joinPath(globalValue(QStringLiteral("StockDocDir"))->toString(),
                    QStringLiteral("STOK%1.csv")
                        .arg(QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyMM"))));
}

QString StockPresenter::summaryPath()
{
    // There is one summary file for each day: 7 May 2031 gives SY070531.csv, so a second summary
    // on the same day goes to the same path.
    return joinPath(globalValue(QStringLiteral("StockDocDir"))->toString(),
                    QStringLiteral("SY%1.csv")
                        .arg(QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddMMyy"))));
}

// Adds one line to the journal of the month by reading the whole file, appending in memory and
// saving the result through AtomicFile. Problems are only logged and do not stop the booking that
// called it.
void StockPresenter::writeJournalLine(const StockInOut &movement)
{
    const QString folder = globalValue(QStringLiteral("StockDocDir"))->toString();
    if (!QDir().mkpath(folder)) {
        Logger() << "StockPresenter: couldn't create the stock documents folder" << folder;
        return;
    }
    const QString path = journalPath();
    const FileContent old = readFile(path, MaxJournalSize);
    QByteArray bytes;
    // Only a missing file is started anew, with a header. One that is too large or can't be read
    // is left alone, because the save below replaces the whole file and would leave nothing but
    // this line.
    if (old.ok()) {
        bytes = old.bytes;
    } else if (old.status == FileContent::Missing) {
        const MeasureUnit stored = measureUnits()->unit(storedUnitAbbreviation);
        const QString unit = stored.abbreviation();
        const QStringList header {
            tr("Date"),
            tr("Raw Material Name"),
            tr("Stock Reference"),
            tr("Stock In"),
            tr("Stock OUT"),
            tr("Reference"),
            tr("%1/%2").arg(globalValue(QStringLiteral("CurrencySign"))->toString(),
                            journalPriceUnit(*measureUnits(), stored)),
            tr("Balance %1").arg(unit),
            tr("id"),
        };
        bytes = header.join(QStringLiteral(", ")).toUtf8() + '\n';
    } else {
        Logger() << "StockPresenter: couldn't open the stock journal" << path << old.reason();
        return;
    }

    // Without a store or a known material the name and code stay empty, and the line is still
    // written with the movement's material Id.
    IRMService *store = rmService();
    const RawMaterial material = store ? store->materialById(movement.materialId()) : RawMaterial();
    // These are copies, because replace() changes a string in place. A comma left in one of them
    // would shift the fields after it.
    QString name = material.Name;
    QString code = material.stockCode();
    QString reference = movement.reference();
    // The price is kept per stored unit and written for 1000 of them, so 0.05 becomes 50.00.
    const QStringList line {
        QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yy")),
        name.replace(QLatin1Char(','), QLatin1Char('-')),
        code.replace(QLatin1Char(','), QLatin1Char('_')),
        journalAmount(movement.stockIn()),
        journalAmount(movement.stockOut()),
        reference.replace(QLatin1Char(','), QLatin1Char('_')),
        journalAmount(movement.price() * 1000.0),
        journalAmount(movement.balance()),
        QString::number(movement.materialId()),
    };
    bytes += line.join(QStringLiteral(", ")).toUtf8() + '\n';
    QString error;
    if (!AtomicFile::save(path, bytes, &error))
        Logger() << "StockPresenter: couldn't write the stock journal" << path << error;
}

void StockPresenter::onSummary()
{
    confirm(tr("Save Summary?"),
            tr("Produce a summary of the stock in file:") + QLatin1Char('\n') + summaryPath()
                + QLatin1Char('?'),
            [this] { saveSummary(); });
}

// Writes one line for each material that is not hidden and has a balance. The materials pass
// through the grids one by one, so edits are saved before the loop, and the current material is
// loaded again after it whether or not the file could be written.
void StockPresenter::saveSummary()
{
    const QString folder = globalValue(QStringLiteral("StockDocDir"))->toString();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    const QString path = summaryPath();
    *globalValue(QStringLiteral("Status")) = tr("Generating summary of stock in %1").arg(path);
    // Lets the status text appear before the long loop keeps the window from repainting.
    QCoreApplication::processEvents();

    // Opened before the loop, so that a path that can't be written ends the work before the first
    // material is loaded.
    AtomicFile file(path);
    if (!file.open()) {
        Logger() << "saveSummary error: couldn't open file" << path << "for writing ";
        return;
    }
    // What the user changed in the grids is kept before they show other materials.
    if (currentMaterial.isValid() && stockData && movements
        && (stockData->isModified() || movements->isModified()))
        saveStockInfo(currentMaterial);

    IRMService *store = rmService();
    const QList<RawMaterial> materials = store ? store->allMaterials() : QList<RawMaterial>();
    QByteArray bytes;
    for (const RawMaterial &material : materials) {
        if (material.Hidden)
            continue;
        // This is the full load with its side effects, so producing a summary can also raise
        // minimum levels and dilution prices.
        if (!loadStockInfo(material))
            continue;
        const double balance = movements->lastBalance();
        // Only a balance of exactly 0 is left out; a negative one gets its line.
        if (balance == 0.0)
            continue;
        const double price = currency()->toDisplayedPrice(material.ArtPrice);
        QString name = material.Name;
        const QStringList fields {
            name.replace(QLatin1Char(','), QLatin1Char('-')),
            tr("RM Balance ="),
            QString::number(balance, 'g', 6),
            tr(" RM Price/gramm ="),
            QString::number(price, 'g', 6),
            tr(" RM Value ="),
            QString::number(balance * price, 'g', 6),
        };
        bytes += fields.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    // commit() is reached only when the write has succeeded.
    const bool written = file.write(bytes) && file.commit();
    if (currentMaterial.isValid())
        loadStockInfo(currentMaterial);
    if (!written) {
        Logger() << "saveSummary error: couldn't open file" << path << "for writing "
                 << file.errorString();
        return;
    }
    const QString done = tr("Summary of stock generated");
    *globalValue(QStringLiteral("Status")) = done;
    *globalValue(QStringLiteral("StockSummaryMessage")) = done;
    *globalValue(QStringLiteral("StockSummaryFile")) = path;
}

// ---------------------------------------------------------------------------
// Reset

void StockPresenter::onResetStock()
{
    confirm(tr("Reset Stock"), tr("Do you really want to reset all your Stock Data?"),
            [this] { resetConfirmedOnce(); });
}

void StockPresenter::resetConfirmedOnce()
{
    const QString label = tr("This will reset all your stock for all materials to Zero.")
        + QLatin1Char('\n') + tr("Type words") + QStringLiteral(" \"I have been warned\" ")
        + tr("in uppercase.");
    getText(tr("Are you sure?"), label, QString(), [this](const QVariant &answer) {
        // The comparison is exact: lower case or one blank too many cancels the reset.
        if (answer.toString() == QLatin1String("I HAVE BEEN WARNED"))
            resetStock();
        else
            setStatus(tr("Stock reset cancelled."), true);
    });
}

void StockPresenter::resetStock()
{
    Logger() << "Stock reset operation. ";
    if (stockData)
        stockData->clear();
    if (movements)
        movements->setMovements({});
    setStatus(tr("Stock reset operation..."));
    QCoreApplication::processEvents();

    IKVDatabase *database = kvDatabase();
    // Without a database nothing is cleared, and the texts for the failure are used.
    const bool cleared = database && database->clearStock();
    if (cleared)
        Logger() << "All stock amounts has set to zero. All stock files (InOut*.kvs, STK*.kvs) "
                    "has deleted.";
    else
        Logger() << "Some error occured during stock reset operation. Not all data has removed";

    // Dropping the current material makes sure that a later edit in the grids does not write its
    // record back into the cleared stock.
    onSelectedMaterial(QModelIndex());
    setStatus(cleared ? tr("All stock amounts has set to zero.")
                      : tr("Stock reset failed: no backup could be made, nothing was deleted."),
              true);
}

// ---------------------------------------------------------------------------
// Pending formulas: listing and selection

void StockPresenter::filterFormulas(const RawMaterial &material)
{
    IKVDatabase *database = kvDatabase();
    // pendingFormulas keeps the full list even when the view is narrowed to one material, because
    // loadStockInfo sums the scheduled use over it.
    pendingFormulas = database ? database->readStockFormulas() : QList<StockFormula>();
    QList<StockFormula> shown = pendingFormulas;
    if (material.isValid()) {
        QList<StockFormula> found;
        for (const StockFormula &formula : qAsConst(pendingFormulas)) {
            if (formula.containsMaterial(material))
                found.append(formula);
        }
        // If no formula contains the material, the view shows the full list rather than an empty
        // one, and the status text is what tells the two cases apart.
        if (!found.isEmpty()) {
            setStatus(tr("%1 found in %2 formulas").arg(QString(material.Name)).arg(found.size()));
            shown = found;
        } else {
            setStatus(tr("%1 not found in pending formulas").arg(QString(material.Name)));
        }
    }
    if (formulasModel)
        formulasModel->setFormulas(shown);
}

// The folder passed in is not used: the call reads the formulas again and lists them without a
// filter.
void StockPresenter::onStockDir(const QString &)
{
    filterFormulas(RawMaterial());
}

void StockPresenter::onInitialized2()
{
    // Runs from the event loop after pendingListDelay. With the presenter as context object, the
    // call is dropped if the presenter is destroyed before then.
    QTimer::singleShot(pendingListDelay, this, [this] {
        onStockDir(globalValue(QStringLiteral("StockDir"))->toString());
    });
}

void StockPresenter::onSelectedFormula(Value value)
{
    const QModelIndex index = indexOf(value);
    if (formulasModel && index.isValid() && index.row() >= 0 && index.column() >= 0
        && index.model()) {
        // The number is kept instead of the row, because sorting and filtering move the rows. The
        // text for StockFormula is taken from column 0, whichever column was selected.
        selectedFormulaNumber = index.data(StockFormulasModel::NumberRole).toLongLong();
        *globalValue(QStringLiteral("StockFormula"))
            = index.model()->index(index.row(), 0, index.parent()).data(Qt::ToolTipRole).toString();
        command(QStringLiteral("Confirm"))->setEnabled(true);
        command(QStringLiteral("Remove"))->setEnabled(true);
        return;
    }
    // Nothing is selected from here on, and the number -1 makes pendingFormula refuse a late
    // confirmation. The parameter hides the method value(), hence the this-> below.
    command(QStringLiteral("Confirm"))->setEnabled(false);
    command(QStringLiteral("Remove"))->setEnabled(false);
    *this->value(QStringLiteral("Formula")) = QString();
    selectedFormulaNumber = -1;
}

void StockPresenter::onSortPending()
{
    if (!formulasProxy)
        return;
    // Sorts column 3 in the opposite of the proxy's present order, even if that order belonged to
    // another column. Right after init(), which sorts ascending, the first call therefore sorts
    // descending.
    formulasProxy->sort(3, formulasProxy->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------
// Pending formulas: deducting and removing

StockFormula StockPresenter::pendingFormula(qint64 number)
{
    // The formula is looked up again once the user has answered, since it may have been deducted
    // or canceled while the question was open. Callers take a negative number() to mean none; any
    // other result came out of formulasModel, so that pointer is set.
    const StockFormula formula
        = formulasModel && number >= 0 ? formulasModel->formulaByNumber(number) : StockFormula();
    if (formula.number() < 0 || formula.number() != number || formula.isDeducted()
        || formula.isCanceled()) {
        setStatus(tr("Formula %1 is no longer pending")
                      .arg(formula.number() >= 0 ? formula.name() : QString::number(number)));
        return StockFormula();
    }
    return formula;
}

void StockPresenter::onConfirm()
{
    confirm(tr("Deduct Stock?"), globalValue(QStringLiteral("StockFormula"))->toString(),
            [this] { deduct(); });
}

// Turns a pending formula into bookings: the known ingredients go out, the compounded batch comes
// in, and the formula is marked as deducted. It drives onAddStockOut and onAddStockIn the way the
// window does, by first setting currentMaterial, the grids and the values for reference, quantity
// and price.
void StockPresenter::deduct()
{
    const StockFormula formula = pendingFormula(selectedFormulaNumber);
    IKVDatabase *database = kvDatabase();
    IRMService *store = rmService();
    if (formula.number() < 0 || !database || !store) {
        onSelectedFormula(Value(QModelIndex()));
        return;
    }

    // This description becomes the reference of the movements booked below.
    const QString line = StockFormulasModel::lineText(formula);
    QString compoundedName = formula.name();
    // The part before the first dot names the compounded material; a name without a dot is used
    // whole.
    const int dot = compoundedName.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        compoundedName.truncate(dot);
    // The whole name first: "ROSE.12" is a batch of ROSE, not of ROSE OXIDE.
    RawMaterial compounded = store->materialByName(compoundedName, false);
    if (!compounded.isValid())
        compounded = store->materialByName(compoundedName, true);

    *value(QStringLiteral("StockReference")) = line;
    const RawMaterial shownBefore = currentMaterial;
    QStringList unknown;
    const QList<MaterialPair> ingredients = formula.materials();
    for (const MaterialPair &ingredient : ingredients) {
        const qint64 id = ingredient.material.Id;
        // An ingredient with the Id 0 or an unknown one is only noted for the status text, and the
        // loop goes on with the others.
        const RawMaterial material = id != 0 ? store->materialById(id) : RawMaterial();
        if (!material.isValid()) {
            unknown << (ingredient.material.Name.value().isEmpty()
                            ? QStringLiteral("#%1").arg(id)
                            : QString(ingredient.material.Name));
            continue;
        }
        // onAddStockOut books on currentMaterial and on top of the movements in the grid, so both
        // have to belong to this ingredient first. The price is set in the displayed currency,
        // because the booking converts it back to the stored one.
        currentMaterial = material;
        loadStockInfo(currentMaterial);
        *value(QStringLiteral("StockQuantity")) = ingredient.amount;
        *value(QStringLiteral("StockPrice")) = currency()->toDisplayedPrice(material.ArtPrice);
        onAddStockOut(false);
    }

    if (compounded.isValid()) {
        // The batch comes in with the formula's total at the material's ArtPrice. It passes
        // through onAddStockIn like a delivery, so it also moves the average price and those of
        // the batch's own dilutions.
        currentMaterial = compounded;
        loadStockInfo(currentMaterial);
        *value(QStringLiteral("StockPrice")) = currency()->toDisplayedPrice(compounded.ArtPrice);
        *value(QStringLiteral("StockQuantity")) = formula.total();
        onAddStockIn(false);
    }

    // Marked only after the bookings above have run.
    database->markStockFormulaDeducted(formula);
    formulasModel->refreshFormula(formula);
    // The batch stays on show and the window names it, so that what is
    // booked next goes where the window says. Without a batch the material
    // on show before comes back.
    currentMaterial = compounded.isValid() ? compounded : shownBefore;
    if (compounded.isValid())
        showMaterialValues(compounded, compounded.Name);
    if (currentMaterial.isValid())
        loadStockInfo(currentMaterial);
    // Disables Confirm and forgets the number, so that the same formula is not deducted a second
    // time.
    onSelectedFormula(Value(QModelIndex()));

    QStringList status { tr("Formula %1 deducted from stock").arg(formula.name()) };
    if (!compounded.isValid())
        status << tr("No material named %1: the compounded batch was not taken into stock")
                      .arg(compoundedName);
    if (!unknown.isEmpty())
        status << tr("Unknown materials skipped: %1").arg(unknown.join(QStringLiteral(", ")));
    // Set last, because the loads and bookings above can put messages of their own into the
    // status.
    setStatus(status.join(QStringLiteral(". ")));
}

void StockPresenter::onRemove()
{
    const QString text = globalValue(QStringLiteral("StockFormula"))->toString();
    // The first word of the description serves only for the title of the question; the formula
    // itself is found by its number.
    const int blank = text.indexOf(QLatin1Char(' '));
    const QString name = blank >= 0 ? text.left(blank) : text;
    getText(tr("Remove %1 from Pending File").arg(name),
            tr("Enter the reason for the removal") + QStringLiteral("\n\n")
                + tr("Then click OK to remove this formular without deducting from stock")
                + QStringLiteral("\n"),
            tr("Formula Not Made"), [this](const QVariant &answer) {
                removeFormula(selectedFormulaNumber, answer.toString());
            });
}

// Takes a formula off the pending list without booking a movement; the reason is handed to the
// database with the cancel mark. A formula that is no longer pending changes nothing but the
// selection and the status.
void StockPresenter::removeFormula(qint64 number, const QString &reason)
{
    const StockFormula formula = pendingFormula(number);
    IKVDatabase *database = kvDatabase();
    if (formula.number() < 0 || !database) {
        onSelectedFormula(Value(QModelIndex()));
        return;
    }
    database->markStockFormulaCanceled(formula, reason);
    formulasModel->refreshFormula(formula);
    onSelectedFormula(Value(QModelIndex()));
    // Loading again sums the scheduled use anew, and it comes before the status text, which a
    // message of the load would otherwise replace.
    if (currentMaterial.isValid())
        loadStockInfo(currentMaterial);
    setStatus(tr("Formula %1 removed from the pending list").arg(formula.name()));
}
