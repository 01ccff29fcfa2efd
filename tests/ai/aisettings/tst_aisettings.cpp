/*
 * Drives the AISettings dialog with simulated input and checks it against the shared Values that
 * its widgets are bound to. Edits travel from a widget to its Value, a watch on AIBaseUrl then
 * recomputes which rows are shown, and changes made directly to a Value must travel back to the
 * widget. The Values and the installed credential store are global to the process, so init() puts
 * both back to a known state before a test starts. The last two tests install an in-memory store
 * to follow where the API key goes, down to searching the files and messages written during a
 * session.
 */
#include "../AITestValues.h"
#include "PrefixTranslator.h"
#include "AIApiKey.h"
#include "AISettings.h"
#include "AISettingsValues.h"
#include "Config.h"
#include "Logger.h"
#include "MemoryCredentialStore.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using AITestValues::value;

namespace {

// openingChangesNothing() builds its spies in this order and uses the same index to name the Value
// that changed. A Value missing here is not watched by that test, nor written back by
// destroyedDialogLeavesValuesAlone().
const QStringList aiValueNames = { "AIPreset", "AIProvider", "AIBaseUrl", "AIModel", "AIApiKey",
                                   "AIClaudeCodePath", "AIIncludeUserBRV", "AIShowCloudConsent",
                                   "AIShowBaseUrl", "AIShowApiKey", "AIShowClaudeCodePath" };

// Qt takes a plain function as message handler, with no room for a context pointer, so
// recordMessage() has to collect into a variable at file scope.
QStringList qtMessages;

// While this is installed it replaces the previous handler, so messages are only collected here
// and not printed.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    qtMessages << text;
}

// findChild() matches the object name and the type together, so a widget of another class under
// the right name also gives null. The warning tells which lookup failed, as the callers use the
// result without checking it.
template<class T> T *child(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// isVisibleTo() asks whether the widget would be visible if the dialog were, so the answer
// reflects the row's own hidden state and not whether the window is on screen.
bool shown(QDialog &dialog, const char *name)
{
    return child<QWidget>(dialog, name)->isVisibleTo(&dialog);
}

} // namespace

// Qt Test runs the private slots in declaration order and calls init() before each test function
// and each data row. A slot ending in _data supplies the rows for the slot with the same name
// before that ending.
class TestAISettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formAndBindingNames_data();
    void formAndBindingNames();
    void openingChangesNothing_data();
    void openingChangesNothing();
    void pickingPresets_data();
    void pickingPresets();
    void typingLocalEndpointHidesKey();
    void fieldsAndValuesFollowEachOther();
    void keyFieldIsMasked();
    void showCloudConsentBox();
    void noticeNamesTheEndpointsThatSkipConsent();
    void httpWarning();
    void closeKeepsChanges_data();
    void closeKeepsChanges();
    void destroyedDialogLeavesValuesAlone();
    void retranslates();

    void keyStoreReadAndWritten();
    void keyNeverOnDiskOrInLog();

private:
    QMetaObject::Connection m_endpointWatch;
};

void TestAISettings::initTestCase()
{
    // QTemporaryDir deletes its directory when destroyed. Being static it outlives this function,
    // so the path put in "Directory" stays valid for all the tests.
    static QTemporaryDir data;
    *value("Directory") = data.path() + QLatin1Char('/');
    AITestValues::reset();
    // As the composition root does: endpoint edits update the visibility.
    m_endpointWatch = connect(value("AIBaseUrl"), qOverload<const QString &>(&Value::valueChanged),
                              this, [](const QString &endpoint) {
                                  // The provider is read when the signal fires, not captured at
                                  // start-up, so the rows are worked out for the provider in force
                                  // at that moment.
                                  updateAIFieldVisibility(value("AIProvider")->toString(), endpoint);
                              });
}

// The store goes first: an installed store receives changes of AIApiKey, so resetting the Values
// before removing it could write to the store of the preceding test. The visibility is recomputed
// by hand because the watch reacts to the endpoint only, and a change of provider alone would
// leave the rows of the preceding test.
void TestAISettings::init()
{
    AIApiKey::install(nullptr);
    AITestValues::reset();
    updateAIFieldVisibility(value("AIProvider")->toString(), value("AIBaseUrl")->toString());
}

