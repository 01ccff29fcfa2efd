/*
 * Turns a text of labelled sections, a stored format or AI answers into a profile of odour
 * classes, and profiles into formulas in the grid's columns. GODMatsText holds the text,
 * profileGrid the profile, and profileText the text that profile belongs to. AI calls run one
 * after another on a background thread; their answers collect in variants, which okVariants and
 * currentVariant index. Finishing solves a target against the filtered materials and writes the
 * scaled amounts, with event passes in between, so the grid is tested again after them. init must
 * run first, as it sets the models and labels.
 */
#include "ODWizardPresenter.h"

#include "AIPrompt.h"
#include "AIProvenance.h"
#include "ActiveSynthesis.h"
#include "AIServicePointers.h"
#include "AISettingsValues.h"
#include "AddressedObject.h"
#include "AgentRunner.h"
#include "AtomicFile.h"
#include "BrelvikConfig.h"
#include "CloudConsentGate.h"
#include "Command.h"
#include "CommandRepository.h"
#include "CompositionVariant.h"
#include "ConfiguredD2T.h"
#include "CorpusExample.h"
#include "DescriptorVocabulary.h"
#include "Gender.h"
#include "LastCompose.h"
#include "Conversions.h"
#include "Factory.h"
#include "FileUtils.h"
#include "Formula.h"
#include "FormulaGridModel.h"
#include "FormulasModel.h"
#include "GODGridModel.h"
#include "IFormatsService.h"
#include "IFormulasService.h"
#include "IRMService.h"
#include "IniValueCheck.h"
#include "Logger.h"
#include "Messages.h"
#include "PerfumeModel.h"
#include "RunFiles.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtConcurrent>

#include <cmath>
#include <memory>
#include <stdexcept>

BRELVIK_REGISTER_CLASS(Presenter, ODWizardPresenter)

namespace {

// The notes and tone an AI description chose, for the composition.
void takeNotes(IFormulaSynthesis::Constraints &constraints, const IDescriptionToTarget::Result &result)
{
    constraints.topNotes = result.topNotes;
    constraints.heartNotes = result.heartNotes;
    constraints.baseNotes = result.baseNotes;
    constraints.tone = result.tone;
}

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The same 35 equals signs and line feed stand in templateLabels[SeparatorLabel]. sectionText
// searches for this copy while the text is written with the label, so the two must stay equal.
const QString separatorText = QString(35, QLatin1Char('=')) + QLatin1Char('\n');

// The launch of a format read back from the descriptor text. The text shows a
// launch on 1 January at midnight as its year alone and any other in Qt's
// date-time text form; both must read back as the launch they show, since the
// shared date reader takes neither.
QDateTime launchFromText(const QString &text)
{
    QDate date = parseDate(text);
    // Just the date is taken from Qt's text form, so a launch with a time of day reads back as
    // midnight of that day.
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::TextDate).date();
    if (!date.isValid()) {
        bool ok = false;
        const int year = text.toInt(&ok, 10);
        // A text of 1995 becomes 1 January 1995; 0 or 12345 leave the date invalid, and the
        // current moment is returned below.
        if (ok && year > 0 && year <= 9999)
            date = QDate(year, 1, 1);
    }
    if (!date.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(date, QTime(0, 0));
}

// The describe calls of the AI compositions, one at a time. A call can hold
// its thread for minutes, so it keeps off the global pool that the material
// scans use. Deleted with the application, once the quit has ended its call.
QThreadPool &describePool()
{
    // The first call builds the pool and later calls reuse it. The application object has to exist
    // by then, as it becomes the pool's parent.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

// An AI target as the wizard takes it: classes that are not finite or below
// 0 count as absent.
Odosets cleanTarget(const Odosets &target)
{
    Odosets cleaned = target;
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = target[i];
        // A comparison with NaN is false, so x < 0 alone would let it through; isfinite catches it
        // and both infinities. Classes of -3, NaN and 12.5 come out as 0, 0 and 12.5.
        if (!std::isfinite(x) || x < 0)
            cleaned[i] = 0;
    }
    return cleaned;
}

bool globalBool(const char *name)
{
    return bool(*globalValue(QLatin1String(name)));
}

QString globalText(const char *name)
{
    return globalValue(QLatin1String(name))->toString();
}

// pageChange reads the number from the sixth character on, so a name added here needs four letters
// and an underscore in front of its number.
const char *const pageCommands[] = { "Next_1", "Back_2", "Next_2", "Back_3", "Next_3", "Back_4",
                                     "Next_4", "Back_5", "Next_5", "Back_6", "Next_6" };

} // namespace

ODWizardPresenter::ODWizardPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("ODWizardPresenter"));
}

ODWizardPresenter::~ODWizardPresenter() = default;

QString ODWizardPresenter::templateLabel(int position) const
{
    // Positions outside 0 to LabelCount - 1 get an empty text rather than a read past the array.
    if (position < 0 || position >= LabelCount)
        return QString();
    return templateLabels[position];
}

// Sets up models and labels first and calls the three handlers at the end last, because
// onFormatsFile loads the list for perfumeModel. A missing model is logged and stays null; the
// methods that use it test for that.
void ODWizardPresenter::init()
{
    for (const char *name : pageCommands)
        connect(command(QLatin1String(name)), &Command::triggered, this,
                &ODWizardPresenter::pageChange);

    perfumeModel = qobject_cast<PerfumeModel *>(model(QStringLiteral("PerfumeDB")));
    perfumeProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("PerfumeDBProxy")));
    if (perfumeModel && perfumeProxy) {
        perfumeProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        perfumeProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        // With Qt's default dynamic sorting the rows that onFormatsFile loads later fall into this
        // order too, so it is set just once.
        perfumeProxy->sort(0, Qt::AscendingOrder);
        // The text of "Format" is taken as a regular expression, so a "." in it matches any
        // character.
        connect(value(QStringLiteral("Format")), qOverload<const QString &>(&Value::valueChanged),
                perfumeProxy, qOverload<const QString &>(&QSortFilterProxyModel::setFilterRegExp));
    } else {
        Logger() << "Critical error: No model for perfume formats db!";
    }

    *globalValue(QStringLiteral("PerfumeDB")) = qulonglong(quintptr(perfumeModel));

    profileGrid = qobject_cast<GODGridModel *>(model(QStringLiteral("GrdGODClass")));
    if (profileGrid)
        profileGrid->clear();
    else
        Logger() << "Critical error: No model for Odoset grid view in GOD wizard!";

    pieModel = qobject_cast<QStandardItemModel *>(model(QStringLiteral("GODPie")));
    // The pie follows the grid through this signal, so methods that change the profile do not call
    // fillPieChart themselves.
    if (pieModel && profileGrid)
        connect(profileGrid, &GODGridModel::modified, this, &ODWizardPresenter::fillPieChart);
    if (!pieModel)
        Logger() << "Critical error: No model for pie view in GOD wizard!";

    // The labels are both what the user sees in the text and what sectionText searches for, so a
    // text is read back only with the same translation it was written in. Their order counts as
    // well: onCalculateOdosets strips NameLabel to MemoLabel, and synthesisDescriptors strips
    // everything before SeparatorLabel.
    templateLabels[NameLabel] = tr("<Name>");
    templateLabels[DateLabel] = tr("<Date>");
    templateLabels[PerfumerLabel] = tr("<Perfumer>");
    templateLabels[FamilyLabel] = tr("<Family>");
    templateLabels[GenderLabel] = tr("<Gender>");
    templateLabels[DescriptionLabel] = tr("<Odour Description>");
    templateLabels[HeartNotesLabel] = tr("1. List Main Descriptors and Heart Notes first:");
    templateLabels[TopNotesLabel] = tr("2. Then Top Notes:");
    templateLabels[BaseNotesLabel] = tr("3. Then Base Notes:");
    templateLabels[ToneLabel] = tr("<Tone>");
    templateLabels[ProductLabel] = tr("<Product>");
    templateLabels[ProductBlockLabel] = tr("Function:  ") + tr("Ingredients:  ")
        + tr("Packaging:  ") + tr("Color:  ") + QLatin1Char('\n') + tr("Market:  ")
        + tr("Country:  ") + tr("Demograph:  ") + tr("Age:  ");
    templateLabels[MemoLabel] = tr("<Memo> ");
    templateLabels[SeparatorLabel] = QString(35, QLatin1Char('=')) + QLatin1Char('\n');
    // Has to follow the assignments above, since the template is put together from them.
    resetDescriptorText();

    *value(QStringLiteral("PageIndex")) = QString();

    *value(QStringLiteral("PerfumeAppVisible")) = false;
    *value(QStringLiteral("FlavourAppVisible")) = false;

    // The switch's index reaches onVariantSwitchIndex through the presenter's
    // own wiring of its Values by name.
    value(QStringLiteral("VariantSwitchIndex"));
    // Both switches change what Finish will make, so the list that announces it is rewritten with
    // them.
    for (const char *name : { "GenerateAllVariants", "GenerateLongevityVariants" })
        connect(globalValue(QLatin1String(name)), qOverload<bool>(&Value::valueChanged), this,
                &ODWizardPresenter::updateFinishVariantsList);
    connect(globalValue(QStringLiteral("Initialized2")), qOverload<int>(&Value::valueChanged), this,
            &ODWizardPresenter::armResumeOffer);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ODWizardPresenter::cancelOnQuit);

    // These Values may have been set before the presenter existed, and a change signal is not
    // repeated. Calling the handlers once takes over what the Values hold now.
    onFormatsDirectory(globalValue(QStringLiteral("FormatsDirectory"))->toString());
    onFormulaGrid(*globalValue(QStringLiteral("FormulaGrid")));
    onFormatsFile(globalValue(QStringLiteral("FormatsFile"))->toString());
}

// Writes the empty template, with blanks between labels that share a line and a separator after
// each group. Profile grid and profileText stay as they are, so profileForTheText can still notice
// that the text has changed.
void ODWizardPresenter::resetDescriptorText()
{
    const QString lf = QStringLiteral("\n");
    const QString blanks(15, QLatin1Char(' '));
    const QString &sep = templateLabels[SeparatorLabel];
    const QString text = templateLabels[NameLabel] + blanks + templateLabels[DateLabel] + lf + sep
        + templateLabels[PerfumerLabel] + lf + sep + templateLabels[FamilyLabel] + blanks
        + templateLabels[GenderLabel] + lf + sep + templateLabels[DescriptionLabel] + lf
        + templateLabels[HeartNotesLabel] + lf + templateLabels[TopNotesLabel] + lf
        + templateLabels[BaseNotesLabel] + lf + lf + lf + sep + templateLabels[ToneLabel] + lf
        + sep + templateLabels[ProductLabel] + lf + templateLabels[ProductBlockLabel] + lf + sep
        + templateLabels[MemoLabel] + lf + sep;
    *value(QStringLiteral("GODMatsText")) = text;
}

