/*
 * Builds the settings form in code and ties its fields to global Values in both directions, so an
 * edit takes effect as it is typed. The constructor sets the order: widgets first, then texts, the
 * preset list, the bindings and last the key warning. Rows come and go with their Values, and
 * layOutShownRows() rebuilds the form layout whenever the set of shown rows changes. Layout and
 * resize events then lead to fitWrappedTexts(), which adapts the height to the wrapped labels.
 */
#include "AISettings.h"

#include "AIApiKey.h"
#include "AIPresets.h"
#include "AISettingsValues.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Callers use the result without testing it, so every name passed in must resolve to a Value.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

QLabel *newLabel(const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QLineEdit *newLineEdit(const char *objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

QCheckBox *newCheckBox(const char *objectName, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

} // namespace

AISettings::AISettings(QWidget *parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AISettings"));
    resize(658, 274);
    // The form has to exist before retranslate(), which sets texts on its widgets, and before the
    // bind functions, which take them as arguments.
    buildForm();
    retranslate();

    for (const AIPresets::Preset &preset : AIPresets::loadPresetOverrides())
        m_presetCombo->addItem(preset.name);
    // Shows the stored preset. findText() gives -1 for a name that is not in the list, and the
    // selection is then left alone.
    const int current = m_presetCombo->findText(global(QStringLiteral("AIPreset"))->toString());
    if (current >= 0)
        m_presetCombo->setCurrentIndex(current);
    // Connected only after the list is filled and the selection restored; earlier, opening the
    // dialog would itself apply a preset and overwrite the user's values.
    connect(m_presetCombo, &QComboBox::currentTextChanged, this, &AISettings::onPresetChanged);

    bindLineEdit(QStringLiteral("AIBaseUrl"), m_baseUrlEdit);
    bindLineEdit(QStringLiteral("AIModel"), m_modelEdit);
    bindLineEdit(AIApiKey::name(), m_keyEdit);
    bindLineEdit(QStringLiteral("AIClaudeCodePath"), m_claudeCodePathEdit);

    bindCheckBox(QStringLiteral("AIIncludeUserBRV"), m_includeUserBRVCheck);
    bindCheckBox(QStringLiteral("AIShowCloudConsent"), m_showCloudConsentCheck);

    bindVisibility(QStringLiteral("AIShowBaseUrl"), m_labelBaseUrl, m_baseUrlEdit);
    bindVisibility(QStringLiteral("AIShowApiKey"), m_labelKey, m_keyEdit);
    bindVisibility(QStringLiteral("AIShowClaudeCodePath"), m_labelClaudeCodePath,
                   m_claudeCodePathEdit);

    // The warning follows the provider, the endpoint and whether a key is set.
    for (const QString &name : { QStringLiteral("AIProvider"), QStringLiteral("AIBaseUrl"),
                                 AIApiKey::name() })
        connect(global(name), qOverload<const QString &>(&Value::valueChanged), m_keyWarningLabel,
                [this](const QString &) { updateKeyWarning(); });
    // The connections above report later changes only, so the first state is worked out here.
    updateKeyWarning();
}

AISettings::~AISettings() = default;

// Creates the widgets and records each row in m_rows, whose order is the order on screen. A new
// row must be appended there, since layOutShownRows() lays out nothing else.
void AISettings::buildForm()
{
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("form"));

    m_labelPreset = newLabel("labelPreset", this);
    m_presetCombo = new QComboBox(this);
    m_presetCombo->setObjectName(QStringLiteral("presetCombo"));
    m_rows.append({ m_labelPreset, m_presetCombo });

    m_labelBaseUrl = newLabel("labelBaseUrl", this);
    m_baseUrlEdit = newLineEdit("baseUrlEdit", this);
    m_rows.append({ m_labelBaseUrl, m_baseUrlEdit });

    m_labelModel = newLabel("labelModel", this);
    m_modelEdit = newLineEdit("modelEdit", this);
    m_rows.append({ m_labelModel, m_modelEdit });

    m_labelKey = newLabel("labelKey", this);
    m_keyEdit = newLineEdit("keyEdit", this);
    m_keyEdit->setEchoMode(QLineEdit::Password);
    m_rows.append({ m_labelKey, m_keyEdit });

    m_keyWarningLabel = newLabel("keyWarningLabel", this);
    m_keyWarningLabel->setWordWrap(true);
    m_keyWarningLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_rows.append({ nullptr, m_keyWarningLabel });

    m_labelClaudeCodePath = newLabel("labelClaudeCodePath", this);
    m_claudeCodePathEdit = newLineEdit("claudeCodePathEdit", this);
    m_rows.append({ m_labelClaudeCodePath, m_claudeCodePathEdit });

    m_includeUserBRVCheck = newCheckBox("includeUserBRVCheck", this);
    m_rows.append({ nullptr, m_includeUserBRVCheck });
    m_showCloudConsentCheck = newCheckBox("showCloudConsentCheck", this);
    m_rows.append({ nullptr, m_showCloudConsentCheck });

    m_noticeLabel = newLabel("noticeLabel", this);
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setStyleSheet(QStringLiteral("color: palette(mid); font-style: italic;"));
    m_rows.append({ nullptr, m_noticeLabel });

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_rows.append({ nullptr, m_buttonBox });
    // Nothing has been hidden yet, so this first pass lays out every row.
    layOutShownRows();
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The Close button has the reject role, so it ends the dialog through reject(). That discards
    // nothing, because the edits are already in their Values.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Binding names, as every form of the program carries them.
    m_baseUrlEdit->setProperty("GlobalValue", QStringLiteral("AIBaseUrl"));
    m_modelEdit->setProperty("GlobalValue", QStringLiteral("AIModel"));
    m_keyEdit->setProperty("GlobalValue", AIApiKey::name());
    m_claudeCodePathEdit->setProperty("GlobalValue", QStringLiteral("AIClaudeCodePath"));
    m_includeUserBRVCheck->setProperty("GlobalValue", QStringLiteral("AIIncludeUserBRV"));
    m_showCloudConsentCheck->setProperty("GlobalValue", QStringLiteral("AIShowCloudConsent"));
    m_labelBaseUrl->setProperty("GlobalVisibility", QStringLiteral("AIShowBaseUrl"));
    m_baseUrlEdit->setProperty("GlobalVisibility", QStringLiteral("AIShowBaseUrl"));
    m_labelKey->setProperty("GlobalVisibility", QStringLiteral("AIShowApiKey"));
    m_keyEdit->setProperty("GlobalVisibility", QStringLiteral("AIShowApiKey"));
    m_labelClaudeCodePath->setProperty("GlobalVisibility", QStringLiteral("AIShowClaudeCodePath"));
    m_claudeCodePathEdit->setProperty("GlobalVisibility", QStringLiteral("AIShowClaudeCodePath"));
}

// Links a text field and a Value both ways. The comparison on each side ends the echo: typing "a"
// sets the Value, whose signal returns with "a", equals the field's text and stops. Without it,
// setText() would also throw the cursor to the end during typing.
void AISettings::bindLineEdit(const QString &valueName, QLineEdit *edit)
{
    Value *value = global(valueName);
    // Loaded before connecting, so that showing the stored text does not write it back.
    edit->setText(value->toString());
    // The Value is the context object here and the field is the one below, so each connection ends
    // as soon as either of the two is destroyed.
    connect(edit, &QLineEdit::textChanged, value, [value](const QString &text) {
        if (text != value->toString())
            *value = text;
    });
    connect(value, qOverload<const QString &>(&Value::valueChanged), edit,
            [edit](const QString &text) {
                if (text != edit->text())
                    edit->setText(text);
            });
}

// The same two-way link as bindLineEdit(), using the bool overload of valueChanged and again
// comparing first to stop the echo.
void AISettings::bindCheckBox(const QString &valueName, QCheckBox *box)
{
    Value *value = global(valueName);
    box->setChecked(value->variant().toBool());
    connect(box, &QCheckBox::toggled, value, [value](bool checked) {
        if (checked != value->variant().toBool())
            *value = checked;
    });
    connect(value, qOverload<bool>(&Value::valueChanged), box, [box](bool checked) {
        if (checked != box->isChecked())
            box->setChecked(checked);
    });
}

// Shows or hides a label and its field together with a bool Value, now and on each later change.
void AISettings::bindVisibility(const QString &valueName, QWidget *label, QWidget *field)
{
    Value *value = global(valueName);
    const bool visible = value->variant().toBool();
    label->setVisible(visible);
    field->setVisible(visible);
    for (QWidget *widget : { label, field })
        connect(value, qOverload<bool>(&Value::valueChanged), widget, &QWidget::setVisible);
    // Must be connected after the two setVisible() connections: Qt calls slots in the order they
    // were connected, and layOutShownRows() has to see the new state of the field.
    connect(value, qOverload<bool>(&Value::valueChanged), this, [this] { layOutShownRows(); });
    layOutShownRows();
}

// A hidden row of a form layout still takes its spacing, so only the rows
// shown are kept in the layout.
void AISettings::layOutShownRows()
{
    QList<QWidget *> shown;
    for (const auto &row : qAsConst(m_rows)) {
        // isHidden() reports only widgets hidden in their own right. isVisible() would be false
        // for all of them until the dialog itself is shown. The field alone decides for its row.
        if (!row.second->isHidden())
            shown.append(row.second);
    }
    // Several callers ask for a layout after changes that may not affect the rows; the same set of
    // rows needs no rebuild.
    if (shown == m_laidOut)
        return;
    m_laidOut = shown;

    // The cast holds because buildForm() installs a QFormLayout on this dialog.
    auto *form = static_cast<QFormLayout *>(layout());
    while (form->rowCount() > 0) {
        // takeRow() detaches a row and leaves its widgets alive, whereas removeRow() would delete
        // them. The layout items now belong to the caller, so they are deleted here; that does not
        // delete the widgets, which stay children of the dialog.
        const QFormLayout::TakeRowResult taken = form->takeRow(form->rowCount() - 1);
        delete taken.labelItem;
        delete taken.fieldItem;
    }
    for (const auto &row : qAsConst(m_rows)) {
        if (row.second->isHidden())
            continue;
        if (row.first)
            form->addRow(row.first, row.second);
        else
            form->addRow(row.second);
    }
}

// Reads the same three Values the constructor connects to this method. If the test ever needs
// another input, connect that one there too, or the warning goes stale.
void AISettings::updateKeyWarning()
{
    m_keyWarningLabel->setVisible(apiKeyWouldBeSentInClear(
        global(QStringLiteral("AIProvider"))->toString(),
        global(QStringLiteral("AIBaseUrl"))->toString(), global(AIApiKey::name())->toString()));
    // The warning is a row of its own, so showing or hiding it changes the set of rows.
    layOutShownRows();
}

// No field is filled here; the fields follow only through their bound Values.
void AISettings::onPresetChanged(const QString &name)
{
    applyPreset(name);
}

// The base class handles the event first, so the layout is up to date before the needed height is
// measured. LayoutRequest covers changed texts and rows, Resize a changed width.
bool AISettings::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        fitWrappedTexts();
    return handled;
}

