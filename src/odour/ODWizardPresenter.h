#pragma once

#include "AICancelFlag.h"
#include "AISettingsSnapshot.h"
#include "ComposeVariant.h"
#include "IDescriptionToTarget.h"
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
    // the call as a one-step agent run and answers what came back. Touches no
    // presenter; runs on the describe pool.
    static IDescriptionToTarget::Result describeWorker(const QString &brief, bool usePrompt,
                                                       const AISettingsSnapshot &settings);

    // Writes the successful variants to the last-composition file.
    void saveLastCompose();
    // Replaces the variants by those of the last-composition file; false
    // (nothing changed) when it holds none.
    bool loadLastCompose();
    // Asks whether to restore the last composition, when the file holds one.
    void offerResumeIfAny();
    // The wait between start-up and the resume offer (1200 ms).
    void setResumeDelay(int msec) { resumeDelayMsec = msec; }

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
    void onCalculateOdosets();
    void onRestoreAIOdosets();
    void onVariantSwitchIndex(int comboPos);
    void armResumeOffer(int initialized);
    void cancelOnQuit();

private:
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
    QList<ComposeVariant> variants;
    QList<int> okVariants;
    int currentVariant = -1;
    bool fillingSwitch = false;
    bool resumeOffered = false;
    int resumeDelayMsec = 1200;
    // Set when the application quits, ending the running call.
    AICancelFlag batchCancel;
    // Numbers the formats loads: only the newest one may set the list.
    int formatsLoads = 0;
};
