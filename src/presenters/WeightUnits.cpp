/*
 * Builds the weight-unit page and keeps its unit check boxes consistent with each other. UpdateMU
 * runs onInitialized2(), which discards the old boxes and fills four groups and their lists from
 * the shared MeasureUnits table. A box that becomes checked reaches onRbChecked(), which tells a
 * stored-unit choice from a displayed-unit one by the box's group and has the rivals cleared. The
 * choosers change boxes themselves, so these signals nest; they die out because onRbChecked()
 * ignores an unchecking.
 */
#include "WeightUnits.h"

#include "ButtonProxy.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "MeasureUnit.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "ui_WeightUnits.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLayout>

namespace {

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// Decides between the volume and the weight groups. The abbreviations are compared
// case-sensitively and count whatever the type says; a unit that meets no test is treated as
// weight.
bool isVolumeUnit(const MeasureUnit &unit)
{
    const QString a = unit.abbreviation();
    return a == QLatin1String("l") || a == QLatin1String("ml") || a == QLatin1String("cc")
        || unit.type() == QLatin1String("volume");
}

// A box already in the wanted state emits no toggled signal, so repeated calls cause no further
// work. The box given as except keeps its state; with null none is spared.
void setAllChecked(const QList<QCheckBox *> &boxes, bool checked, const QObject *except = nullptr)
{
    for (QCheckBox *box : boxes) {
        if (box != except)
            box->setChecked(checked);
    }
}

} // namespace

BRELVIK_REGISTER_CLASS(QWidget, WeightUnits)

WeightUnits::WeightUnits(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_WeightUnits)
{
    // setupUi() also connects the on_..._... slots by object name, so renaming a widget or its
    // slot breaks the connection without a compile error.
    ui->setupUi(this);

    // Back acts on press and leaves the page without applying anything.
    connect(ui->btnBack, &QPushButton::pressed, globalCommand(QStringLiteral("QuickStart")),
            &Command::execute);
    connect(globalCommand(QStringLiteral("UpdateMU")), &Command::triggered, this,
            &WeightUnits::onInitialized2);

    ui->label_2->hide();
    ui->vlVolume->hide();
    ui->vlVolumeDisp->hide();
    ui->cbVolume->hide();
    ui->vlWeight->hide();
    ui->vlWeight->setEnabled(false);
    ui->vlWeightDisp->hide();
    ui->rbCustom->setChecked(true);
    ui->rbCustom->hide();
    ui->lblRate->hide();
    ui->sbRate->hide();
}

WeightUnits::~WeightUnits()
{
    // Only the generated holder is freed here; the widgets it points to are children of the page
    // and go with it.
    delete ui;
}

void WeightUnits::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void WeightUnits::on_leWeight_textChanged(const QString &text)
{
    // Blank text has no unit to name, so the tooltip falls back to the status tip; "kg" with the
    // volume box off gives "How many grams in 1 kg".
    if (text.trimmed().isEmpty()) {
        ui->sbRate->setToolTip(ui->sbRate->statusTip());
        return;
    }
    ui->sbRate->setToolTip(ui->cbVolume->isChecked()
                               ? tr("How many grams of water in 1 %1").arg(text)
                               : tr("How many grams in 1 %1").arg(text));
}

void WeightUnits::on_cbVolume_toggled(bool checked)
{
    ui->lblWeight->setText(checked ? tr("Volume &symbol:") : tr("Weight &symbol:"));
    // The tooltip wording depends on this box too, so it is rebuilt from the text already typed.
    on_leWeight_textChanged(ui->leWeight->text());
}

QCheckBox *WeightUnits::addUnitBox(const QString &text, const QString &commandName,
                                   const QString &abbreviation, QGroupBox *group)
{
    auto *box = new QCheckBox(text);
    allBoxes.append(box);
    new ButtonProxy(box, globalCommand(commandName));
    // The untranslated abbreviation serves as the key by which chooseStoredUnit() finds the
    // displayed box of the same unit, so it must not be a translated text.
    box->setObjectName(abbreviation);
    connect(box, &QCheckBox::toggled, this, &WeightUnits::onRbChecked);
    // Adding to the layout makes the group the box's parent, which onRbChecked() relies on to
    // classify it.
    group->layout()->addWidget(box);
    return box;
}