// Slot for all page commands: it works out the target page from the name of the command that
// fired, prepares what that page shows and then sets PageIndex.
void ODWizardPresenter::pageChange()
{
    // sender() is null when the method is called directly instead of by a signal; without a
    // command there is no page to go to.
    const QObject *from = sender();
    if (!from)
        return;
    const QString name = from->objectName();
    const bool hasNext = name.contains(QLatin1String("Next"));
    const bool hasBack = name.contains(QLatin1String("Back"));
    const int n = name.mid(5).toInt();

    int page = 0;
    // Commands count from 1 and pages from 0. Next_2 leaves page 1 for page 2, Back_3 leaves page
    // 2 for page 1, and Next_6 starts over at page 0.
    if (hasNext)
        page = n == 6 ? 0 : n;
    else if (hasBack)
        page = n - 2;
    else
        return;

    // With AI on, Next_2 does not turn the page itself: runAIDescribeAndFillOdosets returns false
    // on every path, and finishVariantBatch sets page 2 once there is an answer. Next_1 builds the
    // prompt and goes on at once.
    if (hasNext && globalBool("UseAIDescribe")) {
        if (n == 1)
            buildAIPromptPreview();
        else if (n == 2 && !runAIDescribeAndFillOdosets())
            return;
    } else if (hasNext && n == 2) {
        // Without AI the profile has to come from the words of the text, so it is brought up to
        // date before the page that follows opens.
        profileForTheText();
    }

    *value(QStringLiteral("PageIndex")) = page;

    // Next_4 and Back_4 both give 4, so the material counts in the captions are refreshed after
    // either of them.
    if (n != 4)
        return;
    IRMService *store = rmService();
    if (!store)
        return;
    auto label = [this](const char *name, const QString &text, int count) {
        command(QLatin1String(name))->setText(text.arg(count));
    };
    label("MatAllC", tr("Use all %1 materials in the database"), store->visibleMaterials().size());
    label("MatStockC", tr("Stock %1 materials only"), store->stockMaterials().size());
    label("MatNaturalC", tr("Natural %1 materials only"), store->naturalMaterials().size());
    label("MatFlavourC", tr("Flavour %1 materials only"), store->flavourMaterials().size());
    label("MatQuenC", tr("Quenaris %1 bases only"), store->quenarisMaterials().size());
    label("MatNorvexC", tr("Norvex %1 materials only"), store->norvexMaterials().size());
}

// Rebuilds the whole model from the grid: one row for each class above 0, with its letter, colour
// and amount in the first column and the amount again in the second.
void ODWizardPresenter::fillPieChart()
{
    if (!pieModel || !profileGrid)
        return;
    pieModel->removeRows(0, pieModel->rowCount());
    pieModel->removeColumns(0, pieModel->columnCount());
    pieModel->setColumnCount(2);
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = profileGrid->rowData(i);
        // Written as a negation so that NaN is skipped as well, which x <= 0 would let through.
        if (!(x > 0))
            continue;
        const QString word = Odosets::categoryName(i);
        // The letter comes from the position, so class 2 with 12.34 reads "C - 12.3" here and
        // "12.34" in the second column.
        auto *slice = new QStandardItem(QString(QChar('A' + i)) + QStringLiteral(" - ")
                                        + QString::number(x, 'f', 1));
        slice->setData(Odosets::colors.value(i), Qt::DecorationRole);
        slice->setData(x, Qt::UserRole);
        slice->setToolTip(word);
        auto *share = new QStandardItem(QString::number(x, 'f', 2));
        share->setToolTip(word);
        pieModel->appendRow({ slice, share });
    }
    // Sorting by the shown text would order the slices by class letter. The bare number under
    // UserRole puts the largest slice first.
    pieModel->setSortRole(Qt::UserRole);
    pieModel->sort(0, Qt::DescendingOrder);
}

// Keeps the folder and creates it when it is missing. An empty name is kept too, and
// acceptedSaveName then refuses to save.
void ODWizardPresenter::onFormatsDirectory(QString dir)
{
    formatsDirectory = dir;
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
}

void ODWizardPresenter::onFormulaGrid(Value v)
{
    grid = addressedObject<FormulaGridModel>(v);
}

// The name passed in is not used: the call just says that the list has to be read again. Reading
// happens on a thread of the global pool, and the model is filled back in the presenter's thread.
void ODWizardPresenter::onFormatsFile(QString)
{
    IFormatsService *service = formatsService();
    if (!service)
        return;
    // Numbers the loads so that a late answer cannot replace a newer one. If load 1 ends after
    // load 2 was started, 1 no longer equals formatsLoads and its list is dropped.
    const int load = ++formatsLoads;
    auto *watcher = new QFutureWatcher<QList<PerfumeFormat>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load] {
        if (load == formatsLoads && perfumeModel)
            perfumeModel->setFormats(watcher->result());
        watcher->deleteLater();
    });
    // Set after the connection above, so that a task which ends at once still reaches the handler.
    // The task holds the bare service pointer, which therefore has to stay valid until it ends.
    watcher->setFuture(QtConcurrent::run([service] { return service->formats(); }));
}

// Writes the format into the same labelled layout that formatFromText reads, then takes over its
// profile. Text and profile are replaced together and belong to each other afterwards.
void ODWizardPresenter::fillFromFormat(const PerfumeFormat &format)
{
    const QString lf = QStringLiteral("\n");
    const QString blanks(5, QLatin1Char(' '));
    const QString &sep = templateLabels[SeparatorLabel];

    // A launch known by its year alone is held as 1 January at midnight, so 1 January 1995 00:00
    // is shown as "1995". launchFromText reverses this.
    const QDateTime launch = format.launch();
    const QString date
        = launch.time() == QTime(0, 0) && launch.date().month() == 1 && launch.date().day() == 1
        ? QString::number(launch.date().year())
        : launch.toString(Qt::TextDate);

    const QString descriptors = format.description();
    QString headings;
    // A stored description may already contain the three note headings, as formatFromText keeps
    // them in it. Adding just the missing ones stops them from doubling with every save and load.
    for (int label : { HeartNotesLabel, TopNotesLabel, BaseNotesLabel }) {
        if (!descriptors.contains(templateLabels[label]))
            headings += templateLabels[label] + lf;
    }
    // A format without product text gets the empty product block, so the user still has its fields
    // to fill in.
    const QString product
        = format.longText().isEmpty() ? templateLabels[ProductBlockLabel] : format.longText();

    const QString text = sep + templateLabels[NameLabel] + format.name() + blanks
        + templateLabels[DateLabel] + date + lf + sep + templateLabels[PerfumerLabel]
        + format.companyPerfumer() + lf + sep + templateLabels[FamilyLabel] + format.family()
        + blanks + templateLabels[GenderLabel] + format.gender().toDisplayString() + lf + sep
        + templateLabels[DescriptionLabel] + lf + headings + descriptors + lf + lf + sep
        + templateLabels[ToneLabel] + format.shortText() + lf + sep + templateLabels[ProductLabel]
        + lf + product + lf + sep + templateLabels[MemoLabel] + format.notes() + lf + sep;
    *value(QStringLiteral("GODMatsText")) = text;

    if (profileGrid)
        profileGrid->setOdosets(format.profile());
    on100();
    // The profile came with the format. Noting the text here keeps profileForTheText from
    // replacing that profile with one computed from the words.
    profileText = text;
}

// Returns the trimmed text from behind a label to the end of its section. The fallback is used
// just when the label itself is not in the text; a label with nothing but blanks behind it can
// give an empty text, and callers test for that.
QString ODWizardPresenter::sectionText(const QString &text, const QString &label,
                                       const QString &endLabel, int defaultLength,
                                       const QString &fallback, bool angleMode)
{
    const int i = text.indexOf(label);
    if (i < 0)
        return fallback;
    const int start = i + label.length();
    const int from = start + 1;
    const QString angle = QStringLiteral("<");
    const QString lf = QStringLiteral("\n");

    int end = angleMode ? qMin(text.indexOf(angle, from), text.indexOf(endLabel, from))
                        : qMin(text.indexOf(endLabel, from), text.indexOf(lf));
    // indexOf gives -1 for a mark that is not there, and qMin then picks the -1. The search is
    // repeated here with the marks that do exist, and the nearer one ends the section: a "<" at 40
    // wins over a separator at 60.
    if (end < 0 || end < start) {
        const int lt = text.indexOf(angle, from);
        const int e2 = angleMode ? text.indexOf(separatorText, from) : text.indexOf(lf, from);
        if (e2 > 0)
            end = lt > 0 && lt <= e2 ? lt : e2;
        else if (e2 == 0)
            end = 0;
        else
            end = lt >= 0 ? lt : defaultLength + start;
    }
    // With no mark left the end is start + defaultLength. The callers pass the length of the whole
    // text there, so the clamp brings it back to the end of the text.
    end = qMin(end, text.length());
    if (end < start)
        return text.mid(start).trimmed();
    return text.mid(start, end - start).trimmed();
}

// Fills a section that is still empty and leaves any other alone, so that neither the user's own
// words nor an earlier answer are overwritten. Without the label in the text nothing happens.
void ODWizardPresenter::insertAfterLabel(const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    Value *descriptor = this->value(QStringLiteral("GODMatsText"));
    QString text = descriptor->toString();
    const int at = text.indexOf(label);
    if (at < 0)
        return;
    const int p = at + label.length();
    int q = p;
    while (q < text.length() && text.at(q) == QLatin1Char(' '))
        ++q;
    // Behind the blanks a line end, the next label or the end of the text means the section is
    // empty. "<Name>     <Date>" takes the value, "<Name>Rose" does not.
    if (q < text.length()) {
        const QChar next = text.at(q);
        if (next != QLatin1Char('\n') && next != QLatin1Char('\r') && next != QLatin1Char('<'))
            return;
    }
    // Inserted directly at the label, in front of the blanks, so the blanks still separate the
    // value from a following label.
    text.insert(p, value);
    *descriptor = text;
}

// Blank values add no line, so the summary and the memo list just what an answer really holds.
void ODWizardPresenter::appendField(QStringList &fields, const QString &label, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        fields << label + QStringLiteral(": ") + trimmed;
}