// One row checks one dynamic property on one widget, so a field that is both bound and hideable
// appears twice: baseUrlEdit carries AIBaseUrl as its value and AIShowBaseUrl as its visibility.
// The model field has no visibility row, in line with pickingPresets(), which expects it to be
// shown for each preset.
void TestAISettings::formAndBindingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("binding");

    QTest::newRow("endpoint") << "baseUrlEdit" << "GlobalValue" << "AIBaseUrl";
    QTest::newRow("model") << "modelEdit" << "GlobalValue" << "AIModel";
    QTest::newRow("key") << "keyEdit" << "GlobalValue" << "AIApiKey";
    QTest::newRow("path") << "claudeCodePathEdit" << "GlobalValue" << "AIClaudeCodePath";
    QTest::newRow("include") << "includeUserBRVCheck" << "GlobalValue" << "AIIncludeUserBRV";
    QTest::newRow("consent") << "showCloudConsentCheck" << "GlobalValue" << "AIShowCloudConsent";
    QTest::newRow("endpoint label") << "labelBaseUrl" << "GlobalVisibility" << "AIShowBaseUrl";
    QTest::newRow("endpoint row") << "baseUrlEdit" << "GlobalVisibility" << "AIShowBaseUrl";
    QTest::newRow("key label") << "labelKey" << "GlobalVisibility" << "AIShowApiKey";
    QTest::newRow("key row") << "keyEdit" << "GlobalVisibility" << "AIShowApiKey";
    QTest::newRow("path label") << "labelClaudeCodePath" << "GlobalVisibility"
                                << "AIShowClaudeCodePath";
    QTest::newRow("path row") << "claudeCodePathEdit" << "GlobalVisibility"
                              << "AIShowClaudeCodePath";
}

void TestAISettings::formAndBindingNames()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    AISettings dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AISettings"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("AI settings"));
    QWidget *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    // A property that was not set gives an invalid QVariant, whose string is empty, so a missing
    // binding fails the comparison like a wrong one.
    QTEST(widget->property(qPrintable(property)).toString(), "binding");
}

void TestAISettings::openingChangesNothing_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("selected");
    QTest::newRow("preset in list") << "Groq" << 4;
    // The combo box has no entry for this name and shows index 0 instead. That fallback must stay
    // in the widget: writing it back would replace the user's preset merely by opening the dialog.
    QTest::newRow("preset no longer in list") << "Retired preset" << 0;
}

void TestAISettings::openingChangesNothing()
{
    QFETCH(QString, preset);
    *value("AIPreset") = preset;
    *value("AIModel") = QStringLiteral("typed-model");

    // The spies are created after the two assignments above, so that the test's own writes are not
    // counted as changes made by the dialog.
    QList<QSignalSpy *> spies;
    for (const QString &name : aiValueNames)
        spies << new QSignalSpy(value(name), qOverload<const Value &>(&Value::valueChanged));
    {
        // The dialog lives in an inner scope so that it is destroyed before the spies are read. A
        // write made while opening, while shown or during destruction is caught alike.
        AISettings dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Gives queued events a chance to run, so that a delayed write to a Value is noticed too.
        QCoreApplication::processEvents();
        auto *combo = child<QComboBox>(dialog, "presetCombo");
        QCOMPARE(combo->count(), 13);
        QTEST(combo->currentIndex(), "selected");
        QCOMPARE(child<QLineEdit>(dialog, "modelEdit")->text(), QStringLiteral("typed-model"));
    }
    for (int i = 0; i < spies.size(); ++i)
        QVERIFY2(spies.at(i)->isEmpty(), qPrintable(aiValueNames.at(i)));
    qDeleteAll(spies);
    QCOMPARE(value("AIPreset")->toString(), preset);
}

// The three rows cover the three combinations of fields: an agent needs only the program path, a
// local server only the endpoint, and a cloud service the endpoint and the key.
void TestAISettings::pickingPresets_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("endpointRow");
    QTest::addColumn<bool>("keyRow");
    QTest::addColumn<bool>("pathRow");

    QTest::newRow("agent") << "Claude Code (local)" << "" << false << false << true;
    QTest::newRow("local server") << "Ollama (local)" << "http://localhost:11434/v1" << true
                                  << false << false;
    QTest::newRow("cloud") << "Mistral" << "https://api.mistral.ai/v1" << true << true << false;
}

