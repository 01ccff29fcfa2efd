/*
 * Runs the online formula account: login, the list, and the import and export of formulas. A login
 * stores "e-mail:password" in m_credentials and asks the HTTP service for a token; the answer
 * reaches onLoggedIn, which fetches the list into the model and starts a timer that renews the
 * token the same way. An empty m_credentials means nobody is logged in, and late answers to a
 * login are then dropped. A login to be kept is encrypted into the global Value "DockWindow",
 * under phrases held in the credential store. Calls to the service go through withHttpService, as
 * it may not exist yet.
 */
#include "RemoteFormulasPresenter.h"

#include "AddressedObject.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "Formula.h"
#include "FormulaArchive.h"
#include "FormulasModel.h"
#include "HttpService.h"
#include "ICredentialStore.h"
#include "IFormulasService.h"
#include "Logger.h"
#include "Messages.h"
#include "RemoteFormulasModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "ValueRepository.h"
#include "WithHttpService.h"
#include "QAESEncryption.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTextCodec>

#include <exception>

BRELVIK_REGISTER_CLASS(Presenter, RemoteFormulasPresenter)

namespace {

Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

Command *globalCommand(const char *name)
{
    return (*Singleton<CommandRepository>::instance())[QString::fromLatin1(name)];
}

// The phrases an older settings file may hold, and what stood in for them
// when it held none.
const char legacyKeySetting[] = "CredentialsKeyPhrase";
const char legacyIvSetting[] = "CredentialsIvPhrase";
const char legacyKeyDefault[] = "Marov5ut";
const char legacyIvDefault[] = "qBen4wor";

// The store that can keep a login from one run to the next, or null.
ICredentialStore *persistentStore()
{
    ICredentialStore *store = ICredentialStore::installed();
    return store && store->persistent() ? store : nullptr;
}

// Kept credentials are "e-mail:password" in valid UTF-8.
bool readable(const QString &credentials)
{
    return !credentials.isEmpty() && credentials.contains(QLatin1Char(':'));
}

// Fills 32 bytes as eight 32-bit numbers from the system's generator and returns them as 64 hex
// digits, so the phrase is plain text for the store.
QString randomPhrase()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toHex());
}

QString emailOf(const QString &credentials)
{
    return credentials.section(QLatin1Char(':'), 0, 0);
}

QString textOf(const QJsonValue &value)
{
    // The server's ids may come as numbers, for which QJsonValue::toString gives an empty string;
    // through the variant 42 becomes "42".
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

RemoteFormulasPresenter::RemoteFormulasPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("RemoteFormulasPresenter"));
    // 15 minutes. The timer repeats, but runs only between a successful login and the logout.
    m_refreshTimer.setInterval(900000);
}

RemoteFormulasPresenter::~RemoteFormulasPresenter() = default;

// Kept logins depend on this name and the next: if either changes, the phrases in the store are no
// longer found and the login encrypted under them can't be read.
QString RemoteFormulasPresenter::keyPhraseName()
{
    return QStringLiteral("FormulaAccountKeyPhrase");
}

QString RemoteFormulasPresenter::ivPhraseName()
{
    return QStringLiteral("FormulaAccountIvPhrase");
}

void RemoteFormulasPresenter::init()
{
    m_list = qobject_cast<RemoteFormulasModel *>(model(QStringLiteral("Formulas")));
    m_filter = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("FormulasProxy")));
    if (m_list && m_filter) {
        m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);
        m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    } else {
        Logger() << "RemoteFormulasPresenter: no model for the account's formulas";
    }

    Value *delay = global("FilterDelay");
    m_filterTimer.setInterval(int(*delay));
    // Single-shot and restarted by onFormula on further typing, so the list is filtered once after
    // a pause, not at every key.
    m_filterTimer.setSingleShot(true);
    connect(&m_filterTimer, &QTimer::timeout, this, &RemoteFormulasPresenter::onTimer);
    connect(delay, qOverload<int>(&Value::valueChanged), this, &RemoteFormulasPresenter::setInterval);
    // Setting this Value to a formula's local id is what starts an export.
    connect(global("FormulaToExport"), qOverload<int>(&Value::valueChanged), this,
            &RemoteFormulasPresenter::exportFormula);

    connect(&m_refreshTimer, &QTimer::timeout, this, &RemoteFormulasPresenter::onRefresh);
}

