/*
 * Drives the page that lists formulas: it loads and filters the list, shows the selected formula's
 * memo and cost, saves edits, hides or restores formulas and runs searches. Loads and searches run
 * through futures, and their results enter the model in a finished handler. The page is read and
 * written through named values and commands, and m_suppress keeps the presenter's own writes from
 * counting as user edits. m_currentId and m_currentIndex hold the selection for save, delete and
 * export. After the model's rows or flags change, the proxy is refiltered before the
 * SetFormulaFilters command and the Status4 count.
 */
#include "OpenFormulaPresenter.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Currency.h"
#include "Factory.h"
#include "FormulaData.h"
#include "FormulasModel.h"
#include "IFormulasService.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "Messages.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QtConcurrent>

#include <exception>

BRELVIK_REGISTER_CLASS(Presenter, OpenFormulaPresenter)

namespace {

// Callers dereference the result at once, so the name must yield a value. Assigning through the
// pointer writes the shared value, not a local copy.
Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

void executeGlobal(const char *name)
{
    globalCommand(QString::fromLatin1(name))->execute();
}

// 39 equals signs and a line break, so text appended after it starts on a line of its own.
const QString separator = QString(39, QLatin1Char('=')) + QLatin1Char('\n');

// A function rather than a constant, so that the text is translated at each call. A constant would
// be built before main() installs a translator.
QString saveFailedText()
{
    return QObject::tr("Couldn't save formula");
}

} // namespace

OpenFormulaPresenter::OpenFormulaPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("OpenFormulaPresenter"));
}

OpenFormulaPresenter::~OpenFormulaPresenter() = default;

void OpenFormulaPresenter::init()
{
    // Cleared before the connections below, since setModified() returns early while it is set. An
    // id of -1 stands for no selection.
    m_suppress = false;
    m_currentId = -1;

    m_model = qobject_cast<FormulasModel *>(model(QStringLiteral("Formulas")));
    m_proxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("FormulasProxy")));
    // Both pointers are kept or both are dropped. onFormula() and onSelectedFormula() test m_proxy
    // alone before they use m_model, so setting one without the other would break them. The
    // model's address is published as a number, which a reader has to cast back to the same type.
    if (m_model && m_proxy) {
        m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        *globalValue(QStringLiteral("FormulasModel"))
                = static_cast<qulonglong>(reinterpret_cast<quintptr>(m_model));
        m_proxy->sort(0, Qt::AscendingOrder);
    } else {
        m_model = nullptr;
        m_proxy = nullptr;
        Logger() << "Critical error: No model for formulas!";
    }

    // setModified() isn't told which field changed: it reads all three again. The rating commands
    // below lead there too, but the rating itself is taken from EditClass.
    for (const char *name : { "EditClass", "EditName", "EditMemo" })
        connect(value(QString::fromLatin1(name)), qOverload<const Value &>(&Value::valueChanged),
                this, &OpenFormulaPresenter::setModified);
    for (const char *name : { "1st", "2nd", "3rd" })
        connect(command(QString::fromLatin1(name)), &Command::triggered, this,
                &OpenFormulaPresenter::setModified);

    // The class and recycle-bin pass runs again once a loaded list is in
    // (loadFinished); here it only starts the page in a known state.
    executeGlobal("SetFormulaFilters");

    connect(Singleton<Currency>::instance(), &Currency::currencyChanged, this,
            &OpenFormulaPresenter::onCurrencyChanged);

    // The delay is read once here and followed through setInterval() afterwards. The unique
    // connections keep a repeated init() from connecting the timer twice, which would filter twice
    // per timeout.
    Value *delay = globalValue(QStringLiteral("FilterDelay"));
    m_filterTimer.setInterval(int(*delay));
    m_filterTimer.setSingleShot(true);
    connect(&m_filterTimer, &QTimer::timeout, this, &OpenFormulaPresenter::onTimer,
            Qt::UniqueConnection);
    connect(delay, qOverload<int>(&Value::valueChanged), this, &OpenFormulaPresenter::setInterval,
            Qt::UniqueConnection);
}

int OpenFormulaPresenter::proxyRowCount() const
{
    return m_proxy ? m_proxy->rowCount() : 0;
}

// ---- loading ------------------------------------------------------------------