PerfumeFormat ODWizardPresenter::formatFromText(const QString &typedName)
{
    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    const int length = text.length();
    const QString lf = QStringLiteral("\n");
    const QString angle = QStringLiteral("<");
    const QString &sep = templateLabels[SeparatorLabel];
    auto section = [&](int label, const QString &end, const QString &fallback, bool angleMode) {
        return sectionText(text, templateLabels[label], end, length, fallback, angleMode);
    };

    PerfumeFormat format;
    // The typed name goes in brackets behind the name in the text: "Rose" saved as "draft" becomes
    // "Rose (draft)".
    format.setName(section(NameLabel, angle, tr("Untitled"), false) + QStringLiteral(" (")
                   + typedName + QStringLiteral(")"));
    format.setFamily(section(FamilyLabel, angle, tr("Untitled family"), false));
    format.setGender(Gender::fromString(section(GenderLabel, lf, QString(), false)));
    // When the perfumer label is gone, the current user is entered as the perfumer.
    format.setCompanyPerfumer(
        section(PerfumerLabel, lf, globalValue(QStringLiteral("User"))->toString(), false));
    format.setDescription(section(DescriptionLabel, sep,
                                  templateLabels[HeartNotesLabel] + lf
                                      + templateLabels[TopNotesLabel] + lf
                                      + templateLabels[BaseNotesLabel] + lf,
                                  true));
    format.setLongText(section(ProductLabel, sep, templateLabels[ProductBlockLabel], true));
    // Without a "<Tone>" label the text has no tone.
    format.setShortText(section(ToneLabel, sep, QString(), true));
    format.setLaunch(launchFromText(
        section(DateLabel, lf, QString::number(QDate::currentDate().year()), false)));
    format.setNotes(section(MemoLabel, sep, QString(), true));
    if (profileGrid)
        format.setProfile(profileGrid->odosets());
    return format;
}

// Accepts an index of the sorted proxy or of the model itself and ignores everything else, such as
// a Value that holds no index.
void ODWizardPresenter::onSelectedFormat(Value v)
{
    const QVariant content = v.variant();
    if (!content.canConvert<QModelIndex>() || !perfumeModel)
        return;
    const QModelIndex index = content.value<QModelIndex>();
    if (!index.isValid())
        return;
    // Row numbers in the sorted and filtered proxy differ from those in the model, so a proxy
    // index has to be mapped back before the format is looked up.
    QModelIndex source = index;
    if (perfumeProxy && index.model() == perfumeProxy)
        source = perfumeProxy->mapToSource(index);
    // A row number from some other model would pick an unrelated format.
    if (source.model() != perfumeModel)
        return;

    // The caption is read from the model the user sees, as its first two columns with " : "
    // between them. onSaveFormat later cuts it at the colon to get a name to propose.
    const QAbstractItemModel *shown = index.model();
    *globalValue(QStringLiteral("Format")) = shown->index(index.row(), 0).data().toString()
        + QStringLiteral(" : ") + shown->index(index.row(), 1).data().toString();
    const PerfumeFormat format = perfumeModel->format(source);
    *globalValue(QStringLiteral("Status"))
        = format.name() + QStringLiteral(" : ") + format.family();
    fillFromFormat(format);
}

void ODWizardPresenter::onGodOpen()
{
    getOpenFileName(tr("Open File"), formatsDirectory, tr("Formats (*.brv *.kvc)"),
                    [this](const QVariant &path) { onFileSelected(path.toString()); });
}

void ODWizardPresenter::onFileSelected(QString path)
{
    // The file is read before anything is replaced: a file that cannot be
    // read leaves the text and the profile the user had.
    PerfumeFormat format;
    try {
        // The constructor throws when the file cannot be read; the error is shown and the method
        // ends before the first change.
        format = PerfumeFormat(path, 1);
    } catch (const std::runtime_error &error) {
        showError(tr("Load format"), QString::fromUtf8(error.what()));
        return;
    }
    resetDescriptorText();
    if (profileGrid)
        profileGrid->clear();
    fillFromFormat(format);
    *globalValue(QStringLiteral("Format"))
        = format.name() + QStringLiteral(" (") + QFileInfo(path).fileName() + QStringLiteral(")");
    // Goes through the command instead of setting PageIndex, so that pageChange also does its work
    // for this step, such as building the prompt when AI is on.
    command(QStringLiteral("Next_1"))->execute();
}

// Scales the classes above 0 so that they add up to 100: 10 and 30 become 25 and 75. An empty
// profile stays empty and causes no division by 0, since no row passes the test.
void ODWizardPresenter::on100()
{
    if (!profileGrid)
        return;
    // Read once before the loop, because the total changes as soon as the first row is rewritten.
    const double t = profileGrid->total();
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = profileGrid->rowData(i);
        if (x > 0)
            profileGrid->setData(i, x * 100 / t);
    }
}

// Recomputes the profile only if the text is no longer the one it was made for. Amounts the user
// has edited in the grid therefore survive paging back and forth.
void ODWizardPresenter::profileForTheText()
{
    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    if (!profileGrid || text == profileText)
        return;
    // onCalculateOdosets reports a blank text as an error. When merely paging on, a blank text
    // just means an empty profile.
    if (text.trimmed().isEmpty()) {
        profileGrid->clear();
        profileText = text;
        return;
    }
    onCalculateOdosets();
}

void ODWizardPresenter::onClearOdosets()
{
    if (profileGrid)
        profileGrid->clear();
}

void ODWizardPresenter::onClearDescriptors()
{
    resetDescriptorText();
}

// Proposes a file name and hands the answer to the saving method that asks before it overwrites. A
// name in the text is preferred to the caption of the last chosen format.
void ODWizardPresenter::onSaveFormat()
{
    const QString caption = globalValue(QStringLiteral("Format"))->toString();
    const int colon = caption.indexOf(QLatin1Char(':'));
    // A caption such as "Rose : Floral" proposes "Rose". A colon at the very start leaves nothing
    // in front of it, so the whole caption is used then.
    QString proposal = (colon > 0 ? caption.left(colon) : caption).trimmed();
    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    const QString named = sectionText(text, templateLabels[NameLabel], QStringLiteral("<"),
                                      text.length(), QString(), false);
    if (!named.isEmpty())
        proposal = named;
    // The answer goes through the checked save, so an existing file is only
    // replaced after the overwrite question.
    getText(tr("Save Wizard Format"), tr("Enter the name to save as"), proposal,
            [this](const QVariant &name) { saveFormat(1, name.toString()); });
}

// Gives the name its ending once: "rose" becomes "rose.kvc", while "Rose.KVC" stays as it is.
QString ODWizardPresenter::saveFileName(const QString &typedName)
{
    if (typedName.endsWith(QLatin1String(".kvc"), Qt::CaseInsensitive))
        return typedName;
    return typedName + QStringLiteral(".kvc");
}

// Called before the overwrite question and again by writeFormat, since the formats folder can
// change while the question is open. A refusal is logged and put into "Message".
bool ODWizardPresenter::acceptedSaveName(const QString &typedName, const QString &fileName)
{
    // The file always lies directly in the formats folder, whatever the name
    // (typed, proposed from a loaded file or from an AI answer) holds.
    if (!formatsDirectory.isEmpty() && !typedName.trimmed().isEmpty()
        && isPlainPathComponent(fileName))
        return true;
    Logger() << "saveFormat: refused file name" << fileName;
    *globalValue(QStringLiteral("Message")) = tr("Error saving format");
    return false;
}

// The format is put together here, at the moment of writing, so changes made to text or grid while
// a question was open are saved too.
void ODWizardPresenter::writeFormat(const QString &typedName, const QString &fileName)
{
    if (!acceptedSaveName(typedName, fileName))
        return;
    const PerfumeFormat format = formatFromText(typedName);
    const bool saved = PerfumeFormat::save(joinPath(formatsDirectory, fileName), format);
    *globalValue(QStringLiteral("Message"))
        = saved ? tr("Format saved") : tr("Error saving format");
}

// Writes at once and replaces an existing file without a question; the overload with a result asks
// first.
void ODWizardPresenter::saveFormat(QString name)
{
    writeFormat(name, saveFileName(name));
}

// A negative result or an empty name ends in a message and saves nothing. A free name is written
// directly, a taken one after the user agrees.
void ODWizardPresenter::saveFormat(int result, QString name)
{
    if (result < 0 || name.isEmpty()) {
        *globalValue(QStringLiteral("Message")) = tr("No name to save file as. Try again.");
        return;
    }
    const QString fileName = saveFileName(name);
    if (!acceptedSaveName(name, fileName))
        return;
    if (QFileInfo::exists(joinPath(formatsDirectory, fileName))) {
        pendingSaveName = fileName;
        confirm(tr("File already exists"),
                tr("A format with this name already exists.") + QLatin1Char('\n')
                    + tr("Do you want to overwrite it?") + QLatin1Char('\n')
                    + tr("If so, click Yes"),
                [this, name, fileName] { writeFormat(name, fileName); });
        return;
    }
    writeFormat(name, fileName);
}

void ODWizardPresenter::saveFormat(int result)
{
    if (result > 0)
        saveFormat(pendingSaveName);
}

