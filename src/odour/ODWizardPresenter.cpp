/*
 * Drives the pages of an odour-design wizard around one descriptor text and one 26-class profile.
 * init() must run first: it finds the models, fills the template labels and writes the blank text.
 * A format picked from the list or read from a file goes through fillFromFormat(), which writes
 * the text with those labels and scales the profile to 100. Saving runs the other way:
 * formatFromText() cuts the text at the same labels through sectionText() and writeFormat() stores
 * the result. Labels and separators are thus a layout shared by writer and reader.
 */
#include "ODWizardPresenter.h"

#include "Command.h"
#include "Conversions.h"
#include "Factory.h"
#include "FileUtils.h"
#include "GODGridModel.h"
#include "IFormatsService.h"
#include "IRMService.h"
#include "Logger.h"
#include "Messages.h"
#include "PerfumeModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtConcurrent>

#include <stdexcept>

BRELVIK_REGISTER_CLASS(Presenter, ODWizardPresenter)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Must stay equal to templateLabels[SeparatorLabel] set in init(): the text is built with that
// one, while sectionText() looks for this one.
const QString separatorText = QString(35, QLatin1Char('=')) + QLatin1Char('\n');

// The launch of a format read back from the descriptor text. The text shows a
// launch on 1 January at midnight as its year alone and any other in Qt's
// date-time text form; both must read back as the launch they show, since the
// shared date reader takes neither.
QDateTime launchFromText(const QString &text)
{
    // The forms are tried from the most to the least specific, the bare year last: "1987" gives 1
    // January 1987. A text that fits none of them yields the present moment.
    QDate date = parseDate(text);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::TextDate).date();
    if (!date.isValid()) {
        bool ok = false;
        const int year = text.toInt(&ok, 10);
        if (ok && year > 0 && year <= 9999)
            date = QDate(year, 1, 1);
    }
    if (!date.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(date, QTime(0, 0));
}

// pageChange() reads the number from the sixth character on, so a name here needs a prefix of five
// characters, as "Next_" and "Back_" have.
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
    // Any position outside the label array gives an empty string instead of reading past its end.
    if (position < 0 || position >= LabelCount)
        return QString();
    return templateLabels[position];
}

void ODWizardPresenter::init()
{
    for (const char *name : pageCommands)
        connect(command(QLatin1String(name)), &Command::triggered, this,
                &ODWizardPresenter::pageChange);

    perfumeModel = qobject_cast<PerfumeModel *>(model(QStringLiteral("PerfumeDB")));
    perfumeProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("PerfumeDBProxy")));
    // The filter follows the "Format" value, so typing there narrows the list of formats; sorting
    // and filtering both ignore letter case.
    if (perfumeModel && perfumeProxy) {
        perfumeProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        perfumeProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        perfumeProxy->sort(0, Qt::AscendingOrder);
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
    // fillPieChart() hangs on modified(), which the grid emits for single value changes but not
    // for setOdosets() or clear().
    if (pieModel && profileGrid)
        connect(profileGrid, &GODGridModel::modified, this, &ODWizardPresenter::fillPieChart);
    if (!pieModel)
        Logger() << "Critical error: No model for pie view in GOD wizard!";

    // The labels are translated once, here. They must be set before resetDescriptorText() builds
    // the text from them, and the same strings are searched for later when the text is read back.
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
    resetDescriptorText();

    *value(QStringLiteral("PageIndex")) = QString();

    *value(QStringLiteral("PerfumeAppVisible")) = false;
    *value(QStringLiteral("FlavourAppVisible")) = false;

    // Runs the three handlers once by hand, so that the folder, the grid pointer and the list of
    // formats reflect the values the globals hold already.
    onFormatsDirectory(globalValue(QStringLiteral("FormatsDirectory"))->toString());
    onFormulaGrid(*globalValue(QStringLiteral("FormulaGrid")));
    onFormatsFile(globalValue(QStringLiteral("FormatsFile"))->toString());
}