void OpenFormulaPresenter::onFormulasFile(const QString &)
{
    IFormulasService *store = formulasService();
    if (!store)
        return;
    // Numbers the loads so that loadFinished() can tell the newest. With loads 1 and 2 under way
    // the member is 2, so the result of load 1 is dropped whichever of them ends first.
    const quint64 generation = ++m_loadGeneration;
    auto *watcher = new QFutureWatcher<QList<Formular>>(this);
    // Connected before the future is set, so that a task that ends at once is still noticed.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { loadFinished(watcher, generation); });
    // The task runs on a pool thread with the bare store pointer, so the store has to outlive it.
    // The model is touched only in loadFinished(), back on this object's thread.
    watcher->setFuture(QtConcurrent::run([store] { return store->formulas(); }));
}

void OpenFormulaPresenter::loadFinished(QFutureWatcher<QList<Formular>> *watcher,
                                        quint64 generation)
{
    // Done ahead of the early return, so that the watcher of an overtaken load is released too.
    // Deletion is deferred because this runs inside the watcher's own signal.
    watcher->deleteLater();
    // A load overtaken by a later one would list the previous file's formulas.
    if (generation != m_loadGeneration || !m_model)
        return;
    // A task that ended without a result counts as an empty list, which replaces the rows shown so
    // far.
    const QFuture<QList<Formular>> future = watcher->future();
    const QList<Formular> list = future.resultCount() > 0 ? future.result() : QList<Formular>();
    // The flags of the previous list mean nothing for the new one.
    m_model->showAll();
    m_model->setFormulas(list);
    if (m_proxy)
        m_proxy->invalidate();
    executeGlobal("SetFormulaFilters");
    *globalValue(QStringLiteral("Status4")) = m_model->visibleCount();
}

// ---- text filter --------------------------------------------------------------

void OpenFormulaPresenter::onFormula(const QString &text)
{
    if (m_suppress)
        return;
    // Each change restarts the wait, so the filter runs once typing pauses. Empty text clears the
    // filter at once. A single character only cancels the pending run and leaves the proxy's
    // filter as it was: going from "ro" to "r" before the timeout filters by neither.
    m_filterTimer.stop();
    if (text.isEmpty()) {
        if (m_proxy) {
            m_proxy->setFilterRegExp(QString());
            *globalValue(QStringLiteral("Status4")) = m_model->visibleCount();
        }
    } else if (text.size() >= 2) {
        m_filterTimer.start();
    }
}

// Also called directly by onImportedFormula(), which can't wait for the delay. The text is read
// when the filter runs, so the latest text counts and not the one that started the timer.
void OpenFormulaPresenter::onTimer()
{
    if (!m_proxy)
        return;
    m_proxy->setFilterRegExp(value(QStringLiteral("Formula"))->toString());
    // The rows are counted when the 100 ms are over, not now. With this object as context the call
    // is dropped if the presenter is destroyed first.
    QTimer::singleShot(100, this,
                       [this] { *globalValue(QStringLiteral("Status4")) = proxyRowCount(); });
    executeGlobal("FormulaScroll");
}

void OpenFormulaPresenter::setInterval(int ms)
{
    m_filterTimer.setInterval(ms);
}

// ---- selection ----------------------------------------------------------------

void OpenFormulaPresenter::onSelectedFormula(Value selected)
{
    // Unpacks the index for the overload below. Content that can't be turned into an index becomes
    // an invalid one, which clears the selection.
    const QVariant content = selected.variant();
    if (content.userType() == QMetaType::QModelIndex) {
        onSelectedFormula(content.value<QModelIndex>());
        return;
    }
    if (content.canConvert<QModelIndex>())
        onSelectedFormula(content.value<QModelIndex>());
    else
        onSelectedFormula(QModelIndex());
}

