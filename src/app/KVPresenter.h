#pragma once

#include "Presenter.h"

#include <QHash>
#include <QString>

// The presenter of the start-up form: lists the materials databases of the
// data folder (one row per database folder with its display name and counts),
// remembers the row the user picks and, once the main window has been shown,
// makes that database the current one through "UsrName".
class KVPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit KVPresenter(QObject *parent = nullptr);

    void init() override;

    // "(F, <materials> RMs, <formulas> Formulas)".
    QString databaseLine(const QString &folder) const;
    // The name given in the database-names INI, else the title of a database
    // the maker supplies (by its folder prefix), else empty.
    QString displayName(const QString &folder) const;

    QString selected() const { return selectedDatabase; }

    // The list built again with the counts of now, the row picked last still
    // picked when its folder is still listed; for a form shown once more.
    void relist();

public slots:
    void onCopied();
    void ondatabaseIndex(int i);
    void onInitialized(int flag);

private:
    QString selectedDatabase;
    QHash<int, QString> databaseByIndex;
    bool listing = false;
};
