#pragma once

#include "Presenter.h"

#include <QSet>
#include <QString>
#include <QStringList>

template<typename T> class QFutureWatcher;
class ImportTask;

// The presenter of the Import Database Wizard, which brings the data of an
// older installation (its materials databases with their formulas, its odour
// description files, its stock files and its settings file) into the data
// directory.
//
// Page 1 chooses the old folder ("Directory", the presenter's own, not the
// global data directory); arriving on page 2 ("Step" 1) scans it and proposes
// the display name under which the current database is kept ("DbName").
// "Finish" asks, then copies on the thread pool (ImportTask) and offers a
// restart when the copy has ended.
class ImportDBPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit ImportDBPresenter(QObject *parent = nullptr);
    ~ImportDBPresenter() override;

    void init() override;

    // The folders recognised at and below `folder` (formats, formulas and
    // stock folders, in scan order); the settings files met are appended to
    // `settingsFiles`. Links to folders are not entered, and no folder is
    // entered twice.
    QStringList scan(const QString &folder);

    QStringList foundFolders;
    QStringList settingsFiles;
    bool backupNamed = false;
    bool databaseFound = false;

    // The failures of the last import (-1 before one has ended).
    int lastFailures() const { return failures; }

public slots:
    void onStep(int step);
    void onDbName(const QString &name);
    void onFinish();
    void importDatabase();
    void imported();

private:
    void scanFolder(const QString &folder, QStringList &found, QSet<QString> &visited);

    QFutureWatcher<ImportTask> *watcher = nullptr;
    int failures = -1;
};