// Builds the readable sheet of a formula: a header line with the cost per unit, the memo, the
// material lines and the total amount. Two lines of 2.0 at price 10 and 3.0 at price 20 add up to
// amount 5 and cost 80, which gives 16 per unit if the currency leaves prices unchanged.
QString OpenFormulaPresenter::memoText(const Formular &entry, const FormulaData &data)
{
    double totalAmount = 0.0;
    double totalCost = 0.0;
    for (const MaterialPair &line : data.lines) {
        totalAmount += line.amount;
        totalCost += line.amount * double(line.material.ArtPrice);
    }
    // The sum is converted once, after the loop, so every line's price has to be in the same base
    // currency.
    const double displayedCost = Singleton<Currency>::instance()->toDisplayedPrice(totalCost);
    // A formula without amounts has no cost per unit.
    const double perUnit = totalAmount != 0.0 ? displayedCost / totalAmount : 0.0;

    QString text = QStringLiteral("%1 : %2 : %3 : %4/%5 ")
                           .arg(QString(entry.Name).leftJustified(25),
                                QString(entry.Code).leftJustified(8),
                                QLocale().toString(QDateTime(entry.Created), QLocale::ShortFormat))
                           .arg(perUnit)
                           .arg(Singleton<MeasureUnits>::instance()->displayedUnit().abbreviation());
    text += separator + QLatin1Char('\n');
    text += data.memo + QLatin1Char('\n');
    text += separator;
    // Amounts are padded to ten characters with four decimals, so 2.5 prints as four blanks and
    // 2.5000. The name is filled in last, so a percent sign with a digit in it isn't taken for a
    // placeholder.
    for (const MaterialPair &line : data.lines)
        text += QStringLiteral("%1 : %2\n").arg(line.amount, 10, 'f', 4).arg(line.material.Name);
    text += separator;
    text += QStringLiteral("%1\n").arg(totalAmount, 10, 'f', 4);
    text += separator;
    return text;
}

// Takes indexes of m_proxy only: an invalid index, or one of another model such as the source,
// clears the selection. Any column will do, as only the row is used. It's also called again for
// the row already selected, to show it afresh after a save or a currency change.
void OpenFormulaPresenter::onSelectedFormula(const QModelIndex &index)
{
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && m_proxy
        && index.model() == m_proxy) {
        const int r = index.row();
        auto column = [this, r](int c) { return m_proxy->index(r, c).data().toString(); };
        const QString line = QStringLiteral("%1  :  %2  :  %3  :  %4")
                                     .arg(column(0), column(1), column(2), column(3));
        *globalValue(QStringLiteral("FormulaName")) = column(0);
        // The writes below change values that onFormula() and setModified() react to. Without this
        // flag, showing a formula would filter the list by its description and mark it as edited.
        m_suppress = true;
        *globalValue(QStringLiteral("Formula")) = line;
        *globalValue(QStringLiteral("FormulaFile")) = column(1);

        // The model knows source rows only, and sorting or filtering makes them differ from the
        // proxy's, so the index is mapped first.
        const Formular entry = m_model->formular(m_proxy->mapToSource(m_proxy->index(r, 0)));
        m_unreadableSelection = false;
        try {
            IFormulasService *store = formulasService();
            if (!store)
                throw std::runtime_error("No formula store");
            // The materials and the whole memo come from the store, by the formula's code. A
            // missing store is thrown as an error above, so it ends in the same handler as a
            // failed read.
            const FormulaData data = store->formulaData(entry.Code);
            *value(QStringLiteral("FormulaMemo")) = memoText(entry, data);
            *value(QStringLiteral("EditMemo")) = data.memo;
            executeGlobal("HighlightMemo");
        } catch (const std::exception &error) {
            const QString message = QString::fromUtf8(error.what());
            *value(QStringLiteral("FormulaMemo")) = message;
            *globalValue(QStringLiteral("Message")) = message;
            // The previous selection's memo must not be saved into this one.
            *value(QStringLiteral("EditMemo")) = QString();
            // Makes setModified() and onSave() return early, so the memo field emptied above can't
            // reach the record or the file.
            m_unreadableSelection = true;
        }
        *value(QStringLiteral("EditName")) = column(0).trimmed();
        globalCommand(QStringLiteral("OpenFormula"))->setEnabled(true);
        // Text that isn't a number gives 0, which checks none of the three commands. A rating of 2
        // checks names[1], "2nd".
        const int rating = column(3).toInt();
        if (rating >= 1 && rating <= 3) {
            static const char *const names[] = { "1st", "2nd", "3rd" };
            command(QString::fromLatin1(names[rating - 1]))->setChecked(true);
        }
        command(QStringLiteral("DeleteFormula"))->setEnabled(true);
        // The fields now show what was read, so there is nothing to save until setModified() runs.
        command(QStringLiteral("Save"))->setEnabled(false);
        m_currentId = m_proxy->index(r, 0).data(FormulasModel::IdRole).toLongLong();
        *globalValue(QStringLiteral("Status3")) = int(m_currentId);
        m_currentIndex = m_proxy->index(r, 0);
        *value(QStringLiteral("EditClass")) = QString::number(rating);
        // Lifted only after EditClass is written, because that write would otherwise count as an
        // edit.
        m_suppress = false;
    } else {
        m_suppress = true;
        *value(QStringLiteral("EditClass")) = QString();
        globalCommand(QStringLiteral("OpenFormula"))->setEnabled(false);
        command(QStringLiteral("DeleteFormula"))->setEnabled(false);
        for (const char *name : { "1st", "2nd", "3rd" })
            command(QString::fromLatin1(name))->setCheckedSilently(false);
        *globalValue(QStringLiteral("Status3")) = QString();
        m_currentIndex = QModelIndex();
        // With -1 here, onSave(), onDeleteFormula() and onExportFormula() have nothing to act on.
        m_currentId = -1;
        m_unreadableSelection = false;
        m_suppress = false;
    }
    command(QStringLiteral("EditRestore"))->setEnabled(true);
}

