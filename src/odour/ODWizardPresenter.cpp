#include "ODWizardPresenter.h"

#include "Command.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "IFormatsService.h"
#include "IRMService.h"
#include "Logger.h"
#include "PerfumeModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFutureWatcher>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtConcurrent>

BRELVIK_REGISTER_CLASS(Presenter, ODWizardPresenter)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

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
    if (pieModel && profileGrid)
        connect(profileGrid, &GODGridModel::modified, this, &ODWizardPresenter::fillPieChart);
    if (!pieModel)
        Logger() << "Critical error: No model for pie view in GOD wizard!";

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

    onFormatsDirectory(globalValue(QStringLiteral("FormatsDirectory"))->toString());
    onFormulaGrid(*globalValue(QStringLiteral("FormulaGrid")));
    onFormatsFile(globalValue(QStringLiteral("FormatsFile"))->toString());
}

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

void ODWizardPresenter::pageChange()
{
    const QObject *from = sender();
    if (!from)
        return;
    const QString name = from->objectName();
    const bool hasNext = name.contains(QLatin1String("Next"));
    const bool hasBack = name.contains(QLatin1String("Back"));
    const int n = name.mid(5).toInt();

    int page = 0;
    if (hasNext)
        page = n == 6 ? 0 : n;
    else if (hasBack)
        page = n - 2;
    else
        return;

    *value(QStringLiteral("PageIndex")) = page;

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
    pieModel->removeRows(0, pieModel->rowCount());
    pieModel->removeColumns(0, pieModel->columnCount());
    pieModel->setColumnCount(2);
    for (int i = 0; i < Odosets::count(); ++i) {
        const double x = profileGrid->rowData(i);
        if (!(x > 0))
            continue;
        const QString word = Odosets::categoryName(i);
        auto *slice = new QStandardItem(QString(QChar('A' + i)) + QStringLiteral(" - ")
                                        + QString::number(x, 'f', 1));
        slice->setData(Odosets::colors.value(i), Qt::DecorationRole);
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
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
}

void ODWizardPresenter::onFormulaGrid(Value v)
{
    grid = reinterpret_cast<FormulaGridModel *>(quintptr(v.variant().toULongLong()));
}

void ODWizardPresenter::onFormatsFile(QString)
{
    IFormatsService *service = formatsService();
    if (!service)
        return;
    const int load = ++formatsLoads;
    auto *watcher = new QFutureWatcher<QList<PerfumeFormat>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load] {
        if (load == formatsLoads && perfumeModel)
            perfumeModel->setFormats(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([service] { return service->formats(); }));
}