void TestAISettings::pickingPresets()
{
    QFETCH(QString, preset);
    QFETCH(bool, endpointRow);
    QFETCH(bool, keyRow);
    QFETCH(bool, pathRow);

    AISettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *combo = child<QComboBox>(dialog, "presetCombo");
    // Setting the index from code emits currentIndexChanged but not activated, so the dialog has
    // to respond to the former. None of the rows is Anthropic, the preset in force after the
    // reset, because choosing the current entry again would emit nothing.
    combo->setCurrentIndex(combo->findText(preset));

    QCOMPARE(value("AIPreset")->toString(), preset);
    QTEST(value("AIBaseUrl")->toString(), "baseUrl");
    QTEST(child<QLineEdit>(dialog, "baseUrlEdit")->text(), "baseUrl");
    // Compared with the Value and not with a literal, so this test holds whatever model name the
    // preset brings.
    QCOMPARE(child<QLineEdit>(dialog, "modelEdit")->text(), value("AIModel")->toString());
    QCOMPARE(shown(dialog, "labelBaseUrl"), endpointRow);
    QCOMPARE(shown(dialog, "baseUrlEdit"), endpointRow);
    QCOMPARE(shown(dialog, "labelKey"), keyRow);
    QCOMPARE(shown(dialog, "keyEdit"), keyRow);
    QCOMPARE(shown(dialog, "labelClaudeCodePath"), pathRow);
    QCOMPARE(shown(dialog, "claudeCodePathEdit"), pathRow);
    QVERIFY(shown(dialog, "modelEdit"));
}

// Follows one keystroke through the whole chain: the field writes AIBaseUrl, the watch calls
// updateAIFieldVisibility(), and the key row reacts through AIShowApiKey. The Custom preset leaves
// the endpoint empty, so the typed text is the complete address.
void TestAISettings::typingLocalEndpointHidesKey()
{
    AISettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *combo = child<QComboBox>(dialog, "presetCombo");
    combo->setCurrentIndex(combo->findText("Custom"));
    QVERIFY(shown(dialog, "keyEdit"));

    auto *edit = child<QLineEdit>(dialog, "baseUrlEdit");
    edit->setFocus();
    // The host is now "printer.loca", an ordinary name, so the key is still wanted. The next
    // letter makes it "printer.local", which counts as local, and the key row must go at once
    // without waiting for the field to lose focus.
    QTest::keyClicks(edit, "http://printer.loca");
    QVERIFY(shown(dialog, "keyEdit"));
    QTest::keyClicks(edit, "l");
    QVERIFY(!shown(dialog, "keyEdit"));
    QVERIFY(!shown(dialog, "labelKey"));
    QTest::keyClicks(edit, "/v1");
    QCOMPARE(value("AIBaseUrl")->toString(), QStringLiteral("http://printer.local/v1"));
    QVERIFY(!shown(dialog, "keyEdit"));

    // An empty endpoint is not local, so clearing the field brings the key row back.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QVERIFY(shown(dialog, "keyEdit"));
    QVERIFY(shown(dialog, "labelKey"));
}

void TestAISettings::fieldsAndValuesFollowEachOther()
{
    AISettings dialog;
    auto *model = child<QLineEdit>(dialog, "modelEdit");
    auto *path = child<QLineEdit>(dialog, "claudeCodePathEdit");
    auto *include = child<QCheckBox>(dialog, "includeUserBRVCheck");

    // Each keystroke is written on its own: typing "-x" after "claude-opus-4-7" first stores
    // "claude-opus-4-7-" and then "claude-opus-4-7-x", hence two signals. A count above two would
    // mean that the write comes back from the Value and is stored again.
    QSignalSpy modelSpy(value("AIModel"), qOverload<const Value &>(&Value::valueChanged));
    QTest::keyClicks(model, "-x");
    QCOMPARE(value("AIModel")->toString(), QStringLiteral("claude-opus-4-7-x"));
    QCOMPARE(modelSpy.count(), 2);

    *value("AIModel") = QStringLiteral("from elsewhere");
    QCOMPARE(model->text(), QStringLiteral("from elsewhere"));
    *value("AIClaudeCodePath") = QStringLiteral("/usr/local/bin/agent");
    QCOMPARE(path->text(), QStringLiteral("/usr/local/bin/agent"));

    QVERIFY(!include->isChecked());
    include->click();
    QCOMPARE(bool(*value("AIIncludeUserBRV")), true);
    *value("AIIncludeUserBRV") = false;
    QVERIFY(!include->isChecked());
}