void OpenFormulaPresenter::onCurrencyChanged()
{
    // Selecting the same row again rebuilds the memo text with prices in the new currency. With no
    // selection the index is invalid and the page is only cleared again.
    onSelectedFormula(m_currentIndex);
}

void OpenFormulaPresenter::onExportFormula()
{
    // Only hands the id on through the shared value. An id of 0 or -1 writes nothing.
    if (m_currentId > 0)
        *globalValue(QStringLiteral("FormulaToExport")) = qlonglong(m_currentId);
}

// ---- editing ------------------------------------------------------------------

void OpenFormulaPresenter::setModified()
{
    if (m_suppress || !m_model || m_unreadableSelection)
        return;
    // A reference into the model, so the edits reach the listed record at once, before anything is
    // saved. onSave() relies on this: it takes the name and rating from the record.
    Formular &record = m_model->formularById(m_currentId);
    record.Name = value(QStringLiteral("EditName"))->toString();
    record.Memo = value(QStringLiteral("EditMemo"))->toString();
    bool ok = false;
    const int rating = value(QStringLiteral("EditClass"))->toString().toInt(&ok, 10);
    // Empty text, text that isn't a number and 0 keep the rating the record has. An unrated
    // formula shows "0" here, so editing its name doesn't touch its rating.
    if (ok && rating > 0)
        record.Rating = rating;
    m_model->refreshFormular(record);
    command(QStringLiteral("Save"))->setEnabled(true);
}

void OpenFormulaPresenter::onSave()
{
    command(QStringLiteral("Save"))->setEnabled(false);
    if (m_currentId < 0 || !m_model || !m_proxy || m_unreadableSelection)
        return;
    IFormulasService *store = formulasService();
    Formular entry = m_model->formularById(m_currentId);
    // The memo is taken from the edit field, since a listed entry may hold only the head of it.
    entry.Memo = value(QStringLiteral("EditMemo"))->toString();
    bool saved = false;
    try {
        // A missing store, a refusal and an exception all leave saved false and share the failure
        // path below.
        saved = store && store->saveHeader(entry);
    } catch (const std::exception &error) {
        Logger() << "Saving a formula header failed:" << QString::fromUtf8(error.what());
    }
    if (saved) {
        *globalValue(QStringLiteral("Status")) = tr("Formula changes saved");
        onSelectedFormula(m_currentIndex);
        return;
    }
    showError(tr("Error"), saveFailedText());
    *globalValue(QStringLiteral("Status")) = saveFailedText();
    // This call switches Save off, so Save can be enabled only after it.
    onSelectedFormula(m_currentIndex);
    // The edits are still unsaved.
    command(QStringLiteral("Save"))->setEnabled(true);
}

// ---- delete, restore, recycle bin ---------------------------------------------

