/*
 * Runs a wizard with five ways to modify the open formula: by note, application, tone, price or
 * accord. Each has a parameter page and a final page; the parameters live in Values, whose changes
 * re-evaluate the Next and Finish commands. pageChange moves between the pages, updateState writes
 * the summaries of the final pages, and the onFinish slots hand the parameters to the formula
 * grid, then reset them and return to the first page. The note branch also keeps its parsed
 * percentage in noteProportion, shared by the parameter slot, the summary and the finish.
 */
#include "AMWizardPresenter.h"

#include "Command.h"
#include "Currency.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "Logger.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QVariant>

#include <cmath>

BRELVIK_REGISTER_CLASS(Presenter, AMWizardPresenter)

namespace {

// Pages of the wizard's stack.
enum Page {
    // The numbers must match the order of the pages in the stack. Branch n has its parameter page
    // at 2n - 1 and its final page at 2n, so tone, branch 3, uses 5 and 6.
    StartPage = 0,
    NotePage = 1,
    NoteFinalPage = 2,
    ApplicationPage = 3,
    ApplicationFinalPage = 4,
    TonePage = 5,
    ToneFinalPage = 6,
    PricePage = 7,
    PriceFinalPage = 8,
    AccordPage = 9,
    AccordFinalPage = 10,
};

// The tone type that may add materials and so asks for a range of materials.
constexpr int DepthTone = 6;

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The grid at the address a Value carries; null for 0 or a text that is not
// a number (such as the name the Value holds until it is set).
FormulaGridModel *addressedGrid(const Value &value)
{
    bool ok = false;
    const qulonglong address = value.variant().toULongLong(&ok);
    return ok ? reinterpret_cast<FormulaGridModel *>(static_cast<quintptr>(address)) : nullptr;
}

bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

AMWizardPresenter::AMWizardPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("AMWizardPresenter"));
}

AMWizardPresenter::~AMWizardPresenter() = default;

void AMWizardPresenter::init()
{
    noteProportion = 0;
    updatingNote = false;

    // pageChange tells these commands apart by their object names, so a name added here needs a
    // branch there. The Finish commands are not in the list; the onFinish slots do their work.
    for (const char *name :
         { "AMW_1", "AMW_2", "AMW_3", "AMW_4", "AMW_5", "Back_1_1", "Next_1_1", "Back_1_2",
           "Back_2_1", "Next_2_1", "Back_2_2", "Back_3_1", "Next_3_1", "Back_3_2", "Back_4_1",
           "Next_4_1", "Back_4_2", "Back_5_1", "Next_5_1", "Back_5_2" })
        connect(command(QString::fromLatin1(name)), &Command::triggered, this,
                &AMWizardPresenter::pageChange);

    const auto connectChanges = [this](std::initializer_list<const char *> names,
                                       void (AMWizardPresenter::*slot)()) {
        for (const char *name : names)
            connect(value(QString::fromLatin1(name)), qOverload<const Value &>(&Value::valueChanged),
                    this, slot);
    };
    // A typed note alone (OdosetText) does not re-evaluate Next.
    connectChanges({ "OdosetIndex", "NoteProportionText", "IncDecIndex" },
                   &AMWizardPresenter::onNoteModifyParameters);
    connectChanges({ "ToneBalanceIndex", "ToneBalanceAmount", "DepthAnyMat", "DepthStockMat" },
                   &AMWizardPresenter::onToneBalanceParameters);
    connect(value(QStringLiteral("PriceIndex")), qOverload<int>(&Value::valueChanged), this,
            &AMWizardPresenter::onPriceParameters);
    connect(value(QStringLiteral("TargetPrice")), qOverload<double>(&Value::valueChanged), this,
            &AMWizardPresenter::onPriceParameters);
    connectChanges({ "PerfumeAppIndex", "FlavourAppIndex", "ProductPerfume", "ProductFlavour",
                     "ProductNone", "AppAnyMat", "AppStockMat" },
                   &AMWizardPresenter::onApplicationParameters);
    // A newly opened formula may be empty or replace an empty one, so the summaries and the Finish
    // commands are worked out again.
    connect(globalValue(QStringLiteral("FormulaOpened")),
            qOverload<const Value &>(&Value::valueChanged), this, &AMWizardPresenter::updateState);

    *value(QStringLiteral("PerfumeAppVisible")) = false;
    *value(QStringLiteral("FlavourAppVisible")) = false;

    // Both global Values may have been set before this presenter started listening, so their
    // present content is taken over once by hand.
    formulaGrid = addressedGrid(*globalValue(QStringLiteral("FormulaGrid")));
    onMaterialsList(*globalValue(QStringLiteral("MaterialsList")));
}