void TestAISettings::keyFieldIsMasked()
{
    const QString key = QStringLiteral("sk-mask-7f3a9");
    AISettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = child<QLineEdit>(dialog, "keyEdit");
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    edit->setFocus();
    QTest::keyClicks(edit, key);
    QCOMPARE(value("AIApiKey")->toString(), key);

    // The displayed text must be one mask character repeated to the length of the key, so a single
    // character shown in plain breaks the comparison. The mask character must also be absent from
    // the key, or the match could be a coincidence.
    const QString shownText = edit->displayText();
    QCOMPARE(shownText.size(), key.size());
    QCOMPARE(shownText, QString(key.size(), shownText.at(0)));
    QVERIFY(!key.contains(shownText.at(0)));

    // The clipboard starts with known text. Copying is tried both by direct call and by the
    // keyboard shortcut, and the check looks for a fragment of the key, so a partial copy would
    // fail as well.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    edit->selectAll();
    edit->copy();
    QTest::keySequence(edit, QKeySequence::Copy);
    QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("mask")));
}

void TestAISettings::showCloudConsentBox()
{
    *value("AIShowCloudConsent") = false; // as after "Don't ask again"
    AISettings dialog;
    auto *box = child<QCheckBox>(dialog, "showCloudConsentCheck");
    QVERIFY(!box->isChecked());
    QVERIFY(box->toolTip().contains("Picking \"Don't ask again\" in that prompt unchecks this"));
    // The box works in both directions: checking it turns the prompt back on, and a later change
    // of the Value from outside must uncheck it while the dialog is open.
    box->click();
    QCOMPARE(bool(*value("AIShowCloudConsent")), true);
    *value("AIShowCloudConsent") = false;
    QVERIFY(!box->isChecked());
}

void TestAISettings::noticeNamesTheEndpointsThatSkipConsent()
{
    AISettings dialog;
    const QString notice = child<QLabel>(dialog, "noticeLabel")->text();
    const QString expected = QStringLiteral(
        "Cloud calls are explicit and per-brief: when you Compose-from-description, you'll see "
        "exactly what would be sent and can pick Send (this brief), Send (this session), or "
        "Cancel.  Local endpoints (this machine, private networks, .local hosts) skip that "
        "prompt.");
    // The last sentence of the notice depends on sessionOnly(), which the test asks too instead of
    // assuming one outcome for the machine it runs on.
    if (AIApiKey::sessionOnly())
        QCOMPARE(notice, expected + " No secret service is available: the API key is kept for "
                                    "this session only and is never written to disk.");
    else
        QCOMPARE(notice, expected);
    // Each kind it names is one the consent question leaves out, and no other.
    for (const char *local : { "http://localhost:11434/v1", "http://[::1]:8080/v1",
                               "http://192.168.1.20:8080/v1", "http://gpu-box.local:8080/v1" })
        QVERIFY2(isLocalEndpoint(QString::fromLatin1(local)), local);
    QVERIFY(!isLocalEndpoint(QStringLiteral("https://api.example.com/v1")));
}

// The warning needs four things at once: a plain http scheme, a host that is not local, a key that
// is not empty and a provider that sends it. The steps take one of them away at a time and then
// restore it, to show that each counts.
void TestAISettings::httpWarning()
{
    AISettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *combo = child<QComboBox>(dialog, "presetCombo");
    combo->setCurrentIndex(combo->findText("Custom"));
    auto *warning = child<QLabel>(dialog, "keyWarningLabel");
    QCOMPARE(warning->text(),
             QStringLiteral("The API key would be sent unencrypted; use an https endpoint."));
    auto *endpoint = child<QLineEdit>(dialog, "baseUrlEdit");
    auto *key = child<QLineEdit>(dialog, "keyEdit");

    QTest::keyClicks(endpoint, "http://models.example.com/v1");
    QVERIFY(!warning->isVisibleTo(&dialog)); // no key yet
    QTest::keyClicks(key, "k1");
    QVERIFY(warning->isVisibleTo(&dialog));

    endpoint->setText("https://models.example.com/v1");
    QVERIFY(!warning->isVisibleTo(&dialog));
    endpoint->setText("http://192.168.0.7:8000/v1");
    QVERIFY(!warning->isVisibleTo(&dialog));
    endpoint->setText("http://models.example.com/v1");
    QVERIFY(warning->isVisibleTo(&dialog));
    key->clear();
    QVERIFY(!warning->isVisibleTo(&dialog));

    // The agent preset sends no key over HTTP.
    *value("AIApiKey") = QStringLiteral("k2");
    // The endpoint is still the public http one, so a key that arrives through the Value and not
    // by typing must raise the warning as well.
    QVERIFY(warning->isVisibleTo(&dialog));
    combo->setCurrentIndex(combo->findText("Claude Code (local)"));
    QVERIFY(!warning->isVisibleTo(&dialog));
}