void OpenFormulaPresenter::onDeleteFormula()
{
    if (!m_currentIndex.isValid() || m_currentId < 0)
        return;
    // The confirmation's callback keeps this copy, so the formula named in the question is the one
    // deleted even if the selection changes before the answer.
    const qint64 id = m_currentId;
    // While the recycle bin is shown the same call restores the formula, which needs no
    // confirmation.
    if (command(QStringLiteral("Recycle"))->isChecked()) {
        deleteFormulaById(id);
        return;
    }
    confirm(tr("Delete formula"),
            tr("Are you sure you want to delete the formula\n%1 %2")
                    .arg(globalValue(QStringLiteral("FormulaName"))->toString(),
                         globalValue(QStringLiteral("FormulaFile"))->toString()),
            [this, id] { deleteFormulaById(id); });
}

// Takes a row of the proxy as it is sorted and filtered now, and deletes without asking. A row out
// of range is ignored.
void OpenFormulaPresenter::deleteRow(int row)
{
    if (!m_proxy || row < 0 || row >= m_proxy->rowCount())
        return;
    deleteFormulaById(m_proxy->index(row, 0).data(FormulasModel::IdRole).toLongLong());
}

// Deletes or restores by flipping the Hidden flag and saving the header; the formula itself stays
// in the store. A listed formula goes from false to true, one in the recycle bin from true to
// false. An id that isn't listed is ignored.
void OpenFormulaPresenter::deleteFormulaById(qint64 id)
{
    if (!m_model || m_model->rowOfId(id) < 0)
        return;
    Formular entry = m_model->formularById(id);
    const QString name = entry.Name;
    const bool wasHidden = entry.Hidden;
    entry.Hidden = !wasHidden;
    IFormulasService *store = formulasService();
    // A listed entry holds only the head of its memo, as the index keeps it,
    // and the header's save writes the entry's memo into the formula file:
    // the whole memo is read first, or the file would keep only its head.
    if (store) {
        // An empty answer leaves the listed head in place rather than overwriting it with nothing.
        const QString memo = store->memo(entry);
        if (!memo.isEmpty())
            entry.Memo = memo;
    }
    try {
        const bool ok = store && store->saveHeader(entry);
        if (!ok) {
            // The listed entry shares its header with the copy: put it back.
            entry.Hidden = wasHidden;
            showError(tr("Error"), saveFailedText());
            *globalValue(QStringLiteral("Status")) = saveFailedText();
        } else {
            m_model->setFormulas(store->formulas());
            QString message;
            // The Recycle command tells a restore from a deletion for the message, so it's read
            // before it is unchecked.
            if (command(QStringLiteral("Recycle"))->isChecked()) {
                command(QStringLiteral("Recycle"))->setChecked(false);
                message = tr("Formula restored");
            } else {
                message = tr("Formula deleted");
            }
            *globalValue(QStringLiteral("Status")) = message + QLatin1Char(' ') + name;
            *globalValue(QStringLiteral("Formula")) = QString();
        }
    } catch (const std::exception &error) {
        entry.Hidden = wasHidden;
        Logger() << "Saving a formula header failed:" << QString::fromUtf8(error.what());
        showError(tr("Error"), saveFailedText());
    }
    // Runs after success and failure alike: the selection is dropped before onRelist() replaces
    // the rows it pointed to.
    onSelectedFormula(QModelIndex());
    onRelist();
    command(QStringLiteral("Save"))->setEnabled(false);
}

void OpenFormulaPresenter::onRecycle()
{
    if (!m_model || !m_proxy)
        return;
    // The mode is set first, because setting the filter below makes the proxy test its rows again,
    // even when the text is unchanged.
    m_model->setRecycleBinMode(command(QStringLiteral("Recycle"))->isChecked());
    m_proxy->setFilterRegExp(value(QStringLiteral("Formula"))->toString());
    *globalValue(QStringLiteral("Status4")) = m_model->visibleCount();
}