void WeightUnits::onInitialized2()
{
    const QList<QGroupBox *> groups { ui->vlVolume, ui->vlWeight, ui->vlVolumeDisp,
                                      ui->vlWeightDisp };
    // deleteLater() leaves the old boxes alive until control returns to the event loop, so they
    // are taken out of the layouts and lists at once.
    for (QCheckBox *box : qAsConst(allBoxes)) {
        for (QGroupBox *group : groups)
            group->layout()->removeWidget(box);
        box->deleteLater();
    }
    allBoxes.clear();
    storedWeightBoxes.clear();
    storedVolumeBoxes.clear();
    displayedWeightBoxes.clear();
    displayedVolumeBoxes.clear();

    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    const QString displayed = units->displayedUnit().abbreviation();
    const QList<MeasureUnit> table = units->units();

    // Stored-unit choices: the units other than the displayed unit's entry.
    for (const MeasureUnit &entry : table) {
        // Only the first entry with the displayed abbreviation is used; if the table has none, no
        // stored-unit boxes are built.
        if (entry.abbreviation() != displayed)
            continue;
        const QList<MeasureUnit> others = units->otherUnits(entry);
        for (int i = 0; i < others.size(); ++i) {
            const MeasureUnit &other = others.at(i);
            const QString text
                = tr("\t%1.\tto %2\t(%3)\t%4")
                      .arg(units->translate(displayed), units->translate(other.abbreviation()),
                           units->translatedName(other),
                           QString::number(entry.ratioTo(other), 'g', 6));
            const bool volume = isVolumeUnit(other);
            // The command number is the position among the other units, whereas the MUD numbers
            // further down are table positions, so MU2 and MUD2 can mean different units.
            QCheckBox *box = addUnitBox(text, QStringLiteral("MU%1").arg(i), other.abbreviation(),
                                        volume ? ui->vlVolume : ui->vlWeight);
            (volume ? storedVolumeBoxes : storedWeightBoxes).append(box);
        }
        break;
    }

    // Displayed-unit choices: every unit of the table.
    for (int i = 0; i < table.size(); ++i) {
        const MeasureUnit &unit = table.at(i);
        const QString text
            = tr("%1 (%2)").arg(units->translate(unit.abbreviation()), units->translatedName(unit));
        const bool volume = isVolumeUnit(unit);
        QCheckBox *box = addUnitBox(text, QStringLiteral("MUD%1").arg(i), unit.abbreviation(),
                                    volume ? ui->vlVolumeDisp : ui->vlWeightDisp);
        (volume ? displayedVolumeBoxes : displayedWeightBoxes).append(box);
    }

    // The title puts the stored unit first: stored "kg" shown as "g" gives "kg/g", and equal units
    // give just "g".
    const QString shown = units->displayedAbbreviation();
    const QString title = units->storedUnit() == units->displayedUnit()
        ? shown
        : units->storedAbbreviation() + QLatin1Char('/') + shown;
    globalCommand(QStringLiteral("SetWeightUnits"))->setText(tr("&Weight Units (%1)").arg(title));
    ui->leWeight->setText(shown);
}

void WeightUnits::onRbChecked(bool checked)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!checked || !box)
        return;
    const QObject *group = box->parent();
    if (group == ui->vlVolume || group == ui->vlWeight)
        chooseStoredUnit(box, group == ui->vlVolume);
    else if (group == ui->vlVolumeDisp || group == ui->vlWeightDisp)
        chooseDisplayedUnit(box, group == ui->vlVolumeDisp);
}

void WeightUnits::chooseStoredUnit(QCheckBox *box, bool volume)
{
    ui->vlVolumeDisp->setEnabled(volume);
    ui->vlWeightDisp->setEnabled(!volume);
    // The other kind is cleared completely, then the rivals of the same kind except the box just
    // checked. Checking the matching displayed box fires onRbChecked() again, and
    // chooseDisplayedUnit() clears the remaining displayed boxes.
    setAllChecked(volume ? storedWeightBoxes : storedVolumeBoxes, false);
    setAllChecked(volume ? displayedWeightBoxes : displayedVolumeBoxes, false);
    setAllChecked(volume ? storedVolumeBoxes : storedWeightBoxes, false, box);
    for (QCheckBox *shown : volume ? displayedVolumeBoxes : displayedWeightBoxes) {
        if (shown->objectName() == box->objectName())
            shown->setChecked(true);
    }
    ui->rbCustom->setChecked(false);
}

void WeightUnits::chooseDisplayedUnit(QCheckBox *box, bool volume)
{
    setAllChecked(volume ? displayedWeightBoxes : displayedVolumeBoxes, false);
    setAllChecked(volume ? displayedVolumeBoxes : displayedWeightBoxes, false, box);
}

void WeightUnits::on_rbCustom_toggled(bool checked)
{
    if (checked) {
        // Each box cleared here signals an unchecking, which onRbChecked() drops, so no unit is
        // chosen as a side effect.
        setAllChecked(allBoxes, false);
        ui->vlVolumeDisp->setEnabled(false);
        ui->vlWeightDisp->setEnabled(false);
    } else {
        ui->vlWeightDisp->setEnabled(true);
    }
}