void ODWizardPresenter::resetDescriptorText()
{
    // Each label stands where fillFromFormat() puts it before a value, so a text filled in by hand
    // can be cut up by the same code as one made from a format.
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

void ODWizardPresenter::pageChange()
{
    // The command is known only by its sender, so a direct call, which has none, does nothing.
    const QObject *from = sender();
    if (!from)
        return;
    const QString name = from->objectName();
    const bool hasNext = name.contains(QLatin1String("Next"));
    const bool hasBack = name.contains(QLatin1String("Back"));
    const int n = name.mid(5).toInt();

    // Pages count from 0 while command numbers count from 1. Next_1 therefore leads to page 1 and
    // Back_2 to page 0; Next_6 on the last page wraps round to 0.
    int page = 0;
    if (hasNext)
        page = n == 6 ? 0 : n;
    else if (hasBack)
        page = n - 2;
    else
        return;

    *value(QStringLiteral("PageIndex")) = page;

    // Next_4 and Back_4 both go on to recount the materials, so the captions carry the store's
    // current numbers.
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

void ODWizardPresenter::fillPieChart()
{
    if (!pieModel || !profileGrid)
        return;
    // The old slices are removed first and the two columns set again, since the chart is rebuilt
    // from nothing on each change of the grid.
    pieModel->removeRows(0, pieModel->rowCount());
    pieModel->removeColumns(0, pieModel->columnCount());
    pieModel->setColumnCount(2);
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = profileGrid->rowData(i);
        // Written as a negation so that a value that is not a number is skipped along with zero
        // and negative ones.
        if (!(x > 0))
            continue;
        const QString word = Odosets::categoryName(i);
        auto *slice = new QStandardItem(QString(QChar('A' + i)) + QStringLiteral(" - ")
                                        + QString::number(x, 'f', 1));
        slice->setData(Odosets::colors.value(i), Qt::DecorationRole);
        // The bare number is kept beside the caption for sorting. By caption the slices would come
        // out in letter order, with it the largest share comes first.
        slice->setData(x, Qt::UserRole);
        slice->setToolTip(word);
        auto *share = new QStandardItem(QString::number(x, 'f', 2));
        share->setToolTip(word);
        pieModel->appendRow({ slice, share });
    }
    pieModel->setSortRole(Qt::UserRole);
    pieModel->sort(0, Qt::DescendingOrder);
}

void ODWizardPresenter::onFormatsDirectory(QString dir)
{
    formatsDirectory = dir;
    // mkpath also creates missing parent folders. An empty setting is left alone;
    // acceptedSaveName() refuses to save while it lasts.
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
}

void ODWizardPresenter::onFormulaGrid(Value v)
{
    // The global carries the pointer as an integer, the same way init() publishes perfumeModel.
    // The number must come from a FormulaGridModel pointer, as the cast checks nothing; 0 gives a
    // null pointer.
    grid = reinterpret_cast<FormulaGridModel *>(quintptr(v.variant().toULongLong()));
}

void ODWizardPresenter::onFormatsFile(QString)
{
    IFormatsService *service = formatsService();
    if (!service)
        return;
    // Each load takes a new number, and its result counts only while that number is still the
    // latest. If load 1 ends after load 2 has started, 1 no longer equals 2 and the older list is
    // dropped.
    const int load = ++formatsLoads;
    auto *watcher = new QFutureWatcher<QList<PerfumeFormat>>(this);
    // Having this object as context, the handler runs in the presenter's thread, so the model is
    // not touched from the worker. It is connected before setFuture() so that a quick load cannot
    // finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load] {
        if (load == formatsLoads && perfumeModel)
            perfumeModel->setFormats(watcher->result());
        watcher->deleteLater();
    });
    // The worker holds only the plain service pointer, so the service must live until the load is
    // done.
    watcher->setFuture(QtConcurrent::run([service] { return service->formats(); }));
}

void ODWizardPresenter::fillFromFormat(const PerfumeFormat &format)
{
    const QString lf = QStringLiteral("\n");
    const QString blanks(5, QLatin1Char(' '));
    const QString &sep = templateLabels[SeparatorLabel];

    // A launch on 1 January at midnight is shown as its year alone, the form launchFromText()
    // turns back into that same day.
    const QDateTime launch = format.launch();
    const QString date
        = launch.time() == QTime(0, 0) && launch.date().month() == 1 && launch.date().day() == 1
        ? QString::number(launch.date().year())
        : launch.toString(Qt::TextDate);

    // A description read back from the text already contains the three note headings. Only those
    // not found in it are added, so saving and loading again does not double them.
    const QString descriptors = format.description();
    QString headings;
    for (int label : { HeartNotesLabel, TopNotesLabel, BaseNotesLabel }) {
        if (!descriptors.contains(templateLabels[label]))
            headings += templateLabels[label] + lf;
    }
    const QString product
        = format.longText().isEmpty() ? templateLabels[ProductBlockLabel] : format.longText();

    // A label comes directly before its value, and a line feed, a separator or the next label
    // comes after it. These are the marks sectionText() cuts at, so a change of layout here must
    // be matched in formatFromText().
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
    // setOdosets() does not emit modified(), but on100() writes each positive value through
    // setData(), which does and thereby redraws the pie.
    on100();
}

