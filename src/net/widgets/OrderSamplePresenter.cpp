/*
 * Fills the sample-order page from one formula column of the grid and posts the page as an order.
 * The grid's announcement stores the model and, after a delay, wires the order commands and the
 * service's answer. A triggered command runs fillForm(), which chooses a column, prices its
 * materials and writes the page's named values. onOrder() reads those names back into a
 * SampleOrder and hands it to the service, whose reply arrives in orderSent(). The value names
 * used in the two methods therefore have to stay the same.
 */
#include "OrderSamplePresenter.h"

#include "AddressedObject.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Conversions.h"
#include "Currency.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "HttpService.h"
#include "IRMService.h"
#include "Logger.h"
#include "Messages.h"
#include "SampleOrder.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TextMarkers.h"
#include "ValueRepository.h"
#include "WithHttpService.h"

#include <QDate>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <atomic>

BRELVIK_REGISTER_CLASS(Presenter, OrderSamplePresenter)

namespace {

// Shared by all presenters and read at each grid announcement, so a change affects only wirings
// not yet scheduled.
std::atomic<int> delayMsec { 4000 };

const char DefaultOrderContactEmail[] = "samples@brelvik.example";

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

QString globalText(const char *name)
{
    return globalValue(QLatin1String(name))->toString();
}

// Fixed notation with two decimals; nothing for an exact 0.
QString money(double amount)
{
    return amount == 0 ? QString() : QString::number(amount, 'f', 2);
}

QString rule()
{
    return QString(42, QLatin1Char('='));
}

// Formula columns count from 1; 0 stands for no column.
bool isFormulaColumn(int c)
{
    return c >= 1 && c <= FormulaGridModel::FormulaColumns;
}

} // namespace

OrderSamplePresenter::OrderSamplePresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("OrderSamplePresenter"));
}

void OrderSamplePresenter::init() { }

int OrderSamplePresenter::wiringDelay()
{
    return delayMsec;
}

void OrderSamplePresenter::setWiringDelay(int msec)
{
    delayMsec = msec;
}