void RemoteFormulasPresenter::onInitialized(int)
{
    // Export needs an account, so it stays disabled until onLoggedIn enables it.
    globalCommand("ExportFormula")->setEnabled(false);
    *value(QStringLiteral("Step")) = QString();
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    config->bind(global("DockWindow"));
    config->bind(value(QStringLiteral("KeepMeLoggedIn")));

    // Taken over before the service is asked for a token: onLoggedIn ignores the answer to the
    // automatic login while m_credentials is empty.
    const QString kept = keptCredentials();
    if (!kept.isEmpty())
        m_credentials = kept;

    // The service thread may not have made its service yet: the wiring and
    // the automatic login wait for it.
    withHttpService(this, [this, kept](HttpService *service) {
        // The function may run again when the service Value changes; without the flag each signal
        // would then be connected twice and, for example, a formula imported twice.
        if (!m_wired) {
            m_wired = true;
            connect(service, &HttpService::authenticationError, this,
                    &RemoteFormulasPresenter::onAuthenticationError);
            connect(service, &HttpService::loggedInToApi, this, &RemoteFormulasPresenter::onLoggedIn);
            if (m_list)
                connect(service, &HttpService::formulasListFromApi, m_list,
                        &RemoteFormulasModel::setFormulas);
            connect(service, &HttpService::formulaFromApi, this,
                    &RemoteFormulasPresenter::importFormula);
            connect(service, &HttpService::exportedToApi, this, &RemoteFormulasPresenter::onExported);
        }
        if (!kept.isEmpty())
            service->getToken(kept);
    });
}

// Tries the phrases of the credential store first, then the older ones. Returns an empty string
// when no login is kept or none can be read. Beyond reading, it may clear "DockWindow" or encrypt
// the login anew.
QString RemoteFormulasPresenter::keptCredentials()
{
    Value *dock = global("DockWindow");
    const QByteArray hex = dock->toString().toUtf8();
    if (hex.isEmpty())
        return QString();

    ICredentialStore *store = persistentStore();
    if (store) {
        const QString key = store->read(keyPhraseName());
        const QString iv = store->read(ivPhraseName());
        if (!key.isEmpty() && !iv.isEmpty()) {
            const QString credentials = decryptCredentials(hex, key, iv);
            // Decrypting under the wrong phrases reports no error, it just yields other bytes. The
            // UTF-8 check in decryptCredentials and the colon asked for here are what tell them
            // from a login; if they fail, the older phrases get their turn.
            if (readable(credentials))
                return credentials;
        }
    }

    // A login kept by an older installation, under the phrases of its
    // settings file or the ones it had built in: read once, then kept the
    // present way and the old phrases dropped.
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    const QString key = settings->value(legacyKeySetting, QString::fromLatin1(legacyKeyDefault)).toString();
    const QString iv = settings->value(legacyIvSetting, QString::fromLatin1(legacyIvDefault)).toString();
    const QString credentials = decryptCredentials(hex, key, iv);
    if (!readable(credentials)) {
        Logger() << "RemoteFormulasPresenter: the kept login cannot be read; it is cleared";
        *dock = QString();
        return QString();
    }
    settings->remove(legacyKeySetting);
    settings->remove(legacyIvSetting);
    // The settings handle is given up before keepCredentials sets "DockWindow", a Value bound to
    // the same configuration.
    settings.reset();
    // keepCredentials encrypts this member, so it must be set first. Where no lasting store
    // exists, that call empties "DockWindow" and the login returned below serves for this run
    // only.
    m_credentials = credentials;
    keepCredentials();
    Logger() << "RemoteFormulasPresenter: the kept login of an older installation was read";
    return credentials;
}

// Encrypts m_credentials into "DockWindow". The phrases in the store are used again if both are
// there; if one is missing, both are made anew, since a single one can't decrypt anything.
void RemoteFormulasPresenter::keepCredentials()
{
    ICredentialStore *store = persistentStore();
    QString key;
    QString iv;
    if (store) {
        key = store->read(keyPhraseName());
        iv = store->read(ivPhraseName());
        if (key.isEmpty() || iv.isEmpty()) {
            key = randomPhrase();
            iv = randomPhrase();
            // The phrases are read back before use: if the store failed to hold them, the login
            // encrypted under them would be unreadable at the next start.
            if (!store->write(keyPhraseName(), key) || !store->write(ivPhraseName(), iv)
                || store->read(keyPhraseName()) != key || store->read(ivPhraseName()) != iv) {
                key.clear();
                iv.clear();
            }
        }
    }
    // Without stored phrases nothing is encrypted. An earlier kept login is emptied as well, and
    // the user is told; the present session goes on.
    if (key.isEmpty() || iv.isEmpty()) {
        *global("DockWindow") = QString();
        *global("Status") = tr("Login can't be kept: no secret store on this system");
        return;
    }
    *global("DockWindow") = encryptCredentials(m_credentials, key, iv);
}