QString ODWizardPresenter::sectionText(const QString &text, const QString &label,
                                       const QString &endLabel, int defaultLength,
                                       const QString &fallback, bool angleMode)
{
    // The fallback is returned only when the label itself is missing from the text.
    const int i = text.indexOf(label);
    if (i < 0)
        return fallback;
    const int start = i + label.length();
    const int from = start + 1;
    const QString angle = QStringLiteral("<");
    const QString lf = QStringLiteral("\n");

    // indexOf() gives -1 for a mark that is not found, and qMin then picks the -1. A missing mark
    // therefore leads to the second search below, as does a first line feed that lies before the
    // label.
    int end = angleMode ? qMin(text.indexOf(angle, from), text.indexOf(endLabel, from))
                        : qMin(text.indexOf(endLabel, from), text.indexOf(lf));
    if (end < 0 || end < start) {
        // The nearer of the next '<' and the line feed or separator wins. With the untranslated
        // label, a text from fillFromFormat() for "Rose" has its first line feed at 35 and the
        // name at 42. As 35 lies before 42 this search runs, finds "<Date>" at 51, and the nine
        // characters between trim to "Rose".
        const int lt = text.indexOf(angle, from);
        const int e2 = angleMode ? text.indexOf(separatorText, from) : text.indexOf(lf, from);
        if (e2 > 0)
            end = lt > 0 && lt <= e2 ? lt : e2;
        else if (e2 == 0)
            end = 0;
        else
            end = lt >= 0 ? lt : defaultLength + start;
    }
    // The default length is counted from the start of the section and may point beyond the text,
    // so the end is held to its length.
    end = qMin(end, text.length());
    if (end < start)
        return text.mid(start).trimmed();
    return text.mid(start, end - start).trimmed();
}

void ODWizardPresenter::insertAfterLabel(const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    Value *descriptor = this->value(QStringLiteral("GODMatsText"));
    QString text = descriptor->toString();
    const int at = text.indexOf(label);
    if (at < 0)
        return;
    // The value is inserted only into a field that is still empty: after any blanks there must
    // come a line end, the next label or the end of the text. Words already typed there are kept.
    const int p = at + label.length();
    int q = p;
    while (q < text.length() && text.at(q) == QLatin1Char(' '))
        ++q;
    if (q < text.length()) {
        const QChar next = text.at(q);
        if (next != QLatin1Char('\n') && next != QLatin1Char('\r') && next != QLatin1Char('<'))
            return;
    }
    text.insert(p, value);
    *descriptor = text;
}

void ODWizardPresenter::appendField(QStringList &fields, const QString &label, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        fields << label + QStringLiteral(": ") + trimmed;
}

PerfumeFormat ODWizardPresenter::formatFromText(const QString &typedName)
{
    // Everything but the profile is taken from the text as it stands now, including what the user
    // has typed over the template.
    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    const int length = text.length();
    const QString lf = QStringLiteral("\n");
    const QString angle = QStringLiteral("<");
    const QString &sep = templateLabels[SeparatorLabel];
    auto section = [&](int label, const QString &end, const QString &fallback, bool angleMode) {
        return sectionText(text, templateLabels[label], end, length, fallback, angleMode);
    };

    PerfumeFormat format;
    // The name in the text comes first and the typed one follows in brackets: "Rose" saved as
    // "Trial" becomes "Rose (Trial)".
    format.setName(section(NameLabel, angle, tr("Untitled"), false) + QStringLiteral(" (")
                   + typedName + QStringLiteral(")"));
    format.setFamily(section(FamilyLabel, angle, tr("Untitled family"), false));
    format.setGender(Gender::fromString(section(GenderLabel, lf, QString(), false)));
    format.setCompanyPerfumer(
        section(PerfumerLabel, lf, globalValue(QStringLiteral("User"))->toString(), false));
    // Angle mode lets a section run over several lines, up to the separator or the next '<',
    // whichever comes first. The note headings belong to the description and are saved with it.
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
    // The memo is the last section, so normally no '<' follows it. The first search then gives -1
    // and the second one ends the section at the closing separator.
    format.setNotes(section(MemoLabel, sep, QString(), true));
    if (profileGrid)
        format.setProfile(profileGrid->odosets());
    return format;
}