// Computes a profile from the words of the text. Words that name a section of the definitions file
// add that section's class values, weighted by their place in the text, and the sum is scaled to
// 100.
void ODWizardPresenter::onCalculateOdosets()
{
    const QString text = value(QStringLiteral("GODMatsText"))->toString().trimmed();
    if (text.isEmpty()) {
        showError(tr("Calculate Odoset automatically"),
                  tr("There are no descriptors to use for the calculations"));
        return;
    }

    QString cleaned = text;
    // The labels go first, or words like "Name" and "Notes" would be looked up as descriptors. The
    // loop relies on these labels following one another from NameLabel to MemoLabel.
    for (int i = NameLabel; i <= MemoLabel; ++i) {
        if (!templateLabels[i].isEmpty())
            cleaned.remove(templateLabels[i], Qt::CaseInsensitive);
    }
    // Characters listed here become blanks, so "rose/musk" gives two words. "ylang-ylang" falls
    // into two equal words, of which the set below keeps one.
    static const QString separators = QStringLiteral(".,-!@#$^&*()_+=|\\*/?><':;~{}[]\n\r\t");
    for (QChar &c : cleaned) {
        if (separators.contains(c))
            c = QLatin1Char(' ');
    }

    // The words in order of first appearance, each once.
    QStringList descriptors;
    QSet<QString> seen;
    const QStringList parts = cleaned.trimmed().split(QLatin1Char(' '));
    for (const QString &part : parts) {
        const QString word = part.trimmed().toUpper();
        // The length test drops single letters and also the empty parts that split yields between
        // neighbouring blanks.
        if (word.length() >= 2 && !seen.contains(word)) {
            seen.insert(word);
            descriptors.append(word);
        }
    }
    // Read below with the same index as descriptors, so the list has to keep one entry for each
    // word, in the same order.
    const QStringList canonical = canonicalDescriptors(descriptors);

    const QString definitionsPath = Singleton<BrelvikConfig>::instance()->wizardIniPath();
    if (!IniValueCheck::fileIsSafe(definitionsPath)) {
        showError(tr("Calculate Odoset automatically"),
                  tr("The file of odour definitions cannot be read."));
        return;
    }
    QSettings definitions(definitionsPath, QSettings::IniFormat);
    // Section names compared in upper case; the first of equal names counts.
    QHash<QString, QString> sections;
    const QStringList groups = definitions.childGroups();
    for (const QString &group : groups) {
        const QString upper = group.toUpper();
        if (!sections.contains(upper))
            sections.insert(upper, group);
    }

    // A word weighs more the earlier it stands in the text.
    const QString upperText = cleaned.toUpper();
    // Held as a double, so that the division below is not cut to a whole number.
    const double length = upperText.length();
    Odosets profile;
    for (int i = 0; i < descriptors.size(); ++i) {
        // The word as typed is searched for, not its canonical form, since just the typed one
        // stands in the text. It was cut from this same text, so a position is found.
        const int position = upperText.indexOf(descriptors.at(i));
        // In a text of 100 characters a word at position 0 weighs 100 / 1 = 100 and one at
        // position 49 weighs 100 / 50 = 2. Adding 1 avoids dividing by 0 for the first word.
        const double weight = length / (position + 1);
        const auto section = sections.constFind(canonical.at(i));
        // Words without a section of their own are ordinary language and add nothing.
        if (section == sections.constEnd())
            continue;
        definitions.beginGroup(section.value());
        const QStringList keys = definitions.childKeys();
        for (const QString &key : keys) {
            if (key.isEmpty())
                continue;
            const QChar first = key.at(0);
            // The first letter of a key picks the class, counted from A as 0. A key "C" with the
            // value 5 adds 10 to class 2 when the word weighs 2; keys that start otherwise are
            // logged and left out.
            if (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) {
                profile[first.toLatin1() - 'A'] += weight * definitions.value(key).toDouble();
            } else {
                Logger() << QStringLiteral("Unknown key '%1' in section '%2'")
                                .arg(key, section.key());
            }
        }
        definitions.endGroup();
    }

    if (profileGrid) {
        profileGrid->setOdosets(profile);
        on100();
        // Stored untrimmed, unlike the local text above, because profileForTheText compares the
        // untrimmed text.
        profileText = value(QStringLiteral("GODMatsText"))->toString();
    }
}

// Builds the full prompt from the brief, example formats and the vocabulary, and puts it into
// AIPromptPreview. This is more than a display: a batch with no sex or family chosen sends the
// preview as it stands when Next_2 is pressed.
void ODWizardPresenter::buildAIPromptPreview()
{
    const QString brief = globalText("AIBrief").trimmed();
    Value *preview = globalValue(QStringLiteral("AIPromptPreview"));
    if (brief.isEmpty()) {
        *preview = tr("[Type a description on step 1 before continuing.]");
        return;
    }
    // The command-line agent sends its prompt to the cloud whatever the
    // endpoint says, so it never gets the user's own files as for a local one.
    const bool local = globalText("AIProvider") != QLatin1String("claude-code")
        && isLocalEndpoint(globalText("AIBaseUrl"));
    const QList<CorpusExample> examples
        = loadExampleCorpus(local, globalBool("AIIncludeUserBRV"), globalText("FormatsDirectory"));
    const QString appendix
        = godVocabularyAppendix(Singleton<BrelvikConfig>::instance()->wizardIniPath());
    *preview = buildSystemPrompt(brief, examples, 0, appendix);
}

// Checks the settings and the brief, asks for consent and starts the calls. Whatever can refuse
// comes before composing is set, so a refusal leaves the earlier answers and the page commands as
// they were.
bool ODWizardPresenter::runAIDescribeAndFillOdosets()
{
    Logger() << "ODWizardPresenter::runAIDescribeAndFillOdosets: invoked";
    // The running batch writes its answers into variants by index. A second batch would clear the
    // list under it.
    if (composing) {
        Logger() << "runAIDescribeAndFillOdosets: a call is already running, ignoring";
        return false;
    }
    // The null service always exists; the settings tell whether a real one was built.
    if (!descriptionToTarget() || !globalBool("AIConfigured")) {
        Logger() << "runAIDescribeAndFillOdosets: gD2T null";
        showError(tr("Compose unavailable"),
                  tr("AI is not configured yet. Open Configuration → AI Settings to pick a "
                     "provider and enter an API key (or select a local provider like Ollama)."));
        return false;
    }
    const QString brief = globalText("AIBrief").trimmed();
    if (brief.isEmpty()) {
        showError(tr("Compose from description"),
                  tr("Please type a description on step 1 before continuing."));
        return false;
    }
    const QString preview = globalText("AIPromptPreview");
    // A preview the user has emptied does not count as a prompt; the brief is sent in its place.
    const bool hasPreview = !preview.trimmed().isEmpty();

    QStringList sexes;
    const char *const sexValues[][2]
        = { { "VarFemale", "Female" }, { "VarMale", "Male" }, { "VarUnisex", "Unisex" } };
    for (const auto &sex : sexValues) {
        if (globalBool(sex[0]))
            sexes.append(QLatin1String(sex[1]));
    }
    QStringList families;
    const char *const familyValues[][2]
        = { { "VarFamFloral", "Floral" },   { "VarFamChypre", "Chypre" },
            { "VarFamFougere", "Fougere" }, { "VarFamOriental", "Oriental" },
            { "VarFamWoody", "Woody" },     { "VarFamFresh", "Fresh" } };
    for (const auto &family : familyValues) {
        if (globalBool(family[0]))
            families.append(QLatin1String(family[1]));
    }
    const QList<CompositionVariant> pairs = composeVariants(sexes, families, 6);
    // The preview was built from the plain brief. As soon as a sex or family is chosen, the brief
    // needs a suffix for each pair, so the preview is used for the single plain pair alone.
    const bool singleDefault
        = pairs.size() == 1 && pairs.first().sex.isEmpty() && pairs.first().family.isEmpty();

    if (CloudConsent::Gate *gate = cloudConsentGate()) {
        QVariantMap payload;
        payload.insert(QStringLiteral("brief"), brief);
        payload.insert(QStringLiteral("variations"), int(pairs.size()));
        // The prompt goes into the question just when it is what will be sent; otherwise the brief
        // and the number of calls describe the batch.
        if (singleDefault && hasPreview)
            payload.insert(QStringLiteral("prompt"), preview);
        // One answer covers the whole batch, so the user is not asked again for each variation.
        const int answer
            = gate->ask(globalText("AIProvider"), globalText("AIBaseUrl"), payload);
        if (answer == CloudConsent::Cancel) {
            Logger() << "runAIDescribeAndFillOdosets: user declined consent";
            *globalValue(QStringLiteral("Message")) = tr("Cancelled — no cloud call sent.");
            return false;
        }
    }

    // The last composition stays on disk until this batch has one to replace
    // it with, so a batch that fails entirely leaves it restorable.
    composing = true;
    variants.clear();
    // Shared by the calls of this batch: startVariant passes it on with the settings, and
    // cancelOnQuit sets it.
    batchCancel = makeAICancelFlag();
    // Both ways off the page are closed while calls run. finishVariantBatch opens them again
    // whatever the outcome.
    command(QStringLiteral("Back_2"))->setEnabled(false);
    command(QStringLiteral("Next_2"))->setEnabled(false);

    for (const CompositionVariant &pair : pairs) {
        ComposeVariant variant;
        variant.gender = pair.sex;
        variant.family = pair.family;
        variant.usePrompt = singleDefault && hasPreview;
        // An edited preview is a complete prompt and goes out unchanged; otherwise the brief is
        // extended by the sex and family of its pair.
        variant.brief = variant.usePrompt ? preview : brief + variantBriefSuffix(pair);
        variants.append(variant);
    }
    // Starts the first call only. The end of each call starts the next, so the list must be
    // complete before this line.
    startVariant(0);
    return false;
}

// Starts the call for one variant; its handler stores the answer and moves on to the next index.
// An index outside the list closes the batch, which also gives an empty batch its page commands
// back.
void ODWizardPresenter::startVariant(int index)
{
    if (index < 0 || index >= variants.size()) {
        finishVariantBatch();
        return;
    }
    const ComposeVariant &variant = variants.at(index);
    *globalValue(QStringLiteral("Status")) = variants.size() < 2
        ? tr("Composing… contacting AI provider in the background; you can keep working.")
        : tr("Composing variation %1/%2 (%3)…")
              .arg(index + 1)
              .arg(variants.size())
              .arg(variantLabel({ variant.gender, variant.family }));

    // The settings are read here, on the GUI thread; the task only gets a copy.
    const AISettingsSnapshot settings = AISettingsSnapshot::fromValues(batchCancel);
    auto *watcher = new QFutureWatcher<IDescriptionToTarget::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, index] {
        IDescriptionToTarget::Result result = watcher->result();
        watcher->deleteLater();
        if (index >= 0 && index < variants.size()) {
            // Cleaned before it is stored, so that makeVariations and saveLastCompose can take the
            // target as it is.
            result.target = cleanTarget(result.target);
            variants[index].result = result;
            // An answer counts as good when it carries no error text. A failed call does not stop
            // the batch.
            variants[index].ok = result.providerError.isEmpty();
        }
        // After a quit the rest of the batch is not called.
        if (index + 1 < variants.size() && !isCancelled(batchCancel))
            startVariant(index + 1);
        else
            finishVariantBatch();
    });
    // The task gets copies, because the reference points into variants, which belongs to the GUI
    // thread and can change while the call runs.
    const QString brief = variant.brief;
    const bool usePrompt = variant.usePrompt;
    // So is the folder of the run's file.
    const QString runsFolder = runsDirectory();
    watcher->setFuture(QtConcurrent::run(&describePool(), [brief, usePrompt, settings, runsFolder] {
        return describeWorker(brief, usePrompt, settings, runsFolder);
    }));
}

