#pragma once

#include "AICancelFlag.h"
#include "AISettingsSnapshot.h"
#include "ComposeVariant.h"
#include "FormulaGridModel.h"
#include "FormulaValues.h"
#include "IDescriptionToTarget.h"
#include "IFormulaSynthesis.h"
#include "Odosets.h"
#include "PerfumeFormat.h"
#include "Presenter.h"
#include "RMFilter.h"
#include "RawMaterial.h"
#include "Value.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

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

    // The AI composition: the variants of the last batch or of the restored
    // composition, the indices of those that succeeded and the one shown.
    const QList<ComposeVariant> &composedVariants() const { return variants; }
    const QList<int> &successfulVariants() const { return okVariants; }
    int shownVariant() const { return currentVariant; }
    bool isComposing() const { return composing; }

    // Shows an AI answer: the profile grid (scaled to 100), the empty labels
    // of the descriptor text, the summary and the finish list.
    void applyAIResult(const IDescriptionToTarget::Result &result);
    // One described call: builds its own service from the settings, records
    // the call as a one-step agent run in `runsFolder` and answers what came
    // back. Touches no presenter and reads no Value; runs on the describe pool.
    static IDescriptionToTarget::Result describeWorker(const QString &brief, bool usePrompt,
                                                       const AISettingsSnapshot &settings,
                                                       const QString &runsFolder);

    // Writes the successful variants to the last-composition file.
    void saveLastCompose();
    // Replaces the variants by those of the last-composition file; false
    // (nothing changed) when it holds none.
    bool loadLastCompose();
    // Asks whether to restore the last composition, when the file holds one.
    void offerResumeIfAny();
    // The wait between start-up and the resume offer (1200 ms).
    void setResumeDelay(int msec) { resumeDelayMsec = msec; }

    // The material scope of page 4: the filter options and the application
    // number (counted from 1, 0 for none) that the candidate search uses.
    QFlags<RMFilter::Option> scopeOptions(int *application);
    // The wait between a finished formula and its closing messages (987 ms).
    void setCompletionDelay(int msec) { completionDelayMsec = msec; }
    // True while Finish is making formulas.
    bool isFinishing() const { return finishing; }
    // Amounts scaled to `total` and rounded to 2 decimals; empty when their
    // sum is not above 0 or not a finite number.
    static FormulaValues scaledAmounts(const FormulaValues &values, double total);

public slots:
    // Next on step 2 with AI: starts a composition batch. Always false: a
    // batch that succeeds moves to step 3 itself when it ends.
    bool runAIDescribeAndFillOdosets();
    // Next on step 1 with AI: the full prompt of the brief into "AIPromptPreview".
    void buildAIPromptPreview();
    // What the finish step will make, into "FinishVariantsList".
    void updateFinishVariantsList();
    // The memo of a formula made from an AI answer, headed by the provenance marker.
    QString composedMemo(IDescriptionToTarget::Result result);
    // One formula from the profile grid into formula column 1 of the grid.
    void createFormula();
    // One formula per chosen AI variant and longevity version, into formula
    // columns 1 to 10, each also saved as a new formula; `baseName` names the
    // variants the AI left without a name.
    void createFormulaVariants(QString baseName);

private slots:
    void pageChange();
    void fillPieChart();
    void onMatQuen(Value v);
    void onMatAll(Value v);
    void onMatStock(Value v);
    void onMatNatural(Value v);
    void onMatFlavour(Value v);
    void onMatPerfumeApp(Value v);
    void onMatFlavourApp(Value v);
    void onSelectedFormat(Value v);
    void onGodOpen();
    void onFileSelected(QString path);
    void on100();
    // The profile step is entered: a profile made from an earlier text is
    // made again from the text on the descriptors step.
    void profileForTheText();
    void onClearOdosets();
    void onClearDescriptors();
    void onSaveFormat();
    void onFinish();
    void onFormatsDirectory(QString dir);
    void saveFormat(int result, QString name);
    void saveFormat(int result);
    void saveFormat(QString name);
    void onFormulaGrid(Value v);
    void onFormatsFile(QString file);
    void onCalculateOdosets();
    void onRestoreAIOdosets();
    void onVariantSwitchIndex(int comboPos);
    void armResumeOffer(int initialized);
    void cancelOnQuit();

private:
    // One formula of the AI variations: the variant's position in
    // `variants`, the longevity bias and the label of the version.
    struct VariationJob
    {
        int variant = 0;
        double bias = 0;
        QString label;
    };
    // Marks Finish as running for its lifetime: the Command is disabled and
    // a second trigger is ignored; restores what it found.
    class FinishScope
    {
    public:
        explicit FinishScope(ODWizardPresenter *presenter);
        ~FinishScope();
        FinishScope(const FinishScope &) = delete;
        FinishScope &operator=(const FinishScope &) = delete;

    private:
        ODWizardPresenter *m_presenter;
        bool m_wasFinishing;
        bool m_wasEnabled;
    };

    // The visible materials of the store within the scope; false (with the
    // error shown) when none is.
    bool findCandidates(QList<RawMaterial> *candidates, bool timed);
    // The descriptor text without its template labels, for the synthesis.
    QString synthesisDescriptors() const;
    // The constraints every formula of the wizard shares.
    IFormulaSynthesis::Constraints baseConstraints() const;
    // The positions in `variants` that Finish makes formulas of.
    QList<int> finishPositions() const;
    QList<VariationJob> variationJobs() const;
    void makeVariations(const QList<VariationJob> &jobs, const QString &baseName);
    // The values of a formula written into a column that may hold another:
    // every material of the column that the formula lacks is emptied.
    FormulaValues replacingColumn(const FormulaValues &values, int column) const;
    void startVariant(int index);
    void finishVariantBatch();
    void refillVariantSwitch();
    void restoreLastCompose();
    // The translated gender word of an AI sex word; empty when unknown.
    static QString genderWord(const QString &sex);
    QStringList resultFields(const IDescriptionToTarget::Result &result) const;
    void formatsLoaded(int load);
    // The file name a typed save name is written under: ".kvc" appended
    // unless it ends with it in any letter case.
    static QString saveFileName(const QString &typedName);
    // Whether the save file name is one plain component of the formats
    // folder; a refused name is logged and reported through "Message".
    bool acceptedSaveName(const QString &typedName, const QString &fileName);
    // Writes the descriptor text and the profile to the file of the formats folder.
    void writeFormat(const QString &typedName, const QString &fileName);

    // Null again once the grid is gone, also between the event passes of Finish.
    QPointer<FormulaGridModel> grid;
    QString templateLabels[LabelCount];
    QString formatsDirectory;
    QString pendingSaveName;
    PerfumeModel *perfumeModel = nullptr;
    QSortFilterProxyModel *perfumeProxy = nullptr;
    GODGridModel *profileGrid = nullptr;
    QStandardItemModel *pieModel = nullptr;
    Odosets aiTarget;
    // The descriptor text the profile grid was last made from (calculated,
    // loaded with a format or filled by the AI): the profile step is made
    // anew on entry when the text has changed since.
    QString profileText;
    bool composing = false;
    QList<ComposeVariant> variants;
    QList<int> okVariants;
    int currentVariant = -1;
    bool fillingSwitch = false;
    bool resumeOffered = false;
    int resumeDelayMsec = 1200;
    int completionDelayMsec = 987;
    bool finishing = false;
    // Set when the application quits, ending the running call.
    AICancelFlag batchCancel;
    // Numbers the formats loads: only the newest one may set the list.
    int formatsLoads = 0;
};