void ODWizardPresenter::onSelectedFormat(Value v)
{
    const QVariant content = v.variant();
    if (!content.canConvert<QModelIndex>() || !perfumeModel)
        return;
    const QModelIndex index = content.value<QModelIndex>();
    if (!index.isValid())
        return;
    // The proxy sorts and filters, so its row numbers differ from those of the model. An index
    // from the proxy is mapped back before the format is fetched, and one from any other model is
    // refused.
    QModelIndex source = index;
    if (perfumeProxy && index.model() == perfumeProxy)
        source = perfumeProxy->mapToSource(index);
    if (source.model() != perfumeModel)
        return;

    // The caption is read through the index as it was given, in its own model, and joined with " :
    // ". onSaveFormat() cuts it at that colon again.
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
        format = PerfumeFormat(path, 1);
    } catch (const std::runtime_error &error) {
        showError(tr("Load format"), QString::fromUtf8(error.what()));
        return;
    }
    // Past this point the file has been read, so the old text and profile may go.
    resetDescriptorText();
    if (profileGrid)
        profileGrid->clear();
    fillFromFormat(format);
    *globalValue(QStringLiteral("Format"))
        = format.name() + QStringLiteral(" (") + QFileInfo(path).fileName() + QStringLiteral(")");
    // The page is changed by the command that pageChange() is connected to, not by writing
    // PageIndex here.
    command(QStringLiteral("Next_1"))->execute();
}

void ODWizardPresenter::on100()
{
    if (!profileGrid)
        return;
    // The total is taken once, before the first write. Values 30 and 10 total 40 and become 75 and
    // 25; read again after the first write, the total would be 85 and the second value about 11.8.
    // Without positive values the total is 0, but then nothing is divided by it.
    const double t = profileGrid->total();
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = profileGrid->rowData(i);
        if (x > 0)
            profileGrid->setData(i, x * 100 / t);
    }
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

void ODWizardPresenter::onSaveFormat()
{
    const QString caption = globalValue(QStringLiteral("Format"))->toString();
    // "Rose : Floral" proposes "Rose". A caption without a colon, as onFileSelected() writes for a
    // format whose name has none, is proposed whole.
    const int colon = caption.indexOf(QLatin1Char(':'));
    QString proposal = (colon > 0 ? caption.left(colon) : caption).trimmed();
    const QString text = value(QStringLiteral("GODMatsText"))->toString();
    const QString named = sectionText(text, templateLabels[NameLabel], QStringLiteral("<"),
                                      text.length(), QString(), false);
    // A name found in the text takes precedence over the one from the caption.
    if (!named.isEmpty())
        proposal = named;
    // The answer goes through the checked save, so an existing file is only
    // replaced after the overwrite question.
    getText(tr("Save Wizard Format"), tr("Enter the name to save as"), proposal,
            [this](const QVariant &name) { saveFormat(1, name.toString()); });
}

QString ODWizardPresenter::saveFileName(const QString &typedName)
{
    // The ending is matched in any letter case, so "Rose.KVC" stays as it is, while "Rose" becomes
    // "Rose.kvc" and "Rose.brv" becomes "Rose.brv.kvc".
    if (typedName.endsWith(QLatin1String(".kvc"), Qt::CaseInsensitive))
        return typedName;
    return typedName + QStringLiteral(".kvc");
}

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

void ODWizardPresenter::writeFormat(const QString &typedName, const QString &fileName)
{
    // Checked here as well because saveFormat(QString) arrives without an earlier check, and the
    // formats folder may have changed while a question was open.
    if (!acceptedSaveName(typedName, fileName))
        return;
    // The typed name goes into the format itself, the file name only into the path.
    const PerfumeFormat format = formatFromText(typedName);
    const bool saved = PerfumeFormat::save(joinPath(formatsDirectory, fileName), format);
    *globalValue(QStringLiteral("Message"))
        = saved ? tr("Format saved") : tr("Error saving format");
}

void ODWizardPresenter::saveFormat(QString name)
{
    // Writes without asking, so an existing file of that name is replaced. The overload taking a
    // result and a name is the one that asks first.
    writeFormat(name, saveFileName(name));
}

void ODWizardPresenter::saveFormat(int result, QString name)
{
    if (result < 0 || name.isEmpty()) {
        *globalValue(QStringLiteral("Message")) = tr("No name to save file as. Try again.");
        return;
    }
    const QString fileName = saveFileName(name);
    // The name is checked before it is joined to the folder, so a refused name is not even looked
    // up on disk and raises no overwrite question.
    if (!acceptedSaveName(name, fileName))
        return;
    if (QFileInfo::exists(joinPath(formatsDirectory, fileName))) {
        // Kept for saveFormat(int), which gets an answer but no name.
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
    // The pending name already ends in .kvc, and saveFileName() leaves it unchanged. A result of
    // zero or less writes nothing.
    if (result > 0)
        saveFormat(pendingSaveName);
}