// Runs on the pool's thread and works from its arguments, not from Values. A failure comes back as
// text in providerError, which the handler in startVariant reads.
IDescriptionToTarget::Result ODWizardPresenter::describeWorker(const QString &brief,
                                                               bool usePrompt,
                                                               const AISettingsSnapshot &settings,
                                                               const QString &runsFolder)
{
    IDescriptionToTarget::Result result;
    std::unique_ptr<ConfiguredD2T> service = createConfiguredD2T(settings);
    if (!service) {
        result.providerError = tr("AI is not configured.");
        return result;
    }

    AgentStepSpec step;
    step.name = QStringLiteral("describeToTarget");
    step.modelId = QStringLiteral("ai/d2t");
    // The step captures result, service and brief by reference. It relies on start() having run it
    // before returning, and so does the code below, which reads result straight away.
    step.function = [&result, &service, &brief, usePrompt](const QVariantMap &) {
        result = usePrompt ? service->describeFromPrompt(brief) : service->describe(brief);
        QVariantMap output;
        output.insert(QStringLiteral("target"), result.target.toString());
        output.insert(QStringLiteral("sex"), result.sex);
        output.insert(QStringLiteral("family"), result.family);
        const std::pair<const char *, const QString *> optional[] = {
            { "name", &result.name },         { "tone", &result.tone },
            { "topNotes", &result.topNotes }, { "heartNotes", &result.heartNotes },
            { "baseNotes", &result.baseNotes }, { "market", &result.market },
            { "memo", &result.memo },         { "prompt", &result.prompt },
            { "rawResponse", &result.rawResponse },
        };
        // Empty fields are left out of the step's output, so a key that is present has content.
        for (const auto &field : optional) {
            if (!field.second->isEmpty())
                output.insert(QLatin1String(field.first), *field.second);
        }
        if (!result.providerError.isEmpty()) {
            output.insert(QStringLiteral("providerError"), result.providerError);
            output.insert(QStringLiteral("_error"), result.providerError);
        }
        return output;
    };

    AgentRunner runner(runsFolder);
    runner.start(QStringLiteral("describe"), brief, { step }, QVariantMap());
    const AgentRun &run = runner.currentRun();
    if (result.providerError.isEmpty() && run.status == QLatin1String("failed")) {
        // A failed run never counts as an answer, even when its step left no text.
        const QString error = run.steps.isEmpty() ? QString() : run.steps.first().error;
        result.providerError = error.isEmpty() ? tr("AI call failed") : error;
    }

    QString body;
    if (!result.rawResponse.isEmpty())
        body = result.rawResponse;
    else if (!result.providerError.isEmpty())
        body = QStringLiteral("(no body — error: ") + result.providerError + QLatin1Char(')');
    else
        body = QStringLiteral("(empty response)");
    qInfo().noquote() << "===== GOD AI model response (raw) =====\n"
                      << body << QStringLiteral("\n") + QString(39, QLatin1Char('='));
    return result;
}

// Fills the switch with the labels of the good variants in the order of okVariants. Position k of
// the switch therefore stands for okVariants[k], which onVariantSwitchIndex relies on.
void ODWizardPresenter::refillVariantSwitch()
{
    // Clearing and adding entries can move the switch's index. The flag makes onVariantSwitchIndex
    // ignore that, or answers would be applied while the list is half filled.
    fillingSwitch = true;
    command(QStringLiteral("VariantSwitchClear"))->execute();
    for (int index : qAsConst(okVariants)) {
        const ComposeVariant &variant = variants.at(index);
        *value(QStringLiteral("VariantSwitchAdd")) = variantLabel({ variant.gender, variant.family });
    }
    fillingSwitch = false;
    *globalValue(QStringLiteral("ShowVariantSwitch")) = okVariants.size() > 1;
}

// Closes a batch: page commands back on, good answers collected, failures told, and the first good
// answer applied and shown. Page 2 opens only if at least one call succeeded.
void ODWizardPresenter::finishVariantBatch()
{
    composing = false;
    command(QStringLiteral("Back_2"))->setEnabled(true);
    command(QStringLiteral("Next_2"))->setEnabled(true);
    *globalValue(QStringLiteral("Status")) = QString();

    // Holds indices into variants rather than copies, so failed variants stay in the list without
    // shifting the others. If number 1 of 0 to 3 failed, this becomes 0, 2, 3.
    okVariants.clear();
    for (int i = 0; i < variants.size(); ++i) {
        if (variants.at(i).ok)
            okVariants.append(i);
    }

    if (okVariants.isEmpty()) {
        // With no good answer at all, the error of the first call stands for the batch.
        const QString error = variants.isEmpty() ? QString() : variants.first().result.providerError;
        const QString message = tr("AI call failed: %1").arg(error);
        Logger() << QStringLiteral("finishVariantBatch: all variants failed: ") + error;
        *globalValue(QStringLiteral("Message")) = message;
        showError(tr("Compose failed"), message);
        return;
    }

    // Two failures among six still give a usable batch. They are counted in one message with the
    // first error text, and the four good answers go on.
    const int failed = variants.size() - okVariants.size();
    if (failed > 0) {
        QString firstError;
        for (const ComposeVariant &variant : qAsConst(variants)) {
            if (!variant.ok && !variant.result.providerError.isEmpty()) {
                firstError = variant.result.providerError;
                break;
            }
        }
        showError(tr("Some variations failed"),
                  tr("%1 of %2 variations failed and were skipped.\n%3")
                      .arg(failed)
                      .arg(variants.size())
                      .arg(firstError));
    }

    refillVariantSwitch();
    currentVariant = okVariants.first();
    *value(QStringLiteral("VariantSwitchIndex")) = QString();
    applyAIResult(variants.at(currentVariant).result);
    saveLastCompose();
    (*Singleton<CommandRepository>::instance())[QStringLiteral("ShowGOD")]->execute();
    *value(QStringLiteral("PageIndex")) = 2;
}

// An empty or unknown sex gives an empty word, so that neither the text nor the summary shows a
// made-up gender.
QString ODWizardPresenter::genderWord(const QString &sex)
{
    const QString trimmed = sex.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const Gender gender = Gender::fromString(trimmed);
    if (gender.toString() == QLatin1String("Unknown"))
        return QString();
    return gender.toDisplayString();
}

// The lines serve both the summary on the page and the memo of a variation. Blank fields drop out
// in appendField.
QStringList ODWizardPresenter::resultFields(const IDescriptionToTarget::Result &result) const
{
    QStringList fields;
    appendField(fields, tr("Name"), result.name);
    appendField(fields, tr("Family"), result.family);
    appendField(fields, tr("Sex"), genderWord(result.sex));
    appendField(fields, tr("Tone"), result.tone);
    appendField(fields, tr("Top notes"), result.topNotes);
    appendField(fields, tr("Heart notes"), result.heartNotes);
    appendField(fields, tr("Base notes"), result.baseNotes);
    appendField(fields, tr("Market"), result.market);
    appendField(fields, tr("Memo"), result.memo);
    return fields;
}

// Makes one answer the current one: its classes go to the grid, its words to the empty sections of
// the text, and summary, message and variant list follow.
void ODWizardPresenter::applyAIResult(const IDescriptionToTarget::Result &result)
{
    // Kept apart from the grid and unscaled, so that onRestoreAIOdosets can bring the answer back
    // after the user has edited the amounts.
    aiTarget = cleanTarget(result.target);
    if (profileGrid) {
        profileGrid->setOdosets(aiTarget);
        on100();
    }

    const QString gender = genderWord(result.sex);
    // The note headings end in a colon and need a blank before the notes. Labels in angle brackets
    // take their value directly.
    auto withBlank = [](const QString &notes) {
        const QString trimmed = notes.trimmed();
        return trimmed.isEmpty() ? QString() : QLatin1Char(' ') + trimmed;
    };
    // Filled sections keep their text. Showing another variant therefore changes the profile and
    // the summary, but not names or notes that already stand in the text.
    insertAfterLabel(templateLabels[NameLabel], result.name.trimmed());
    insertAfterLabel(templateLabels[FamilyLabel], result.family.trimmed());
    insertAfterLabel(templateLabels[GenderLabel], gender);
    insertAfterLabel(templateLabels[HeartNotesLabel], withBlank(result.heartNotes));
    insertAfterLabel(templateLabels[TopNotesLabel], withBlank(result.topNotes));
    insertAfterLabel(templateLabels[BaseNotesLabel], withBlank(result.baseNotes));
    insertAfterLabel(templateLabels[ToneLabel], result.tone.trimmed());
    insertAfterLabel(templateLabels[ProductLabel], result.market.trimmed());
    insertAfterLabel(templateLabels[MemoLabel], result.memo.trimmed());

    const QString targetText = aiTarget.toString();
    QStringList lines = resultFields(result);
    // createFormula leaves this line out of the memo again and finds it by the same translated
    // word, so both places must use it alike.
    lines.append(tr("Odosets") + QStringLiteral(": ") + targetText);
    *value(QStringLiteral("GODSummary")) = lines.join(QLatin1Char('\n'));

    Logger() << QStringLiteral("applyAIResult: filled Odosets ") + targetText;
    // Noted after the insertions above: the text now contains them, and the profile belongs to it.
    // Otherwise profileForTheText would recompute the profile from the words if AI is switched
    // off.
    profileText = value(QStringLiteral("GODMatsText"))->toString();

    QStringList parts;
    if (!result.family.trimmed().isEmpty())
        parts.append(tr("family: %1").arg(result.family.trimmed()));
    if (!gender.isEmpty())
        parts.append(tr("sex: %1").arg(gender));
    const QString extra
        = parts.isEmpty() ? QString() : tr(" (%1)").arg(parts.join(QStringLiteral(", ")));
    *globalValue(QStringLiteral("Message")) = tr("AI returned Odosets: %1%2").arg(targetText, extra);

    // The list names the current variant, so it has to follow the change.
    updateFinishVariantsList();
}

// Translates the position in the switch into an index of variants. With okVariants holding 0, 2
// and 3, position 1 shows variant 2. Positions outside the list, such as -1 for no choice, are
// ignored.
void ODWizardPresenter::onVariantSwitchIndex(int comboPos)
{
    if (fillingSwitch || comboPos < 0 || comboPos >= okVariants.size())
        return;
    currentVariant = okVariants.at(comboPos);
    applyAIResult(variants.at(currentVariant).result);
}

// Brings back the classes of the answer last applied and scales them again. The text is not
// touched.
void ODWizardPresenter::onRestoreAIOdosets()
{
    if (!profileGrid)
        return;
    // A null target means that no answer with any classes has been applied yet.
    if (aiTarget.isNull()) {
        *globalValue(QStringLiteral("Message")) = tr("No AI Odosets to restore yet.");
        return;
    }
    profileGrid->setOdosets(aiTarget);
    on100();
    *globalValue(QStringLiteral("Message"))
        = tr("Restored the AI's Odoset values: %1").arg(aiTarget.toString());
}