QString RemoteFormulasPresenter::encryptCredentials(const QString &credentials,
                                                    const QString &keyPhrase,
                                                    const QString &ivPhrase)
{
    // The hashes bring phrases of any length to the sizes the cipher needs: 32 bytes for an
    // AES-256 key, 16 for the CBC start block. decryptCredentials must derive both in the same
    // way.
    const QByteArray key = QCryptographicHash::hash(keyPhrase.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray iv = QCryptographicHash::hash(ivPhrase.toUtf8(), QCryptographicHash::Md5);
    QByteArray text = credentials.toUtf8();
    // The padding adds nothing to a text of whole blocks, and its removal
    // would then eat a text's own trailing 0x80 and zero bytes (as in "À").
    if (text.size() % 16 == 0)
        text += char(0x80) + QByteArray(15, '\0');
    // ISO padding is one 0x80 byte and then zeros: 20 bytes of credentials get 0x80 and 11 zeros
    // to make 32, while 16 bytes reach 32 by the block added above.
    QAESEncryption cipher(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
    return QAESEncryption::toHexText(cipher.encode(text, key, iv));
}

QString RemoteFormulasPresenter::decryptCredentials(const QByteArray &hex, const QString &keyPhrase,
                                                    const QString &ivPhrase)
{
    const QByteArray key = QCryptographicHash::hash(keyPhrase.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray iv = QCryptographicHash::hash(ivPhrase.toUtf8(), QCryptographicHash::Md5);
    QAESEncryption cipher(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
    QByteArray text = cipher.removePadding(cipher.decode(QByteArray::fromHex(hex), key, iv));
    // The text ends at the first zero byte, so zeros left behind it do not become part of the
    // password.
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // The state counts bytes that are not UTF-8 and those of a character cut off at the end, such
    // as a lone 0xC3. Either makes the result empty, which readable refuses.
    QTextCodec::ConverterState state;
    const QString decoded = QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return QString();
    return decoded;
}

void RemoteFormulasPresenter::requestToken()
{
    // Copied, because the function may run only once the service exists, and m_credentials may
    // have changed by then.
    const QString credentials = m_credentials;
    withHttpService(this, [credentials](HttpService *service) { service->getToken(credentials); });
}

void RemoteFormulasPresenter::onLogin()
{
    // Set before the request, since the answers are dropped while it is empty. Two empty fields
    // still give ":", so their refusal is reported too.
    m_credentials = value(QStringLiteral("Email"))->toString() + QLatin1Char(':')
                    + value(QStringLiteral("Password"))->toString();
    requestToken();
}

// A renewal takes the same path as a login: its answer runs through onLoggedIn, so the list is
// fetched again as well.
void RemoteFormulasPresenter::onRefresh()
{
    requestToken();
}

void RemoteFormulasPresenter::onLoggedIn()
{
    // A renewal on its way when the user logged out may still be answered:
    // that answer logs nobody in again.
    if (m_credentials.isEmpty())
        return;
    // Decided at each answer, renewals included: if the box has been unticked since, the next
    // renewal removes the kept login.
    if (bool(*value(QStringLiteral("KeepMeLoggedIn")))) {
        keepCredentials();
        *global("RemoteFormulasTitle") = tr("Formulas on your Kestova account");
    } else {
        *global("DockWindow") = QString();
    }
    qDebug() << "Logged in";
    withHttpService(this, [](HttpService *service) { service->listItem(); });
    *value(QStringLiteral("Step")) = 1;
    globalCommand("ExportFormula")->setEnabled(true);
    // Starting a running timer restarts it, so the 15 minutes count from the latest answer.
    m_refreshTimer.start();
}

void RemoteFormulasPresenter::onLogout()
{
    // Clearing the credentials is what makes onLoggedIn and onAuthenticationError ignore answers
    // still on their way.
    m_credentials.clear();
    globalCommand("ExportFormula")->setEnabled(false);
    *global("DockWindow") = QString();
    *value(QStringLiteral("Step")) = QString();
    // Left running, the timer would go on asking for tokens with empty credentials.
    m_refreshTimer.stop();
    *global("RemoteFormulasTitle")
        = tr("Login to your Kestova account to download or upload formulas to The Tarsel");
}

void RemoteFormulasPresenter::onAuthenticationError()
{
    // Nobody is logged in or logging in: a late refusal is no news.
    if (m_credentials.isEmpty())
        return;
    *global("ErrorCaption") = tr("Authentication Error");
    *global("ErrorP") = tr("Incorrect email or password");
    // A refused renewal ends the session like a refused login: the kept login is emptied, the
    // timer stopped and the page's step reset.
    onLogout();
}

void RemoteFormulasPresenter::onFormula(const QString &text)
{
    // onSelectedFormula is writing the chosen name into "Formula"; filtering by it would shrink
    // the list to the row just picked.
    if (m_selecting)
        return;
    // A pending filter run is dropped first. Empty text then shows the whole list at once, two or
    // more characters start the wait, and a single character leaves the present filter as it is:
    // going from "ros" back to "r" may still show the matches of "ros".
    m_filterTimer.stop();
    if (text.isEmpty()) {
        if (m_filter)
            m_filter->setFilterRegExp(QString());
    } else if (text.size() >= 2) {
        m_filterTimer.start();
    }
}

void RemoteFormulasPresenter::onTimer()
{
    // Reads the text as it is now, after the pause. It is taken as a regular expression, so "a.c"
    // also finds "abc".
    if (m_filter)
        m_filter->setFilterRegExp(value(QStringLiteral("Formula"))->toString());
}

void RemoteFormulasPresenter::setInterval(int ms)
{
    // If a wait is running, QTimer begins it again with the new length.
    m_filterTimer.setInterval(ms);
}

void RemoteFormulasPresenter::onSelectedFormula(Value selected)
{
    const QVariant content = selected.variant();
    // Content other than a model index clears the selection, by way of an invalid index.
    if (content.canConvert<QModelIndex>())
        onSelectedFormula(content.value<QModelIndex>());
    else
        onSelectedFormula(QModelIndex());
}

void RemoteFormulasPresenter::onSelectedFormula(const QModelIndex &index)
{
    if (!m_filter || !m_list)
        return;
    // Only an index of the filter model can be mapped. Its row counts the filtered, sorted list:
    // row 0 there may be row 7 of the account's list, and the latter is what m_selected holds.
    const bool ours = index.isValid() && index.model() == m_filter;
    m_selected = ours ? m_filter->mapToSource(m_filter->index(index.row(), 0)) : QModelIndex();
    qDebug() << "RemoteFormulasPresenter: selected row" << m_selected.row()
             << textOf(m_list->formulaAt(m_selected.row()).value(QStringLiteral("formulaId")));
    if (!m_selected.isValid())
        return;
    // Covers slots that run within the assignment; a queued call would come after the flag is
    // reset.
    m_selecting = true;
    *global("Formula") = m_list->index(m_selected.row(), 0).data().toString();
    m_selecting = false;
}

void RemoteFormulasPresenter::onDownload()
{
    if (!m_selected.isValid() || !m_list)
        return;
    // The entry is copied into the question's callback, so a renewal that replaces the list while
    // the user decides can't change which formula is imported.
    const QJsonObject entry = m_list->formulaAt(m_selected.row());
    // The list was replaced since the row was chosen, and it is gone.
    if (entry.isEmpty())
        return;
    confirm(tr("Import formula"),
            tr("Do you want to import %1?").arg(entry.value(QStringLiteral("formulaName")).toString()),
            [this, entry] { downloadFormula(entry); });
}

void RemoteFormulasPresenter::downloadFormula(const QJsonObject &entry)
{
    // The answer comes back through formulaFromApi to importFormula.
    const QString id = textOf(entry.value(QStringLiteral("formulaId")));
    withHttpService(this, [id](HttpService *service) { service->readItem(id); });
}

void RemoteFormulasPresenter::importFormula(const QJsonObject &object)
{
    // The answer is the user's formula: it is never printed.
    qDebug() << "RemoteFormulasPresenter: a formula from the account," << object.size() << "members";
    IFormulasService *store = formulasService();
    if (!store)
        return;
    const QString name = object.value(QStringLiteral("formulaName")).toString();
    // Serves two ends: with a failed save it gives the reason for the error box, with a successful
    // one it may hold a warning, which then replaces the success message in "Status".
    QString problem;
    try {
        Formula formula = FormulaArchive::formulaFromJson(object, *store, rmService());
        if (!store->saveFormula(formula, &problem)) {
            QString text = tr("Couldn't save formula %1").arg(name);
            if (!problem.isEmpty())
                text += QStringLiteral("\n\n") + problem;
            showError(tr("Import formula"), text);
            return;
        }
    } catch (const std::exception &error) {
        // Exceptions from the conversion or the store end here as error boxes, because they must
        // not pass from a slot into Qt's event loop.
        showError(tr("Import formula"), QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        showError(tr("Import formula"), tr("Couldn't save formula %1").arg(name));
        return;
    }

    auto *browser = addressedObject<FormulasModel>(*global("FormulasModel"));
    if (!browser)
        return;
    // The formula is already saved by now; this reloads the local list so that it shows up there.
    browser->setFormulas(store->formulas());
    // A copy that could not be written is what the user must hear of.
    *global("Status") = problem.isEmpty() ? name + QLatin1Char(' ') + tr("imported successfully")
                                          : problem;
    *global("ImportedFormula") = textOf(object.value(QStringLiteral("formulaId")));
}

void RemoteFormulasPresenter::exportFormula(int id)
{
    IFormulasService *store = formulasService();
    if (!store)
        return;
    Formula formula;
    try {
        // The id is that of the local formula. An id that can't be resolved to one is expected to
        // surface as an exception, shown to the user below.
        formula = FormulaArchive::formulaById(*store, store->formulas(), id);
    } catch (const std::exception &error) {
        showError(tr("Export formula"), QString::fromUtf8(error.what()));
        return;
    }
    if (QList<MaterialPair>(formula.Data).isEmpty()) {
        showError(tr("Empty formula"), tr("Can not export formula because there are no materials in it."));
        return;
    }
    // Name, formula and address are fixed before the question is put, so a logout or another login
    // in the meantime doesn't alter what is sent or for whom.
    const QString email = emailOf(m_credentials);
    const QString name = formula.Name;
    const QString code = formula.Code;
    getText(tr("Export formula to The Tarsel Online"),
            tr("Do you want to upload %1 %2 to %3 account?").arg(name, code, email),
            name + QLatin1Char(' ') + code,
            [this, formula, email](const QVariant &answer) {
                uploadFormula(answer.toString(), formula, email);
            });
}

void RemoteFormulasPresenter::uploadFormula(const QString &answer, const Formula &formula,
                                            const QString &email)
{
    QJsonObject object;
    object.insert(QStringLiteral("formulaName"), answer);
    object.insert(QStringLiteral("formula_refID"), QString(formula.Code));
    object.insert(QStringLiteral("formulaMemo"), QString(formula.Memo));
    // Printed before the materials and the e-mail address are added, so the log gets the name,
    // code and memo only.
    qDebug() << "RemoteFormulasPresenter: upload" << object;

    QJsonArray items;
    for (const MaterialPair &line : QList<MaterialPair>(formula.Data)) {
        QString sku = line.material.stockCode();
        // Asterisks are dropped from the stock code: "AB*12" is sent as "AB12".
        sku.remove(QLatin1Char('*'));
        items.append(QJsonObject { { QStringLiteral("name"), QString(line.material.Name) },
                                   { QStringLiteral("sku"), sku },
                                   { QStringLiteral("qtn"), line.amount } });
    }
    // The materials travel as a JSON document of their own inside a string member. Base64 is pure
    // ASCII, so fromLatin1 loses nothing, whatever letters the names contain.
    const QByteArray data
        = QJsonDocument(QJsonObject { { QStringLiteral("items"), items } }).toJson(QJsonDocument::Compact);
    object.insert(QStringLiteral("formulaData"), QString::fromLatin1(data.toBase64()));
    try {
        object.insert(QStringLiteral("email_user"), email);
        withHttpService(this, [object](HttpService *service) { service->sendItem(object); });
    } catch (const std::exception &error) {
        qWarning() << "RemoteFormulasPresenter: upload failed:" << error.what();
    } catch (...) {
        qWarning() << "RemoteFormulasPresenter: upload failed";
    }
}

void RemoteFormulasPresenter::onExported()
{
    *global("Status") = tr("Exported successfully");
    // Asking for a token again leads through onLoggedIn to a new list, which is how the uploaded
    // formula gets onto the page.
    requestToken();
}