bool OrderSamplePresenter::isEmailAddress(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

void OrderSamplePresenter::onInitialized() { }

void OrderSamplePresenter::onFormulaGrid(Value val)
{
    m_grid = addressedObject<FormulaGridModel>(val);
    // The model is usable at once and only the wiring waits. With this object as the timer's
    // context, the call is dropped if the presenter is destroyed first.
    QTimer::singleShot(wiringDelay(), this, &OrderSamplePresenter::con);
}

void OrderSamplePresenter::con()
{
    // Every announcement of the grid comes here; each Command and the answer
    // are still wired once, so one trigger fills the page once and one answer
    // shows one message.
    CommandRepository *commands = Singleton<CommandRepository>::instance();
    for (int n = 1; n <= FormulaGridModel::FormulaColumns; ++n) {
        Command *command = (*commands)[QStringLiteral("OrderSample%1").arg(n)];
        // Qt::UniqueConnection recognises a repeat only for member functions. A lambda as the slot
        // would not be matched, and each grid announcement would add another call.
        connect(command, &Command::triggered, this, &OrderSamplePresenter::fillForm,
                Qt::UniqueConnection);
    }
    withHttpService(this, [this](HttpService *service) {
        connect(service, &HttpService::orderResult, this, &OrderSamplePresenter::orderSent,
                Qt::UniqueConnection);
    });
}

FormulaGridModel *OrderSamplePresenter::grid() const
{
    return m_grid;
}

void OrderSamplePresenter::askToChooseFormula()
{
    showInfo(tr("A sample of an order page will now be shown"),
             tr("To order a sample online please select the formula first") + QLatin1Char('\n')
                 + tr("1) by clicking on the quantities in Formula Column, or") + QLatin1Char('\n')
                 + tr("2) Selecting it under the menu <Formula>") + QLatin1Char('\n')
                 + tr("<Order a Sample of a Formula Online>"));
}

void OrderSamplePresenter::fillForm()
{
    // Called without a signal there is no sender, so the name is empty. A result of 0 from the
    // name falls back to the current column.
    int column = columnFromName(sender() ? sender()->objectName() : QString());
    if (column == 0)
        column = int(*globalValue(QStringLiteral("CurrentFColumn")));

    FormulaGridModel *model = grid();
    if (!model) {
        askToChooseFormula();
        return;
    }
    const QString ws = nextWorksheetNumber();
    IRMService *materials = rmService();
    const bool referencePrices = materials && materials->hasReferencePrices();

    // A column number outside the formula range counts as 0 and is not passed to the model, so it
    // is handled like a column without a formula.
    auto total = [model](int c) { return isFormulaColumn(c) ? model->total(c) : 0.0; };
    auto pricePerUnit = [model](int c) { return isFormulaColumn(c) ? model->pricePerUnit(c) : 0.0; };
    // A column without a total gives way to the first one with a price. The form !(x > 0) also
    // catches NaN, which x <= 0 would let through.
    if (!(total(column) > 0)) {
        for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c) {
            if (pricePerUnit(c) > 0) {
                column = c;
                break;
            }
        }
    }
    // The replacement was found by its price alone, so its total still has to be tested. If no
    // column had a price, the first choice is unchanged and fails here.
    if (!(pricePerUnit(column) > 0) || !(total(column) > 0)) {
        askToChooseFormula();
        return;
    }

    const int gridColumn = column + FormulaGridModel::FormulaColumnOffset;
    int count = 0;
    double quantities = 0;
    double cost = 0;
    QString lines;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Text that is not a number converts to 0, so such cells are skipped together with blank,
        // zero and negative ones.
        const double q = model->index(row, gridColumn).data().toString().toDouble();
        if (!(q > 0))
            continue;
        ++count;
        quantities += q;
        const RawMaterial m = model->material(row);
        // A row without a valid material still counts in the quantity and the listing, but adds no
        // cost and shows an empty stock code.
        if (m.isValid()) {
            const double listPrice = m.KVPrice;
            const double ownPrice = m.ArtPrice;
            // A positive KVPrice comes first. Otherwise ArtPrice is scaled by whether there are
            // reference prices: with ArtPrice 40 and q = 2, the row adds 40 / 200 × 2 = 0.4 with
            // them and 5 × 40 × 2 = 400 without.
            if (listPrice > 0)
                cost += listPrice * q;
            else if (referencePrices)
                cost += ownPrice / 200 * q;
            else
                cost += 5 * ownPrice * q;
        }
        // Lines are numbered by the rows used, not by grid row, so skipped rows leave no gaps. The
        // three texts go into one arg() call, so a percent sign in a name is not taken for a
        // placeholder.
        lines += QStringLiteral("%1; %2; %3; %4.\n")
                     .arg(count)
                     .arg(QString::number(q, 'f', 3), m.isValid() ? m.stockCode() : QString(),
                          model->index(row, FormulaGridModel::NameColumn).data().toString());
    }
    // The grid's total may disagree with its cells; without a quantity there is no price.
    if (!(quantities > 0)) {
        askToChooseFormula();
        return;
    }

    // With cost 300, quantities 100 and 12 materials, perUnit is 10 × 300 / 100 = 30, samplePrice
    // is 30 + 1.2 = 31.2 and basePrice is 9 + 3 = 12. A sample price below 10 is raised to 10.
    const double perUnit = 10 * cost / quantities;
    const double samplePrice = std::max(10.0, perUnit + 0.1 * count);
    const double basePrice = 0.3 * perUnit + 3;

    const QString code = model->formulaCode(column);
    const QString name = model->formulaName(column);
    const QString user = globalText("User");
    const QString sign = Singleton<Currency>::instance()->storedSign();
    const QString lf = QStringLiteral("\n");

    QString text = name + QStringLiteral(", ") + tr("Formula by ") + user + lf;
    text += tr("Code:") + code + QStringLiteral(", ") + tr("W/S:") + ws + QStringLiteral(", ") + tr("RM:")
        + QStringLiteral("%1/%2").arg(count).arg(quantities, 0, 'g', 6) + lf;
    text += sign + money(samplePrice) + tr(" /7g. sample (1/4 oz.) and ") + sign + money(basePrice)
        + tr(" /application base sample.") + lf;
    text += tr("* Please note: Prices are a guide only (usually between $10-$20/7grams but they may not "
               "show correctly due to the currency used. Prices will be confirmed for your approval "
               "before payment is requested *");
    text += lf + rule() + lf;
    text += lines;
    text += rule() + lf;
    text += tr("Total:  %1\n").arg(money(quantities));
    text += rule() + lf;
    // This text becomes the order's formula field, so the memo goes through cutPrivateNotes()
    // before it is added.
    text += tr("Memo: ") + cutPrivateNotes(model->formulaMemo(column)) + lf;
    text += tr("Stock:") + code + tr(", W/S:") + ws + tr(", Date:")
        + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

    // The page is written only from here on; each early return above leaves the values from an
    // earlier fill in place.
    value(QStringLiteral("Formula"))->setVarValue(Value(text.trimmed()));
    value(QStringLiteral("Name"))->setVarValue(Value(globalText("ShippingName")));
    value(QStringLiteral("Email"))->setVarValue(Value(globalText("ShippingEmail")));
    value(QStringLiteral("AddressPhone"))
        ->setVarValue(Value(globalText("ShippingAddress") + QStringLiteral("\nTel: ")
                            + globalText("ShippingPhone") + QStringLiteral("\nFax: ")
                            + globalText("ShippingFax")));
    value(QStringLiteral("ProjectName"))
        ->setVarValue(Value(user + QStringLiteral(" - ") + name + QStringLiteral(" - ") + code
                            + QStringLiteral(" - ") + ws));
    value(QStringLiteral("Objectives"))
        ->setVarValue(Value(QStringLiteral("Your Objective - tell us what you want to achieve "
                                           "(e.g fresh, rich, oceanic, cheaper etc.):")));
}