// Announces what onFinish will make and follows the same switches. Without AI or good answers the
// list is empty.
void ODWizardPresenter::updateFinishVariantsList()
{
    Value *list = value(QStringLiteral("FinishVariantsList"));
    if (!globalBool("UseAIDescribe") || okVariants.isEmpty()) {
        *list = QString();
        return;
    }
    const QString suffix = globalBool("GenerateLongevityVariants")
        ? QLatin1Char('\n') + tr("(× Light / Balanced / Long longevity versions)")
        : QString();
    auto label = [this](int index) {
        const ComposeVariant &variant = variants.at(index);
        return variantLabel({ variant.gender, variant.family });
    };
    // "All" needs at least two good answers, as in onFinish; with one, the text for the selected
    // variation is used.
    if (globalBool("GenerateAllVariants") && okVariants.size() > 1) {
        QStringList lines;
        for (int k = 0; k < okVariants.size(); ++k)
            lines.append(QStringLiteral("%1. %2").arg(k + 1).arg(label(okVariants.at(k))));
        *list = tr("Will generate all %n variation(s), one formula column each:", nullptr,
                   okVariants.size())
            + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + suffix;
        return;
    }
    // Falls back to the first good answer when none is current, like finishPositions.
    const int shown = currentVariant >= 0 && currentVariant < variants.size() ? currentVariant
                                                                               : okVariants.first();
    *list = tr("Will generate the selected variation:") + QLatin1Char('\n') + label(shown) + suffix;
}

// The memo of a variation is the answer's fields under a marker built from provider, endpoint,
// model and the present time in UTC.
QString ODWizardPresenter::composedMemo(IDescriptionToTarget::Result result)
{
    const QString lines = resultFields(result).join(QLatin1Char('\n'));
    const QString marker = aiProvenanceMarker(globalText("AIProvider"), globalText("AIBaseUrl"),
                                              globalText("AIModel"),
                                              QDateTime::currentDateTimeUtc());
    return prependProvenanceMarker(lines, marker);
}

// Stores the good answers so that they can be offered again at the next start. Failed ones are
// skipped, which is why loadLastCompose may mark whatever it reads as good.
void ODWizardPresenter::saveLastCompose()
{
    QJsonArray stored;
    for (const ComposeVariant &variant : qAsConst(variants)) {
        if (!variant.ok)
            continue;
        const IDescriptionToTarget::Result &r = variant.result;
        // "family" is the family the user chose for the variant and "resFamily" the one the answer
        // gave. loadLastCompose reads these keys by the same names.
        stored.append(QJsonObject {
            { QStringLiteral("gender"), variant.gender },
            { QStringLiteral("family"), variant.family },
            { QStringLiteral("target"), r.target.toString() },
            { QStringLiteral("name"), r.name },
            { QStringLiteral("resFamily"), r.family },
            { QStringLiteral("sex"), r.sex },
            { QStringLiteral("tone"), r.tone },
            { QStringLiteral("topNotes"), r.topNotes },
            { QStringLiteral("heartNotes"), r.heartNotes },
            { QStringLiteral("baseNotes"), r.baseNotes },
            { QStringLiteral("market"), r.market },
            { QStringLiteral("memo"), r.memo },
        });
    }
    const QJsonObject top {
        { QStringLiteral("brief"), globalText("AIBrief") },
        { QStringLiteral("savedAt"),
          QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
        { QStringLiteral("variants"), stored },
    };
    const QString path = lastComposePath();
    // The folder may not exist yet, and saving does not get far without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A file that cannot be written leaves the composition in the wizard only.
    if (!AtomicFile::save(path, QJsonDocument(top).toJson(QJsonDocument::Indented)))
        Logger() << "saveLastCompose: could not write" << path;
}

// Replaces variants and okVariants by the stored answers. False means that there was nothing to
// read, and the present composition is then unchanged.
bool ODWizardPresenter::loadLastCompose()
{
    QFile file(lastComposePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray stored
        = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("variants")).toArray();
    // Tested before the lists are cleared. A file that does not parse ends here as well, since it
    // yields an empty array.
    if (stored.isEmpty())
        return false;

    variants.clear();
    okVariants.clear();
    for (const QJsonValue &entry : stored) {
        const QJsonObject object = entry.toObject();
        auto text = [&object](const char *key) {
            return object.value(QLatin1String(key)).toString();
        };
        ComposeVariant variant;
        variant.gender = text("gender");
        variant.family = text("family");
        // Cleaned again, because the numbers come from a text file and need not be what was once
        // written.
        variant.result.target = cleanTarget(Odosets::fromString(text("target"), false));
        variant.result.name = text("name");
        variant.result.family = text("resFamily");
        variant.result.sex = text("sex");
        variant.result.tone = text("tone");
        variant.result.topNotes = text("topNotes");
        variant.result.heartNotes = text("heartNotes");
        variant.result.baseNotes = text("baseNotes");
        variant.result.market = text("market");
        variant.result.memo = text("memo");
        variant.ok = true;
        // Taken before the append, so the size is the index that the variant is about to get.
        okVariants.append(variants.size());
        variants.append(variant);
    }
    return true;
}

// The first value other than 0 starts the timer; resumeOffered keeps further changes of
// "Initialized2" from asking again.
void ODWizardPresenter::armResumeOffer(int initialized)
{
    if (initialized == 0 || resumeOffered)
        return;
    resumeOffered = true;
    QTimer::singleShot(resumeDelayMsec, this, &ODWizardPresenter::offerResumeIfAny);
}

// Looks into the file before asking, so the question appears only when there are variants to
// restore and can name their number.
void ODWizardPresenter::offerResumeIfAny()
{
    const QString path = lastComposePath();
    if (!QFileInfo::exists(path))
        return;
    // Only a file that reads as a composition without variants is removed: one
    // that cannot be opened or parsed may still be readable later.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Closed before clearLastCompose can remove the file, as Windows does not delete a file that
    // is still open this way.
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonValue stored = document.object().value(QStringLiteral("variants"));
    if (!stored.isArray())
        return;
    const int count = stored.toArray().size();
    if (count == 0) {
        clearLastCompose();
        return;
    }
    confirm(tr("Resume last composition?"),
            tr("Your last AI composition (%1 variation(s)) was not turned into a formula. "
               "Restore it so you don't lose the work?")
                .arg(count),
            [this] { restoreLastCompose(); });
}

// Leads to the state that finishVariantBatch leaves after a good batch: switch filled, first
// answer applied, page 2 shown. UseAIDescribe is set before the answer is applied, because the
// variant list stays empty without it.
void ODWizardPresenter::restoreLastCompose()
{
    // A file gone or spoilt since the question: nothing to restore, and it
    // is left as it is.
    if (!loadLastCompose())
        return;
    *globalValue(QStringLiteral("UseAIDescribe")) = true;
    refillVariantSwitch();
    currentVariant = okVariants.first();
    *value(QStringLiteral("VariantSwitchIndex")) = QString();
    applyAIResult(variants.at(currentVariant).result);
    (*Singleton<CommandRepository>::instance())[QStringLiteral("ShowGOD")]->execute();
    *value(QStringLiteral("PageIndex")) = 2;
    *globalValue(QStringLiteral("Message")) = tr("Restored your last AI composition.");
}

void ODWizardPresenter::cancelOnQuit()
{
    // The running call ends "cancelled"; quitting waits for that call alone.
    if (batchCancel)
        batchCancel->store(true);
    // Blocks until the pool is idle. The flag has to be set before this, or quitting could last as
    // long as the call itself.
    describePool().waitForDone();
}

// Material scope and formula creation.

QFlags<RMFilter::Option> ODWizardPresenter::scopeOptions(int *application)
{
    // Collects the ticked limits as filter options and reports the chosen application through the
    // pointer, which may be null. AllergenFree is a global setting and applies on top of any
    // choice, even MatAll.
    auto ticked = [this](const char *name) { return bool(*value(QLatin1String(name))); };
    QFlags<RMFilter::Option> options;
    int number = 0;
    // With MatAll ticked the other boxes are not read, and the application number stays 0.
    if (!ticked("MatAll")) {
        const std::pair<const char *, RMFilter::Option> bits[] = {
            { "MatStock", RMFilter::StockOnly },
            { "MatNatural", RMFilter::NaturalOnly },
            { "MatFlavour", RMFilter::FlavourOnly },
            { "MatPerfumeApp", RMFilter::PerfumeApplication },
            { "MatFlavourApp", RMFilter::FlavourApplication },
            { "Water", RMFilter::SolubleInWater },
            { "Ethanol", RMFilter::SolubleInEthanol },
            { "PG", RMFilter::SolubleInPropyleneGlycol },
            { "Oil", RMFilter::SolubleInFixedOil },
            { "MatQuen", RMFilter::QuenarisOnly },
            { "MatNorvex", RMFilter::NorvexOnly },
        };
        for (const auto &bit : bits) {
            if (ticked(bit.first))
                options |= bit.second;
        }
        // The lists count from 0 and the filter's applications from 1, with 0 left for none: the
        // first entry gives 1. Should both boxes be ticked, flavour wins.
        if (ticked("MatFlavourApp"))
            number = int(*value(QStringLiteral("FlavourAppIndex"))) + 1;
        else if (ticked("MatPerfumeApp"))
            number = int(*value(QStringLiteral("PerfumeAppIndex"))) + 1;
    }
    if (globalBool("AllergenFree"))
        options |= RMFilter::AllergenFree;
    if (application)
        *application = number;
    return options;
}

void ODWizardPresenter::onMatAll(Value v)
{
    // Reacts to ticking alone. Unticking arrives here when one of the narrower boxes is chosen,
    // and must not clear that box again.
    if (!bool(v))
        return;
    for (const char *name : { "MatQuen", "MatStock", "MatNatural", "MatFlavour", "MatPerfumeApp",
                              "MatFlavourApp", "Water", "Ethanol", "PG", "Oil" })
        value(QLatin1String(name))->setVarValue(Value(false));
}

// The narrower limits can be combined with each other but not with MatAll, so ticking one unticks
// MatAll. The stock, natural and flavour handlers share this.
void ODWizardPresenter::onMatQuen(Value v)
{
    if (bool(v))
        value(QStringLiteral("MatAll"))->setVarValue(Value(false));
}

void ODWizardPresenter::onMatStock(Value v)
{
    onMatQuen(v);
}

void ODWizardPresenter::onMatNatural(Value v)
{
    onMatQuen(v);
}

void ODWizardPresenter::onMatFlavour(Value v)
{
    onMatQuen(v);
}

// The two applications exclude each other. Ticking this one unticks MatFlavourApp, whose handler
// then sets FlavourAppVisible to false; unticking it does the same for PerfumeAppVisible.
void ODWizardPresenter::onMatPerfumeApp(Value v)
{
    if (bool(v)) {
        for (const char *name : { "MatAll", "MatFlavourApp", "NoneAppVisible" })
            value(QLatin1String(name))->setVarValue(Value(false));
    } else {
        value(QStringLiteral("PerfumeAppVisible"))->setVarValue(Value(false));
    }
}

// The counterpart of onMatPerfumeApp with the two applications exchanged.
void ODWizardPresenter::onMatFlavourApp(Value v)
{
    if (bool(v)) {
        for (const char *name : { "MatAll", "MatPerfumeApp", "NoneAppVisible" })
            value(QLatin1String(name))->setVarValue(Value(false));
    } else {
        value(QStringLiteral("FlavourAppVisible"))->setVarValue(Value(false));
    }
}

// Marks that formulas are being made and disables Finish for its lifetime. It remembers what it
// found, so scopes can nest: the one in createFormula sees finishing already set by onFinish and
// leaves it set when it ends.
ODWizardPresenter::FinishScope::FinishScope(ODWizardPresenter *presenter)
    : m_presenter(presenter)
    , m_wasFinishing(presenter->finishing)
    , m_wasEnabled(presenter->command(QStringLiteral("Finish"))->isEnabled())
{
    m_presenter->finishing = true;
    if (m_wasEnabled)
        m_presenter->command(QStringLiteral("Finish"))->setEnabled(false);
}

// Runs on every way out of the method that holds the scope, so an early return cannot leave Finish
// disabled. Only the scope that disabled the command enables it again.
ODWizardPresenter::FinishScope::~FinishScope()
{
    m_presenter->finishing = m_wasFinishing;
    if (m_wasEnabled)
        m_presenter->command(QStringLiteral("Finish"))->setEnabled(true);
}

// Fills candidates with the visible materials that pass the scope options. An empty result is
// reported to the user here, so callers just stop on false.
bool ODWizardPresenter::findCandidates(QList<RawMaterial> *candidates, bool timed)
{
    int application = 0;
    const QFlags<RMFilter::Option> options = scopeOptions(&application);
    *globalValue(QStringLiteral("Message")) = tr("Looking for suitable materials...");
    // Lets the message appear before the search holds the GUI thread. Other slots can run in this
    // pass as well, which is what the finishing flag is for.
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    candidates->clear();
    // Without a material store the list stays empty and ends in the same error as a scope that is
    // too narrow.
    if (IRMService *store = rmService())
        *candidates = RMFilter(store->visibleMaterials()).apply(options, application).materials();
    if (timed)
        qDebug().noquote() << "Suitable materials search took " << clock.elapsed();

    // The engines take MaxMaterials as an upper limit: any scope with a
    // material in it can make a formula.
    if (candidates->isEmpty()) {
        showError(tr("Error"), tr("No materials found for selected options"));
        return false;
    }
    return true;
}

QString ODWizardPresenter::synthesisDescriptors() const
{
    // value() is not const, hence the cast; the Value is only read here.
    QString text = const_cast<ODWizardPresenter *>(this)->value(QStringLiteral("GODMatsText"))->toString();
    // Stops before SeparatorLabel, so the labels are removed while the separator rows remain in
    // the text given to the engine.
    for (int i = NameLabel; i < SeparatorLabel; ++i) {
        if (!templateLabels[i].isEmpty())
            text.remove(templateLabels[i], Qt::CaseSensitive);
    }
    return text;
}

// The limits that hold for each formula of a run. createFormula and makeVariations add the notes
// of an answer, and makeVariations also sets the longevity; 0 is the balanced middle between -1
// and 1.
IFormulaSynthesis::Constraints ODWizardPresenter::baseConstraints() const
{
    IFormulaSynthesis::Constraints constraints;
    constraints.maxMaterials = int(*globalValue(QStringLiteral("MaxMaterials")));
    constraints.maxBudget = double(*globalValue(QStringLiteral("MaxBudget")));
    constraints.respectIFRA = globalBool("RespectIFRA");
    constraints.respectFEMA = globalBool("RespectFEMA");
    constraints.noteBias = double(*globalValue(QStringLiteral("NoteBias")));
    constraints.longevityBias = 0.0;
    constraints.descriptors = synthesisDescriptors();
    return constraints;
}

// Scales the amounts to a given total. Amounts of 10 and 40 with a total of 1000 become 200 and
// 800. An empty result tells the caller that there is no formula.
FormulaValues ODWizardPresenter::scaledAmounts(const FormulaValues &values, double total)
{
    double sum = 0;
    for (double amount : values)
        sum += amount;
    // Catches what cannot be scaled: no amounts, a sum of 0 or below, or a sum or total that is
    // infinite or NaN. The division below then has a positive divisor.
    if (values.isEmpty() || !std::isfinite(sum) || !(sum > 0) || !std::isfinite(total)
        || !(total > 0))
        return FormulaValues();
    FormulaValues scaled;
    // Rounded to two decimals one by one, so the sum can miss the total slightly: three equal
    // parts of 100 become 33.33 each and add up to 99.99.
    for (auto it = values.begin(); it != values.end(); ++it)
        scaled.insert(it.key(), QString::number(it.value() * total / sum, 'f', 2).toDouble());
    return scaled;
}

// Adds a 0 for each material that the column holds and the new formula lacks, so old amounts do
// not remain beside new ones. A column with A 5 and B 3 that is to get B 10 and C 4 yields A 0, B
// 10, C 4.
FormulaValues ODWizardPresenter::replacingColumn(const FormulaValues &values, int column) const
{
    FormulaValues replacing = values;
    if (!grid)
        return replacing;
    const FormulaValues held = grid->columnValues(column);
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (!replacing.contains(it.key()))
            replacing.insert(it.key(), 0);
    }
    return replacing;
}