void TestAISettings::closeKeepsChanges_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("escape") << true;
}

void TestAISettings::closeKeepsChanges()
{
    QFETCH(bool, escape);
    AISettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *model = child<QLineEdit>(dialog, "modelEdit");
    model->clear();
    QTest::keyClicks(model, "kept-model");
    if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        auto *box = child<QDialogButtonBox>(dialog, "buttonBox");
        // Close is the only button because edits reach the Values as they are typed, which leaves
        // nothing to accept or apply.
        QCOMPARE(box->buttons().size(), 1);
        QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    }
    QVERIFY(!dialog.isVisible());
    // Both ways out end in reject(), yet the edit stays. The result code must therefore not be
    // read as a request to undo.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(value("AIModel")->toString(), QStringLiteral("kept-model"));
}

void TestAISettings::destroyedDialogLeavesValuesAlone()
{
    {
        AISettings dialog;
    }
    // Nothing of the dialog is left connected: these must not touch freed widgets.
    for (const QString &name : aiValueNames)
        *value(name) = value(name)->variant();
    *value("AIBaseUrl") = QStringLiteral("http://example.com");
    // The loop above gives each Value its own content back, whereas this one really changes, so a
    // connection left behind by the dialog would have something to deliver.
    QCOMPARE(value("AIBaseUrl")->toString(), QStringLiteral("http://example.com"));
}

void TestAISettings::retranslates()
{
    AISettings dialog;
    PrefixTranslator translator("AISettings", "[fr]");
    QCoreApplication::installTranslator(&translator);
    // Installing a translator makes Qt send language change events. Processing events here lets
    // the dialog receive them and set its texts anew before they are read.
    QCoreApplication::processEvents();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("[fr] AI settings"));
    for (const char *name : { "labelPreset", "labelBaseUrl", "labelModel", "labelKey",
                              "labelClaudeCodePath", "noticeLabel", "keyWarningLabel" })
        QVERIFY2(child<QLabel>(dialog, name)->text().startsWith("[fr] "), name);
    for (const char *name : { "includeUserBRVCheck", "showCloudConsentCheck" })
        QVERIFY2(child<QCheckBox>(dialog, name)->text().startsWith("[fr] "), name);
    QVERIFY(child<QCheckBox>(dialog, "showCloudConsentCheck")->toolTip().startsWith("[fr] "));
    // Binding names are never translated.
    QCOMPARE(child<QLineEdit>(dialog, "keyEdit")->property("GlobalValue").toString(),
             QStringLiteral("AIApiKey"));

    // Taking the translator out must bring back the source texts, which shows that the dialog
    // translates from the original strings and does not prefix what it already displays.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(child<QLabel>(dialog, "labelModel")->text(), QStringLiteral("Model:"));
}