void OrderSamplePresenter::onOrder()
{
    const QString email = value(QStringLiteral("Email"))->toString();
    // A refused address ends the order before anything is sent, and the page keeps its values for
    // correction.
    if (!isEmailAddress(email)) {
        showError(tr("Invalid Email Address"),
                  tr("Email address '%1' is incorrect. Please type your real correct address.").arg(email));
        return;
    }
    auto text = [this](const char *name) { return value(QLatin1String(name))->toString(); };
    auto flag = [this](const char *name) { return bool(*value(QLatin1String(name))); };
    // The arguments are matched by position, so the flags have to follow the constructor's order.
    const SampleOrder order(text("Name"), email, text("AddressPhone"), text("ProjectName"), text("Formula"),
                            int(*value(QStringLiteral("Quantity"))), flag("Modification"),
                            text("Objectives"), flag("TestCologne"), flag("TestPerfume"),
                            flag("TestCream"), flag("TestLotion"), flag("TestShower"),
                            flag("TestShampoo"), flag("TestConditioner"), flag("TestSoapBar"),
                            flag("TestSodiumSoap"), flag("TestOther"), text("OtherInfo"));
    // The lambda holds its own copy of the order, because the service may not exist yet and the
    // call can then come after this method has returned.
    withHttpService(this, [order](HttpService *service) { service->sendOrder(order); });
}

void OrderSamplePresenter::orderSent(const QString &reply)
{
    // Success is known only by this phrase in the reply, in any letter case. Every other reply, an
    // empty one included, is shown as an error.
    if (reply.contains(QLatin1String("You should shortly"), Qt::CaseInsensitive)) {
        Singleton<CommandRepository>::instance()->operator[](QStringLiteral("FlavourPerf"))->execute();
        Singleton<CommandRepository>::instance()->operator[](QStringLiteral("QuickStart"))->execute();
        // The OrderContactEmail setting replaces the built-in address when it is present.
        const QString contact = Singleton<BrelvikConfig>::instance()
                                    ->settings()
                                    ->value(QStringLiteral("OrderContactEmail"),
                                            QString::fromLatin1(DefaultOrderContactEmail))
                                    .toString();
        showInfo(tr("Order successfull"),
                 tr("Thank you for your sample order from The Brelvik. You should shortly receive an "
                    "email with full details of your order. It will take 1-2 working days to confirm "
                    "payment and shipping info. If any details are incorrect please contact us at ")
                     + contact + QLatin1Char(' '));
        return;
    }
    // The reply is logged as well as shown, so its text remains after the message is closed.
    Logger() << reply;
    showError(QStringLiteral("Error occured"), QStringLiteral("Check correctness of the form filling\n") + reply);
}