// Makes one formula in column 1 from the profile as it stands in the grid, with the user's edits.
// makeVariations differs here: it solves the target of each answer directly.
void ODWizardPresenter::createFormula()
{
    if (!grid) {
        Logger() << "ODWizardPresenter::createFormula: no fomula model!";
        return;
    }
    FinishScope scope(this);
    QList<RawMaterial> candidates;
    if (!findCandidates(&candidates, true))
        return;

    Value *message = globalValue(QStringLiteral("Message"));
    *message = tr("Generating formula...");
    QCoreApplication::processEvents();

    // Edits in the grid can have moved the sum away from 100, so the profile is scaled once more
    // before it is read.
    on100();
    const Odosets target = profileGrid ? profileGrid->odosets() : Odosets();
    qDebug().noquote() << "Target Odosets:" << target.toString();
    IFormulaSynthesis::Constraints constraints = baseConstraints();

    *message = tr("50% done...");
    QCoreApplication::processEvents();

    // Notes and tone come from the variant on show, and just while AI is in use. A text written by
    // hand reaches the engine through the descriptors alone.
    const bool fromVariant = globalBool("UseAIDescribe") && currentVariant >= 0
        && currentVariant < variants.size();
    if (fromVariant) {
        const IDescriptionToTarget::Result &result = variants.at(currentVariant).result;
        takeNotes(constraints, result);
    }

    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<IFormulaSynthesis> engine = gSyn.engine();
    const FormulaValues values
        = engine ? engine->solveForTarget(target, candidates, constraints) : FormulaValues();
    qDebug().noquote() << "gSyn->solveForTarget took " << clock.elapsed();
    QCoreApplication::processEvents();
    // The event pass above may have let the grid go, so it is tested again before it is written
    // to.
    if (!grid)
        return;

    // Amounts that add up to nothing, or to no number, are no formula.
    const FormulaValues scaled
        = scaledAmounts(values, double(*globalValue(QStringLiteral("RoundOff"))));
    if (scaled.isEmpty()) {
        grid->setWizardFormula(FormulaValues(), 1);
        return;
    }
    grid->setWizardFormula(replacingColumn(scaled, 1), 1);

    QString memo;
    // A summary exists once an answer was applied and becomes the memo without its profile line.
    // Otherwise the memo is the description section of the text.
    const QString summary = value(QStringLiteral("GODSummary"))->toString();
    if (!summary.isEmpty()) {
        const QString profileLine = tr("Odosets") + QLatin1Char(':');
        QStringList kept;
        const QStringList lines = summary.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (!line.startsWith(profileLine))
                kept.append(line);
        }
        memo = kept.join(QLatin1Char('\n')).trimmed();
    } else {
        const QString text = value(QStringLiteral("GODMatsText"))->toString();
        const QString lf = QStringLiteral("\n");
        memo = sectionText(text, templateLabels[DescriptionLabel], templateLabels[SeparatorLabel],
                           text.length(),
                           templateLabels[HeartNotesLabel] + lf + templateLabels[TopNotesLabel] + lf
                               + templateLabels[BaseNotesLabel] + lf,
                           true)
                   .trimmed();
    }
    // The marker is put in front whenever AI is on, including for a memo that would otherwise be
    // empty.
    if (globalBool("UseAIDescribe")) {
        const QString marker = aiProvenanceMarker(globalText("AIProvider"), globalText("AIBaseUrl"),
                                                  globalText("AIModel"),
                                                  QDateTime::currentDateTimeUtc());
        memo = prependProvenanceMarker(memo, marker);
    }
    // An empty memo is not written, so the one the formula may already have stays.
    if (!memo.isEmpty())
        grid->setFormulaMemo(1, memo);

    // Needed after replacingColumn, whose zeros can leave rows without an amount in any column.
    grid->removeEmptyRows();
    (*Singleton<CommandRepository>::instance())[QStringLiteral("SortOdosets")]->execute();
    // The last composition is done with only when its shown variant became a formula.
    if (fromVariant)
        clearLastCompose();

    // The timer is bound to this object, so the closing messages are dropped if the presenter is
    // gone before the delay ends.
    QTimer::singleShot(completionDelayMsec, this, [this] {
        *globalValue(QStringLiteral("Status")) = tr("The Wizard has completed it's calculations.");
        (*Singleton<CommandRepository>::instance())[QStringLiteral("QuickStart")]->execute();
        *globalValue(QStringLiteral("Message"))
            = tr("This appears to be the best match to your request based on your current database");
    });
}

// Indices into variants that Finish will use: all good answers, or the current one, or the first
// good one when none is current. The list is empty if there is no answer.
QList<int> ODWizardPresenter::finishPositions() const
{
    if (globalBool("GenerateAllVariants"))
        return okVariants;
    if (currentVariant < 0)
        return okVariants.isEmpty() ? QList<int>() : QList<int> { okVariants.first() };
    return { currentVariant };
}