void OpenFormulaPresenter::onRelist()
{
    IFormulasService *store = formulasService();
    // Reads the list anew and lifts the restriction a search left through showOnly(). Without a
    // store the rows stay as they are, but the filters are still reset.
    if (m_model && store) {
        m_model->setFormulas(store->formulas());
        m_model->showAll();
    }
    // Emptying the filter text refilters the proxy with the cleared flags,
    // before the page's row pass below.
    *value(QStringLiteral("Formula")) = QString();
    executeGlobal("ClearFormulaFilters");
    executeGlobal("SetFormulaFilters");
    if (m_model)
        *globalValue(QStringLiteral("Status4")) = m_model->visibleCount();
    // The counterpart of onFormulasFound(), which sets the caption to "List All" while only a
    // search's results are shown.
    command(QStringLiteral("Relist"))->setText(tr("Filter"));
}

// ---- searches -----------------------------------------------------------------

void OpenFormulaPresenter::startSearch(const QFuture<QList<Formular>> &future)
{
    // A watcher that isn't null also marks a search as active. Both search methods test it before
    // they come here, so there is one search at a time.
    m_searchWatcher = new QFutureWatcher<QList<Formular>>(this);
    connect(m_searchWatcher, &QFutureWatcherBase::finished, this,
            &OpenFormulaPresenter::onFormulasFound);
    m_searchWatcher->setFuture(future);
}

void OpenFormulaPresenter::onFormulasDeepSearch()
{
    // The text is copied before events are processed, so the search and its status message use the
    // same words. Without text there is nothing to look for and the whole list returns.
    const QString text = value(QStringLiteral("Formula"))->toString();
    if (text.isEmpty()) {
        onRelist();
        return;
    }
    if (m_searchWatcher) {
        *globalValue(QStringLiteral("Message")) = tr("Another search is active");
        return;
    }
    IFormulasService *store = formulasService();
    if (!store)
        return;
    *globalValue(QStringLiteral("Status")) = tr("Looking for %1...").arg(text);
    // Lets the status text appear before the search starts.
    QCoreApplication::processEvents();
    // A text filter still waiting would run during the search and narrow the list by itself.
    m_filterTimer.stop();
    // The events processed above may have started another search.
    if (m_searchWatcher)
        return;
    startSearch(store->deepSearchFormulas(text));
}

void OpenFormulaPresenter::onFindRMInFormulas(int materialId)
{
    if (m_searchWatcher) {
        *globalValue(QStringLiteral("Message")) = tr("Another search is active");
        return;
    }
    if (IFormulasService *store = formulasService())
        startSearch(store->formulasWithMaterial(materialId));
}

void OpenFormulaPresenter::onFormulasFound()
{
    QFutureWatcher<QList<Formular>> *watcher = m_searchWatcher;
    if (!watcher)
        return;
    const QFuture<QList<Formular>> future = watcher->future();
    // A cancelled search carries no result: it found nothing.
    const QList<Formular> found = (!future.isCanceled() && future.resultCount() > 0)
            ? future.result()
            : QList<Formular>();
    int n = 0;
    if (m_model)
        n = m_model->showOnly(found);
    // Refilter first, so that the page's row pass sees the rows shown now.
    if (m_proxy)
        m_proxy->setFilterRegExp(QString());
    executeGlobal("SetFormulaFilters");
    *globalValue(QStringLiteral("Status")) = QString();
    *globalValue(QStringLiteral("Status4")) = n;
    *globalValue(QStringLiteral("Message")) = tr("Formulas found: %1").arg(n);
    executeGlobal("HighlightMemo");
    watcher->deleteLater();
    // Cleared last, so that a search requested while the results are being shown is still refused.
    m_searchWatcher = nullptr;
    command(QStringLiteral("Relist"))->setText(tr("List All"));
}

// ---- imported formula -----------------------------------------------------------

void OpenFormulaPresenter::onImportedFormula(const QString &code)
{
    if (code.isEmpty() || !m_proxy)
        return;
    *value(QStringLiteral("Formula")) = code;
    // Filters at once instead of after the typing delay, so that the loop below goes over the
    // filtered rows.
    onTimer();
    bool selected = false;
    for (int i = 0; i < m_proxy->rowCount(); ++i) {
        // The filter is a pattern and may leave other rows too, so the code is compared in full:
        // F12 doesn't select F123. If several rows carry the code, the last one stays selected.
        if (m_proxy->index(i, 1).data().toString() == code) {
            onSelectedFormula(m_proxy->index(i, 1));
            selected = true;
        }
    }
    // Opening with nothing selected would open whatever was selected before.
    if (selected)
        executeGlobal("OpenFormula");
}
