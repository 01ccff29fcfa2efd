#pragma once

#include "Odosets.h"
#include "PerfumeFormat.h"
#include "Presenter.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>

class FormulaGridModel;
class GODGridModel;
class PerfumeModel;
class QSortFilterProxyModel;
class QStandardItemModel;

// The presenter of the odour-design wizard: six pages that lead from a
// description of a fragrance to a 26-class odour profile and on to formulas.
// It owns the descriptor text (Value "GODMatsText"), the formats list, the
// profile grid and the pie of the profile; the form binds its pages to the
// Value "PageIndex".
class ODWizardPresenter : public Presenter
{
    Q_OBJECT

public:
    // Positions of the descriptor text's template labels.
    enum Label {
        NameLabel = 0,
        DateLabel,
        PerfumerLabel,
        FamilyLabel,
        GenderLabel,
        DescriptionLabel,
        HeartNotesLabel,
        TopNotesLabel,
        BaseNotesLabel,
        ToneLabel,
        ProductLabel,
        ProductBlockLabel,
        MemoLabel,
        SeparatorLabel = 15,
        LabelCount = 16
    };

    explicit ODWizardPresenter(QObject *parent = nullptr);
    ~ODWizardPresenter() override;

    void init() override;

    // The label text at a position (empty before init).
    QString templateLabel(int position) const;
    // Writes the empty template into the descriptor text.
    void resetDescriptorText();
    // The formats folder last given to onFormatsDirectory.
    QString formatsFolder() const { return formatsDirectory; }
    // The grid the wizard writes its formulas into (null until known).
    FormulaGridModel *formulaGrid() const { return grid; }

    // Writes the format into the descriptor text, puts its profile into the
    // profile grid and scales the grid to 100.
    void fillFromFormat(const PerfumeFormat &format);
    // The format the descriptor text and the profile grid describe, stored
    // under the section after "<Name>" followed by " (" + typedName + ")".
    PerfumeFormat formatFromText(const QString &typedName);
    // The trimmed text after `label` in `text`, up to the end label, the next
    // "<" or (line mode) the line end or (angle mode) the separator; the
    // fallback, untrimmed, when the label is missing.
    static QString sectionText(const QString &text, const QString &label, const QString &endLabel,
                               int defaultLength, const QString &fallback, bool angleMode);
    // Puts `value` right after `label` in the descriptor text when nothing
    // but blanks follows the label up to a line end, a "<" or the text's end.
    void insertAfterLabel(const QString &label, const QString &value);
    // Appends "label: value" to the list when the trimmed value is not empty.
    static void appendField(QStringList &fields, const QString &label, const QString &value);

private slots:
    void pageChange();
    void fillPieChart();
    void onSelectedFormat(Value v);
    void onGodOpen();
    void onFileSelected(QString path);
    void on100();
    void onClearOdosets();
    void onClearDescriptors();
    void onSaveFormat();
    void onFormatsDirectory(QString dir);
    void saveFormat(int result, QString name);
    void saveFormat(int result);
    void saveFormat(QString name);
    void onFormulaGrid(Value v);
    void onFormatsFile(QString file);

private:
    void formatsLoaded(int load);
    // The file name a typed save name is written under: ".kvc" appended
    // unless it ends with it in any letter case.
    static QString saveFileName(const QString &typedName);
    // Whether the save file name is one plain component of the formats
    // folder; a refused name is logged and reported through "Message".
    bool acceptedSaveName(const QString &typedName, const QString &fileName);
    // Writes the descriptor text and the profile to the file of the formats folder.
    void writeFormat(const QString &typedName, const QString &fileName);

    FormulaGridModel *grid = nullptr;
    QString templateLabels[LabelCount];
    QString formatsDirectory;
    QString pendingSaveName;
    PerfumeModel *perfumeModel = nullptr;
    QSortFilterProxyModel *perfumeProxy = nullptr;
    GODGridModel *profileGrid = nullptr;
    QStandardItemModel *pieModel = nullptr;
    Odosets aiTarget;
    bool composing = false;
    QList<int> okVariants;
    int currentVariant = -1;
    bool fillingSwitch = false;
    bool resumeOffered = false;
    // Numbers the formats loads: only the newest one may set the list.
    int formatsLoads = 0;
};