// Pairs each chosen variant with each longevity version, in the order of the columns. Two variants
// with three versions give six jobs: Light, Balanced and Long of the first, then of the second.
QList<ODWizardPresenter::VariationJob> ODWizardPresenter::variationJobs() const
{
    QList<VariationJob> versions;
    // The leading 0 is a placeholder that the loop below replaces by the variant's index; only
    // bias and label are used from these entries.
    if (globalBool("GenerateLongevityVariants"))
        versions = { { 0, -1.0, tr("Light") }, { 0, 0.0, tr("Balanced") }, { 0, 1.0, tr("Long") } };
    else
        versions = { { 0, 0.0, QString() } };

    QList<VariationJob> jobs;
    const QList<int> positions = finishPositions();
    for (int position : positions) {
        if (position < 0 || position >= variants.size())
            continue;
        const ComposeVariant &variant = variants.at(position);
        const QString label = variant.gender.isEmpty() && variant.family.isEmpty()
            ? QString()
            : variantLabel({ variant.gender, variant.family });
        for (const VariationJob &version : qAsConst(versions)) {
            // Each job takes one column, so the list ends when the grid's columns are used up and
            // further combinations are left out.
            if (jobs.size() >= FormulaGridModel::FormulaColumns)
                return jobs;
            QString jobLabel = label;
            // The version's name follows the variant's label after a blank, or stands alone when
            // the variant has no sex or family.
            if (!version.label.isEmpty())
                jobLabel = label.isEmpty() ? version.label : label + QLatin1Char(' ') + version.label;
            jobs.append({ position, version.bias, jobLabel });
        }
    }
    return jobs;
}

void ODWizardPresenter::createFormulaVariants(QString baseName)
{
    if (!grid) {
        Logger() << "ODWizardPresenter::createFormulaVariants: no fomula model!";
        return;
    }
    const QList<VariationJob> jobs = variationJobs();
    if (jobs.isEmpty())
        return;

    // Column 1 is onFinish's to check; the others are named before anything
    // of theirs is replaced.
    QStringList inUse;
    for (int column = 2; column <= jobs.size(); ++column) {
        // A column counts as used when it has a formula code or an amount, so a named formula that
        // is still empty is not replaced silently either.
        if (!grid->formulaCode(column).isEmpty() || grid->total(column) > 0)
            inUse.append(QString::number(column));
    }
    if (!inUse.isEmpty()) {
        // The jobs are copied into the answer's handler. Switching options while the question is
        // open does not change which columns were agreed to.
        confirm(tr("Columns in use"),
                tr("Formula columns %1 already hold formulas. Replace them?")
                    .arg(inUse.join(QStringLiteral(", "))),
                [this, jobs, baseName] { makeVariations(jobs, baseName); });
        return;
    }
    makeVariations(jobs, baseName);
}

// Makes the jobs one by one: solve, store the named formula, open it in its column, write lines
// and memo, then store it again with its content. A job that fails is skipped and the rest go on.
void ODWizardPresenter::makeVariations(const QList<VariationJob> &jobs, const QString &baseName)
{
    FinishScope scope(this);
    QList<RawMaterial> candidates;
    if (!findCandidates(&candidates, false))
        return;
    const IFormulaSynthesis::Constraints base = baseConstraints();
    const double roundOff = double(*globalValue(QStringLiteral("RoundOff")));
    // The composition as it stood when Finish was pressed: the event passes
    // below may start another.
    const QList<ComposeVariant> chosen = variants;
    // The shared pointer keeps this engine alive and the same for all jobs, even if another is
    // chosen during an event pass.
    const std::shared_ptr<IFormulaSynthesis> engine = gSyn.engine();
    IFormulasService *store = formulasService();
    Value *message = globalValue(QStringLiteral("Message"));

    int made = 0;
    // The first save that failed, and the first that stood without one of
    // its copies: told once, not once a variation.
    QString failure;
    QString warning;
    // Used for both saves of a job. A missing store counts as a failure like a refusal, and a
    // message that comes with a successful save is kept as the warning.
    const auto save = [&](Formula &formula, const QString &name, const char *refused) {
        QString problem;
        if (store && store->saveFormula(formula, &problem)) {
            if (warning.isEmpty())
                warning = problem;
            return true;
        }
        Logger() << refused << name << problem;
        if (failure.isEmpty())
            failure = problem.isEmpty() ? tr("Couldn't save formula %1").arg(name) : problem;
        return false;
    };
    for (int i = 0; i < jobs.size(); ++i) {
        const VariationJob &job = jobs.at(i);
        // The column depends on the job's place, not on how many succeeded. If job 2 of 3 gives no
        // formula, job 3 still goes to column 3.
        const int column = i + 1;
        *message = tr("Generating variation %1/%2…").arg(i + 1).arg(jobs.size());
        QCoreApplication::processEvents();
        if (!grid)
            break;

        const IDescriptionToTarget::Result &result = chosen.at(job.variant).result;
        IFormulaSynthesis::Constraints constraints = base;
        constraints.longevityBias = job.bias;
        takeNotes(constraints, result);
        // Solves the target of the answer itself, so edits in the profile grid have no influence
        // here.
        const FormulaValues values = engine
            ? engine->solveForTarget(result.target, candidates, constraints)
            : FormulaValues();
        const FormulaValues scaled = scaledAmounts(values, roundOff);
        if (scaled.isEmpty())
            continue;

        // The answer's own name comes first, then the base name the user gave, then "Untitled".
        // The label is added in brackets, which tells the versions of one variant apart.
        QString name = result.name.trimmed();
        if (name.isEmpty())
            name = baseName.trimmed();
        if (name.isEmpty())
            name = tr("Untitled");
        if (!job.label.isEmpty())
            name += QStringLiteral(" (") + job.label + QLatin1Char(')');

        Formula formula(name.toUpper(), QString());
        // Stored while still empty, before the grid is touched. A refusal at this point therefore
        // leaves the column as it was.
        if (!save(formula, name, "createFormulaVariants: the formula store refused"))
            continue;
        grid->openFormula(formula, column);
        grid->setOpened(column, false);
        // Has to follow openFormula, since replacingColumn reads what the column holds at that
        // moment.
        grid->setWizardFormula(replacingColumn(scaled, column), column);
        QString memo = composedMemo(result);
        if (!job.label.isEmpty())
            memo = tr("Variant: %1\n").arg(job.label) + memo;
        grid->setFormulaMemo(column, memo);
        // The stored formula is the column as it now stands: lines and memo.
        Formula stored = grid->formula(column);
        if (!save(stored, name, "createFormulaVariants: could not store the lines of"))
            continue;
        // Counts only jobs whose lines were stored, so the number told at the end matches the
        // formulas the store has accepted in full.
        ++made;
    }

    // The loop also ends when the grid has gone, so it is tested before the final tidying.
    if (grid) {
        grid->removeEmptyRows();
        (*Singleton<CommandRepository>::instance())[QStringLiteral("SortOdosets")]->execute();
        grid->calculateParameters();
        grid->setModified(true);
    }
    // The list of formulas on show is reloaded from the store, or the new ones would not appear in
    // it.
    if (auto *browser = addressedObject<FormulasModel>(*globalValue(QStringLiteral("FormulasModel")))) {
        if (store)
            browser->setFormulas(store->formulas());
    }
    if (!failure.isEmpty())
        showError(tr("Couldn't save formula"), failure);
    // Without a single stored formula there is no success to report, and the last composition
    // stays available.
    if (made < 1)
        return;
    // A variation that could not be stored whole can be made again from the
    // composition.
    if (failure.isEmpty())
        clearLastCompose();
    // The handler works on copies of made and warning, because the locals are gone when the timer
    // fires.
    QTimer::singleShot(completionDelayMsec, this, [this, made, warning] {
        QString status = tr("Generated %1 variations.").arg(made);
        if (!warning.isEmpty())
            status += QLatin1Char(' ') + warning;
        *globalValue(QStringLiteral("Status")) = status;
        (*Singleton<CommandRepository>::instance())[QStringLiteral("QuickStart")]->execute();
        *globalValue(QStringLiteral("Message"))
            = tr("%1 variations are in the formula columns — compare them side by side.").arg(made);
    });
}

// Chooses the way to finish. A filled column 1 is refused; several variations or longevity
// versions go to createFormulaVariants; a started formula in column 1 is filled by createFormula;
// otherwise the user is first asked to start one.
void ODWizardPresenter::onFinish()
{
    // Reachable again through the event passes while formulas are made.
    if (finishing) {
        Logger() << "ODWizardPresenter::onFinish: already creating formulas";
        return;
    }
    if (!grid) {
        Logger() << "ODWizardPresenter::onFinish: no fomula model!";
        return;
    }
    // Covers this call alone. The handlers of the questions below can run after it has ended, so
    // createFormula and makeVariations open scopes of their own.
    FinishScope scope(this);
    if (grid->total(1) > 0) {
        showError(tr("Column Formula '1' is not empty"),
                  tr("Please clear the whole column first or, set a new total for the column to "
                     "zero to clear the current materials"));
        return;
    }

    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    const QString angle = QStringLiteral("<");
    // A single good answer makes "all" the same as the current one, so it takes the simple path
    // unless longevity versions are wanted.
    const bool all = globalBool("GenerateAllVariants") && okVariants.size() > 1;
    const bool longevity = globalBool("GenerateLongevityVariants");
    if (globalBool("UseAIDescribe") && !okVariants.isEmpty() && (all || longevity)) {
        // The base name is asked for only if one of the chosen answers has no name of its own;
        // makeVariations uses it for just those.
        bool named = true;
        const QList<int> positions = finishPositions();
        for (int position : positions) {
            if (position < 0 || position >= variants.size()
                || variants.at(position).result.name.trimmed().isEmpty())
                named = false;
        }
        if (named) {
            createFormulaVariants(QString());
            return;
        }
        // The name in the text is proposed, and "Untitled" if its label has been removed.
        const QString proposal = sectionText(text, templateLabels[NameLabel], angle, text.length(),
                                             tr("Untitled"), false)
                                     .trimmed();
        getText(tr("Save variations"),
                tr("Base name for variations the AI did not name (the variant is appended to each):"),
                proposal, [this](const QVariant &name) { createFormulaVariants(name.toString()); });
        return;
    }

    // A code with a total of 0 means that a formula was started but is still empty, so it can take
    // the result directly.
    if (!grid->formulaCode(1).isEmpty()) {
        createFormula();
        return;
    }

    *globalValue(QStringLiteral("GODSuggestedName"))
        = sectionText(text, templateLabels[NameLabel], angle, text.length(), QString(), false)
              .trimmed();
    confirm(tr("Start New Formula?"),
            tr("Please start a formula in Column Formula '1'") + QLatin1Char('\n')
                + tr("Do you want to start a New Formula Now?"),
            [this] {
                (*Singleton<CommandRepository>::instance())[QStringLiteral("NewFileFromGOD")]
                    ->execute();
                // A cancelled name leaves column 1 without a formula to write into.
                if (grid && !grid->formulaCode(1).isEmpty())
                    createFormula();
                else
                    Logger() << "ODWizardPresenter::onFinish: no formula started in column 1";
            });
}
