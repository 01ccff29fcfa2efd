#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QEvent;
class QGroupBox;
class Ui_WeightUnits;

// The function-dock page on which the user chooses the displayed weight unit
// by typing its symbol. Its inputs are bound to CurrencyPresenter. It also
// keeps one check box per unit choice, rebuilt from the unit table whenever
// "UpdateMU" is triggered or "Initialized2" changes; those boxes, the unit
// groups, the volume parts and the rate row are built but stay hidden.
class WeightUnits : public QWidget
{
    Q_OBJECT

public:
    explicit WeightUnits(QWidget *parent = nullptr);
    ~WeightUnits() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_leWeight_textChanged(const QString &text);
    void on_cbVolume_toggled(bool checked);
    // Rebuilds the unit boxes from the unit table.
    void onInitialized2();
    // Keeps at most one stored and one displayed unit box checked.
    void onRbChecked(bool checked);
    void on_rbCustom_toggled(bool checked);

private:
    // A stored-unit box of one kind (volume or weight) was checked: only that
    // kind's displayed boxes stay usable, and the displayed box of the same
    // unit follows.
    void chooseStoredUnit(QCheckBox *box, bool volume);
    void chooseDisplayedUnit(QCheckBox *box, bool volume);
    QCheckBox *addUnitBox(const QString &text, const QString &commandName,
                          const QString &abbreviation, QGroupBox *group);

    Ui_WeightUnits *ui;
    QList<QCheckBox *> allBoxes;
    QList<QCheckBox *> storedWeightBoxes;
    QList<QCheckBox *> storedVolumeBoxes;
    QList<QCheckBox *> displayedWeightBoxes;
    QList<QCheckBox *> displayedVolumeBoxes;
};
