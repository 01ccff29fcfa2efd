#pragma once

#include "Formular.h"
#include "Presenter.h"
#include "Value.h"

#include <QFutureWatcher>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

struct FormulaData;
class FormulasModel;
class QSortFilterProxyModel;

// The presenter behind the saved-formulas page: lists the formula index in a
// FormulasModel (loaded in the background on every change of the formulas
// file), filters it by the typed text after a delay, fills the memo view and
// the edit fields for the selected formula, saves the edited header, moves
// formulas to and from the recycle bin and runs the two background searches
// (deep text search, formulas holding a material), one at a time.
class OpenFormulaPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit OpenFormulaPresenter(QObject *parent = nullptr);
    ~OpenFormulaPresenter() override;

    void init() override;

    qint64 currentId() const { return m_currentId; }
    QModelIndex currentIndex() const { return m_currentIndex; }
    bool searchRunning() const { return m_searchWatcher != nullptr; }

    // The memo view's text for an index entry and its formula's lines, in the
    // current displayed currency and weight unit.
    static QString memoText(const Formular &entry, const FormulaData &data);

public slots:
    void onImportedFormula(const QString &code);
    void onTimer();
    void setInterval(int ms);
    void onSelectedFormula(Value value);
    void onSelectedFormula(const QModelIndex &index);
    void onRelist();
    void onSave();
    void setModified();
    void onDeleteFormula();
    // Moves the formula of a proxy row to the recycle bin or back.
    void deleteRow(int row);
    void onFindRMInFormulas(int materialId);
    void onFormulasFile(const QString &file);
    void onRecycle();
    void onCurrencyChanged();
    void onFormula(const QString &text);
    void onFormulasDeepSearch();
    void onFormulasFound();
    void onExportFormula();

private:
    // The delete or restore of the entry with the Id, wherever it is listed now.
    void deleteFormulaById(qint64 id);
    void startSearch(const QFuture<QList<Formular>> &future);
    void loadFinished(QFutureWatcher<QList<Formular>> *watcher, quint64 generation);
    int proxyRowCount() const;

    FormulasModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    qint64 m_currentId = -1;
    // Follows its row through sorting and filtering.
    QPersistentModelIndex m_currentIndex;
    bool m_suppress = false;
    QTimer m_filterTimer;
    QFutureWatcher<QList<Formular>> *m_searchWatcher = nullptr;
    // Each index load is numbered; only the newest one's result is listed.
    quint64 m_loadGeneration = 0;
    // Set while the selected formula's file could not be read: its edit fields
    // are not taken as edits and nothing is saved for it.
    bool m_unreadableSelection = false;
};