void TestAISettings::keyStoreReadAndWritten()
{
    auto store = std::make_unique<MemoryCredentialStore>();
    store->write("AIApiKey", "sk-stored");
    // Ownership passes to AIApiKey in the next step, so this plain pointer is the test's only way
    // to look into the store. It is not used after the store is taken out again below.
    MemoryCredentialStore *memory = store.get();
    AIApiKey::install(std::move(store));
    QCOMPARE(AIApiKey::store(), memory);
    QVERIFY(AIApiKey::sessionOnly());
    // Installing a store also loads its key into the Value, so a dialog opened afterwards shows
    // the stored key without reading the store itself.
    QCOMPARE(value("AIApiKey")->toString(), QStringLiteral("sk-stored"));

    {
        AISettings dialog;
        auto *edit = child<QLineEdit>(dialog, "keyEdit");
        QCOMPARE(edit->text(), QStringLiteral("sk-stored"));
        QVERIFY(child<QLabel>(dialog, "noticeLabel")->text().contains("for this session only"));
        edit->clear();
        // QString compares null and empty as equal, so this accepts a removed entry as well as one
        // stored empty.
        QCOMPARE(memory->read("AIApiKey"), QString());
        QTest::keyClicks(edit, "sk-new");
        QCOMPARE(memory->read("AIApiKey"), QStringLiteral("sk-new"));
    }

    // set() has to update the store and the Value together, or the next dialog would show a key
    // other than the stored one.
    QVERIFY(AIApiKey::set("sk-moved"));
    QCOMPARE(memory->read("AIApiKey"), QStringLiteral("sk-moved"));
    QCOMPARE(value("AIApiKey")->toString(), QStringLiteral("sk-moved"));

    // Without a store the key goes nowhere.
    AIApiKey::install(nullptr);
    QVERIFY(!AIApiKey::set("sk-lost"));
    QVERIFY(!AIApiKey::store());
    *value("AIApiKey") = QStringLiteral("sk-after"); // no store to write to: nothing breaks
}

void TestAISettings::keyNeverOnDiskOrInLog()
{
    const QString home = TestEnvironment::home();
    QVERIFY(!home.isEmpty());
    // Long and distinctive, so that finding it in a file or message cannot be a coincidence.
    const QString key = QStringLiteral("sk-test-9b1e55c0d4f2-SECRET");

    // The settings store in portable mode under the temporary home, with the
    // other AI settings bound to it as the program does.
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    config->setUseIni(true);
    config->setIniPath(home + "/brelvik.ini");
    // AIApiKey must stay out of this list, since the Values bound here end up in the ini file.
    for (const char *name : { "AIPreset", "AIProvider", "AIBaseUrl", "AIModel",
                              "AIClaudeCodePath", "AIIncludeUserBRV", "AIShowCloudConsent" })
        config->bind(value(name), value(name)->variant());
    Logger::setLogFile(home + "/brelvik.log");

    auto store = std::make_unique<MemoryCredentialStore>();
    MemoryCredentialStore *memory = store.get();
    AIApiKey::install(std::move(store));

    qtMessages.clear();
    // Recording spans the whole life of the dialog, including its destruction, and the previous
    // handler is put back before the results are examined.
    QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    {
        AISettings dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *combo = child<QComboBox>(dialog, "presetCombo");
        // This name and the log line below are markers. Finding them later in the two files proves
        // that both were really written during the session.
        combo->setCurrentIndex(combo->findText("OpenRouter"));
        auto *edit = child<QLineEdit>(dialog, "keyEdit");
        edit->setFocus();
        QTest::keyClicks(edit, key);
        QTest::keyClicks(child<QLineEdit>(dialog, "modelEdit"), "-b");
        Logger() << "settings closed";
        (*Singleton<ValueRepository>::instance())[QStringLiteral("SomeUnknownValue")];
    }
    qInstallMessageHandler(previous);
    // Shows that the complete key was typed and accepted. Without this, its absence from the files
    // would prove nothing.
    QCOMPARE(memory->read("AIApiKey"), key);

    // The settings file was written (so the test looks at the right place)...
    QFile ini(home + "/brelvik.ini");
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("OpenRouter"));
    QFile log(home + "/brelvik.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("settings closed"));

    // ...and no file anywhere under the home holds the key, nor any message.
    int files = 0;
    // Hidden and system files are included because a settings or cache file starting with a dot
    // would otherwise be passed over.
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains(key.toUtf8()), qPrintable(file.fileName()));
        // Also looks for the key in Base64, a form in which it would still be readable by anyone
        // but escape a plain text search.
        QVERIFY2(!content.contains(key.toUtf8().toBase64()), qPrintable(file.fileName()));
        ++files;
    }
    // The ini file and the log make two. Together with the check for recorded messages below, this
    // keeps the searches from passing because there was nothing to search.
    QVERIFY(files >= 2);
    QVERIFY(!qtMessages.isEmpty());
    for (const QString &message : qAsConst(qtMessages))
        QVERIFY2(!message.contains(key), qPrintable(message));

    // The configuration is a singleton that outlives this test, so ini mode is switched off again,
    // and the store holding the key is removed.
    config->setUseIni(false);
    AIApiKey::install(nullptr);
}

BRELVIK_TEST_MAIN(TestAISettings)
#include "tst_aisettings.moc"