// Reads the first number in a free text: everything before the first digit, point, comma or minus
// is skipped, and the number ends at the first character that is not a digit, point or comma. "by
// -12.5 %" gives -12.5. A text without a number, a lone "-" or "1.2.3" gives 0, which callers take
// as "no proportion".
double AMWizardPresenter::readProportion(const QString &text)
{
    QString taken;
    for (const QChar c : text) {
        const bool numeral = isDecimalDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (taken.isEmpty()) {
            // A minus counts only as the first character taken, so "5-3" reads as 5.
            if (numeral || c == QLatin1Char('-'))
                taken += c;
        } else if (numeral) {
            taken += c;
        } else {
            break;
        }
    }
    // A comma could be a decimal or a thousands mark, so "1,5" is rejected as 0, not read as 1 or
    // 15.
    if (taken.contains(QLatin1Char(',')))
        return 0;
    bool ok = false;
    const double number = taken.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

double AMWizardPresenter::formulaTotal() const
{
    // Without a grid the formula counts as empty, which keeps Finish_3 disabled.
    return formulaGrid ? formulaGrid->total(1) : 0;
}

void AMWizardPresenter::showPage(int page)
{
    *value(QStringLiteral("PageIndex")) = page;
}

void AMWizardPresenter::showFirstPage()
{
    // An empty text reads as page 0 and is announced even when page 0 shows.
    *value(QStringLiteral("PageIndex")) = QString();
}

void AMWizardPresenter::setEnabled(const char *name, bool enabled)
{
    command(QString::fromLatin1(name))->setEnabled(enabled);
}

bool AMWizardPresenter::flag(const char *name)
{
    return bool(*value(QString::fromLatin1(name)));
}

int AMWizardPresenter::number(const char *name)
{
    return int(*value(QString::fromLatin1(name)));
}

QString AMWizardPresenter::text(const char *name)
{
    return value(QString::fromLatin1(name))->toString();
}

void AMWizardPresenter::onFormulaGrid(Value v)
{
    // The pointer is borrowed: the presenter does not own the grid and goes back to null when the
    // Value carries 0.
    formulaGrid = addressedGrid(v);
}

void AMWizardPresenter::onMaterialsList(Value)
{
    // The argument is not used; the note choices are rebuilt whole, and the clearing comes first
    // so that a second call does not double them.
    command(QStringLiteral("OdosetClear"))->execute();
    Value *add = value(QStringLiteral("OdosetAdd"));
    // One assignment per odour class, 26 in all. onFinish_1 takes the first character of the
    // chosen text as the class letter, so each description has to begin with it.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        *add = RawMaterial::classDescription(QString(QLatin1Char(letter)));
    *value(QStringLiteral("OdosetIndex")) = -1;
}

void AMWizardPresenter::onNoteModifyParameters()
{
    // updateState changes these same Values while it flips the sign; reading them halfway would
    // undo its work.
    if (updatingNote)
        return;
    noteProportion = readProportion(text("NoteProportionText"));
    setEnabled("Next_1_1", number("IncDecIndex") >= 0 && !text("OdosetText").isEmpty()
                               && noteProportion != 0);
}

void AMWizardPresenter::onToneBalanceParameters()
{
    const int tone = number("ToneBalanceIndex");
    // An amount of 0 would change nothing, so Next stays disabled until one is given.
    setEnabled("Next_3_1", tone >= 0 && number("ToneBalanceAmount") != 0);
    // Only the depth tone needs a choice of materials; the other tones can finish as soon as the
    // formula has a total above 0.
    setEnabled("Finish_3", formulaTotal() > 0
                               && (tone != DepthTone || flag("DepthAnyMat") || flag("DepthStockMat")));
}

void AMWizardPresenter::onPriceParameters()
{
    setEnabled("Next_4_1", double(*value(QStringLiteral("TargetPrice"))) > 0
                               && number("PriceIndex") >= 0);
}

void AMWizardPresenter::onApplicationParameters()
{
    // An application index counts only together with its own product flag: a chosen perfume
    // application does not enable Next while ProductFlavour is set and no flavour application is
    // chosen. ProductNone is enough alone.
    setEnabled("Next_2_1", (number("PerfumeAppIndex") >= 0 && flag("ProductPerfume"))
                               || (number("FlavourAppIndex") >= 0 && flag("ProductFlavour"))
                               || flag("ProductNone"));
    setEnabled("Finish_2", flag("AppAnyMat") || flag("AppStockMat"));
}

// Writes the summary of every branch, not just that of the page about to show, so it can run on
// any Next and whenever a formula is opened. It reads the Values as they are at that moment, so it
// has to run again after the parameters change.
void AMWizardPresenter::updateState()
{
    if (!formulaGrid) {
        Logger() << "Error: AMWizardPresenter::updateState() - no formula model";
        return;
    }

    // An empty formula blocks all five branches, each with the same message.
    if (formulaTotal() <= 0) {
        const QString noData = tr("No data to modify!");
        *value(QStringLiteral("NoteModificationText")) = noData;
        setEnabled("Finish_1", false);
        *value(QStringLiteral("Step2Info")) = noData;
        setEnabled("Finish_2", false);
        *value(QStringLiteral("Step3Info")) = noData;
        setEnabled("Finish_3", false);
        *value(QStringLiteral("Step4Info")) = noData;
        setEnabled("Finish_4", false);
        *value(QStringLiteral("Step5Info")) = noData;
        setEnabled("Finish_5", false);
        return;
    }

    const QString note = text("OdosetText");
    if (noteProportion < 0) {
        // A negative proportion turns into the other direction.
        updatingNote = true;
        // With -5 and "increase" (index 1), the proportion becomes 5 and the index 0, so the
        // summary says to reduce by 5 %. Setting the index announces a change while the text still
        // holds "-5"; without updatingNote the slot would read that text and bring the negative
        // number back.
        noteProportion = std::fabs(noteProportion);
        *value(QStringLiteral("IncDecIndex")) = number("IncDecIndex") == 0 ? 1 : 0;
        value(QStringLiteral("NoteProportionText"))->setVarValue(Value(noteProportion));
        updatingNote = false;
    }
    *value(QStringLiteral("NoteModificationText"))
        = tr("%1 %2 notes by %3 %")
              .arg(number("IncDecIndex") != 0 ? tr("Increase") : tr("Reduce"), note,
                   QString::number(noteProportion, 'g', 6));
    setEnabled("Finish_1", true);

    *value(QStringLiteral("Step2Info"))
        = tr("To process your automatic modification for:\n %1 \nthen select the range of "
             "material to use and \nclick FINISH\n\n")
              .arg(flag("ProductPerfume") ? text("PerfumeAppText") : text("FlavourAppText"));

    *value(QStringLiteral("Step3Info"))
        = tr("To process your automatic modification\nof %1 to %2 % then\nclick FINISH")
              .arg(text("ToneBalanceText"), text("ToneBalanceAmount"));
    // The same rule as in onToneBalanceParameters; the total needs no test because an empty
    // formula has already returned above.
    setEnabled("Finish_3", number("ToneBalanceIndex") != DepthTone || flag("DepthAnyMat")
                               || flag("DepthStockMat"));

    *value(QStringLiteral("Step4Info"))
        = tr("To process your automatic modification\nof %1 to %2 then\nclick FINISH\n\n")
              .arg(text("PriceText"), text("TargetPrice"));
    setEnabled("Finish_4", true);

    const QString accordText
        = tr("To process your automatic creation of an %1 then\nclick FINISH");
    // With neither accord chosen the earlier text stays.
    if (flag("AccordLinear"))
        *value(QStringLiteral("Step5Info")) = accordText.arg(tr("Linear Accord"));
    else if (flag("AccordInverse"))
        *value(QStringLiteral("Step5Info")) = accordText.arg(tr("Inverse Accord"));
    setEnabled("Finish_5", true);
}

void AMWizardPresenter::pageChange()
{
    // The sender is known only during a signal's delivery, so a direct call does nothing.
    const QObject *source = sender();
    if (!source)
        return;
    const QString name = source->objectName();

    if (name == QLatin1String("AMW_1"))
        showPage(NotePage);
    else if (name == QLatin1String("AMW_2"))
        showPage(ApplicationPage);
    else if (name == QLatin1String("AMW_3"))
        showPage(TonePage);
    else if (name == QLatin1String("AMW_4"))
        showPage(PricePage);
    else if (name == QLatin1String("AMW_5"))
        showPage(AccordPage);
    else if (name == QLatin1String("Back_1_1") || name == QLatin1String("Back_2_1")
             || name == QLatin1String("Back_3_1") || name == QLatin1String("Back_4_1")
             || name == QLatin1String("Back_5_1"))
        showFirstPage();
    else if (name == QLatin1String("Next_1_1")) {
        updateState();
        showPage(NoteFinalPage);
    } else if (name == QLatin1String("Back_1_2"))
        showPage(NotePage);
    else if (name == QLatin1String("Next_2_1")) {
        // No product means nothing to modify: the branch ends without its final page, leaves the
        // formula alone and drops both application choices.
        if (flag("ProductNone")) {
            showFirstPage();
            *value(QStringLiteral("ProductNone")) = false;
            *value(QStringLiteral("FlavourAppIndex")) = -1;
            *value(QStringLiteral("PerfumeAppIndex")) = -1;
        } else {
            showPage(ApplicationFinalPage);
            updateState();
        }
    } else if (name == QLatin1String("Back_2_2"))
        showPage(ApplicationPage);
    else if (name == QLatin1String("Next_3_1")) {
        updateState();
        showPage(ToneFinalPage);
    } else if (name == QLatin1String("Back_3_2"))
        showPage(TonePage);
    else if (name == QLatin1String("Next_4_1")) {
        showPage(PriceFinalPage);
        updateState();
    } else if (name == QLatin1String("Back_4_2"))
        showPage(PricePage);
    else if (name == QLatin1String("Next_5_1")) {
        // As with ProductNone, choosing no accord skips the final page and returns to the start.
        if (flag("AccordNone")) {
            showFirstPage();
        } else {
            showPage(AccordFinalPage);
            updateState();
        }
    } else if (name == QLatin1String("Back_5_2"))
        showPage(AccordPage);
}

void AMWizardPresenter::onFinish_1()
{
    if (!formulaGrid)
        return;
    const QString shown = text("OdosetText");
    // A typed note goes as typed; a chosen item by its class letter.
    const QString note = number("OdosetIndex") < 0 ? shown : shown.left(1);
    // The grid takes one signed percentage: 10 with index 0 (reduce) becomes -10, with index 1 it
    // stays 10.
    const double percent = number("IncDecIndex") == 0 ? -noteProportion : noteProportion;
    // An empty note would be found in every material's text and change the
    // whole formula.
    if (!note.isEmpty())
        formulaGrid->modifySpecificNote(note, percent);
    showFirstPage();
    *value(QStringLiteral("OdosetIndex")) = -1;
}

void AMWizardPresenter::onFinish_2()
{
    if (!formulaGrid)
        return;
    // The index is passed to the grid before the resets below set it to -1. ProductPerfume wins if
    // both flags are set, and with neither the formula is left alone.
    if (flag("ProductPerfume"))
        formulaGrid->modifyForApplication(true, number("PerfumeAppIndex"));
    else if (flag("ProductFlavour"))
        formulaGrid->modifyForApplication(false, number("FlavourAppIndex"));
    *value(QStringLiteral("PerfumeAppIndex")) = -1;
    *value(QStringLiteral("FlavourAppIndex")) = -1;
    *value(QStringLiteral("ProductNone")) = true;
    showFirstPage();
}

void AMWizardPresenter::onFinish_3()
{
    if (!formulaGrid)
        return;
    const int tone = number("ToneBalanceIndex");
    // Without a chosen tone the slot returns early, so the page and the amount stay as they are.
    if (tone < 0)
        return;
    // The tone and the amount have to reach the grid before they are reset below.
    formulaGrid->modifyTone(tone, number("ToneBalanceAmount"));
    *value(QStringLiteral("ToneBalanceAmount")) = QString();
    *value(QStringLiteral("ToneBalanceIndex")) = -1;
    showFirstPage();
}

void AMWizardPresenter::onFinish_4()
{
    if (!formulaGrid)
        return;
    const double target = double(*value(QStringLiteral("TargetPrice")));
    // The user types the target in the display currency while adjustPrice receives the stored one,
    // so it is converted first. The reset to 0 below makes onPriceParameters disable Next_4_1
    // until a new target is entered.
    formulaGrid->adjustPrice(Singleton<Currency>::instance()->toStoredCurrency(target));
    *value(QStringLiteral("TargetPrice")) = 0.0;
    showFirstPage();
}

void AMWizardPresenter::onFinish_5()
{
    if (!formulaGrid)
        return;
    // The argument picks the kind of accord, true for linear and false for inverse. With neither
    // flag set the formula is not touched, but the wizard still returns to its first page.
    if (flag("AccordLinear"))
        formulaGrid->makeAccord(true);
    else if (flag("AccordInverse"))
        formulaGrid->makeAccord(false);
    showFirstPage();
    *value(QStringLiteral("AccordNone")) = true;
}
