#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QTimer>

class Formula;
class ICredentialStore;
class QSortFilterProxyModel;
class RemoteFormulasModel;

// The presenter of the online formula page: logs in to the formula account
// (optionally keeping the login, enciphered, for the next run), lists the
// account's formulas behind a delayed filter and renews the login, and so the
// list, every 15 minutes; downloads the chosen formula into the formula store
// and uploads the formula the browser hands over in FormulaToExport.
//
// A kept login is the text "e-mail:password" enciphered with AES-256-CBC and
// held as hexadecimal text in the Value DockWindow. Its key and IV phrases are
// made at random once per installation and live only in the credential store;
// without a persistent store the login lasts for the session only.
class RemoteFormulasPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit RemoteFormulasPresenter(QObject *parent = nullptr);
    ~RemoteFormulasPresenter() override;

    void init() override;

    // The renewal interval while logged in (15 minutes).
    int refreshInterval() const { return m_refreshTimer.interval(); }
    void setRefreshInterval(int ms) { m_refreshTimer.setInterval(ms); }
    bool isRefreshing() const { return m_refreshTimer.isActive(); }

    // The hexadecimal cipher text of `credentials` under the two phrases. A
    // text whose UTF-8 length is a whole number of blocks gets a whole padding
    // block, so the padding can always be told from the text.
    static QString encryptCredentials(const QString &credentials, const QString &keyPhrase,
                                      const QString &ivPhrase);
    // The text enciphered in `hex` (non-hex characters are skipped), up to the
    // first zero byte; empty when it is no whole number of blocks.
    static QString decryptCredentials(const QByteArray &hex, const QString &keyPhrase,
                                      const QString &ivPhrase);

    // The store's key under which the phrases are kept.
    static QString keyPhraseName();
    static QString ivPhraseName();

public slots:
    void onInitialized(int initialized);
    void onLogin();
    void onRefresh();
    void onLogout();
    void onFormula(const QString &text);
    void onTimer();
    void setInterval(int ms);
    void onSelectedFormula(Value value);
    void onSelectedFormula(const QModelIndex &index);
    void onDownload();
    void exportFormula(int id);

private:
    void onLoggedIn();
    void onAuthenticationError();
    void onExported();
    void importFormula(const QJsonObject &object);
    void downloadFormula(const QJsonObject &entry);
    void uploadFormula(const QString &answer, const Formula &formula, const QString &email);
    void requestToken();

    // The credentials kept in DockWindow, read with the store's phrases or
    // those of an older settings file (then enciphered again); empty, with
    // DockWindow cleared, when they cannot be read.
    QString keptCredentials();
    // Keeps the credentials in DockWindow when a persistent store holds (or
    // takes) the phrases; otherwise clears it and says so.
    void keepCredentials();

    QModelIndex m_selected;
    bool m_selecting = false;
    QTimer m_filterTimer;
    QTimer m_refreshTimer;
    RemoteFormulasModel *m_list = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QString m_credentials;
    bool m_wired = false;
};