// The notice and the warning wrap; the dialog is kept tall enough to show
// every line of them at its current width.
void AISettings::fitWrappedTexts()
{
    QLayout *form = layout();
    // An event may arrive before buildForm() has installed the layout.
    if (!form || !form->hasHeightForWidth())
        return;
    const int needed = form->totalHeightForWidth(width());
    // Set only when it differs, because a new minimum can bring on further layout events. The
    // minimum also drops again when a wider dialog needs fewer lines, but the dialog's own height
    // is not reduced.
    if (needed != minimumHeight())
        setMinimumHeight(needed);
    // This resize sends another Resize event; by then the height is sufficient, so the recursion
    // ends.
    if (height() < needed)
        resize(width(), needed);
}

void AISettings::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Holds all visible texts except the preset names, so that a language change can simply run it
// again. The notice is put together afresh each time and so never gains its last sentence twice.
void AISettings::retranslate()
{
    setWindowTitle(tr("AI settings"));
    m_labelPreset->setText(tr("Provider preset:"));
    m_labelBaseUrl->setText(tr("Endpoint URL:"));
    m_labelModel->setText(tr("Model:"));
    m_labelKey->setText(tr("API key:"));
    m_labelClaudeCodePath->setText(tr("Claude Code binary path:"));
    m_keyWarningLabel->setText(tr("The API key would be sent unencrypted; use an https endpoint."));
    m_includeUserBRVCheck->setText(
        tr("Include my own Formats/*.BRV in cloud calls (off by default for privacy; "
           "truly-local LLMs always include them)"));
    m_showCloudConsentCheck->setText(tr("Show cloud consent"));
    m_showCloudConsentCheck->setToolTip(
        tr("When checked (the default), you are prompted for consent before every cloud AI "
           "call. Picking \"Don't ask again\" in that prompt unchecks this; re-check it to be "
           "prompted again."));
    QString notice = tr("Cloud calls are explicit and per-brief: when you Compose-from-description, "
                        "you'll see exactly what would be sent and can pick Send (this brief), "
                        "Send (this session), or Cancel.  Local endpoints (this machine, private "
                        "networks, .local hosts) skip that prompt.");
    if (AIApiKey::sessionOnly())
        notice += QLatin1Char(' ')
                  + tr("No secret service is available: the API key is kept for this session "
                       "only and is never written to disk.");
    m_noticeLabel->setText(notice);
}
