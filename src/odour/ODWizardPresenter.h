#pragma once

#include "Odosets.h"
#include "PerfumeFormat.h"
#include "Presenter.h"
#include "Value.h"

#include <QList>
#include <QString>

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

private slots:
    void pageChange();
    void fillPieChart();
    void onFormatsDirectory(QString dir);
    void onFormulaGrid(Value v);
    void onFormatsFile(QString file);

private:
    void formatsLoaded(int load);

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
