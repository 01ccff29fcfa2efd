/*
 * Shows the payload of a cloud call and asks how far the user's consent goes. Each button stores a
 * number in m_choice and then closes the dialog: the three sending buttons through accept(),
 * Cancel through reject(). The dialog itself neither sends anything nor stores a consent; acting
 * on the answer is left to its caller.
 */
#include "CloudConsentDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CloudConsentDialog::CloudConsentDialog(const QString &preview, QWidget *parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CloudConsentDialog"));
    resize(640, 460);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layout"));

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("introLabel"));
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);

    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("previewEdit"));
    // The preview is for reading only, and edits could not reach the payload from here. Plain text
    // without wrapping shows markup literally and keeps the payload's own line breaks.
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setPlainText(preview);
    layout->addWidget(m_preview);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("buttons"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise and would take over the
    // default role on gaining focus. Switching that off here and on the next two keeps the role
    // with m_brief.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    // The expanding spacer takes up the spare width and holds Cancel at the left, apart from the
    // sending buttons.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_dontAsk = new QPushButton(this);
    m_dontAsk->setObjectName(QStringLiteral("dontAskButton"));
    m_dontAsk->setAutoDefault(false);
    buttons->addWidget(m_dontAsk);
    m_session = new QPushButton(this);
    m_session->setObjectName(QStringLiteral("sessionButton"));
    m_session->setAutoDefault(false);
    buttons->addWidget(m_session);
    m_brief = new QPushButton(this);
    m_brief->setObjectName(QStringLiteral("briefButton"));
    m_brief->setDefault(true);
    buttons->addWidget(m_brief);
    // The button row was created without a parent; addLayout() hands it to the outer layout.
    layout->addLayout(buttons);

    connect(m_brief, &QPushButton::clicked, this, &CloudConsentDialog::onBrief);
    connect(m_session, &QPushButton::clicked, this, &CloudConsentDialog::onSession);
    connect(m_dontAsk, &QPushButton::clicked, this, &CloudConsentDialog::onDontAsk);
    connect(m_cancel, &QPushButton::clicked, this, &CloudConsentDialog::onCancel);

    // The labels and buttons were created without texts, so this must come after all of them
    // exist.
    retranslate();
}

CloudConsentDialog::~CloudConsentDialog() = default;

// Qt delivers LanguageChange when a translator is installed or removed, so an open dialog switches
// language at once.
void CloudConsentDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Sets the fixed texts only; the preview is the caller's text and stays as it was given.
void CloudConsentDialog::retranslate()
{
    setWindowTitle(tr("Send brief to AI provider?"));
    m_intro->setText(tr("The following payload is about to be sent to a cloud AI provider. "
                        "Sensitive supplier/pricing/memo fields have already been redacted; "
                        "review the preview below before confirming."));
    m_cancel->setText(tr("Cancel"));
    m_dontAsk->setText(tr("Don't ask again"));
    m_dontAsk->setToolTip(tr("Send now and grant a standing consent so cloud calls are no "
                             "longer prompted (revocable in Configuration \u2192 AI settings)."));
    m_session->setText(tr("Send (this session)"));
    m_brief->setText(tr("Send (this brief)"));
}

// This and the next two handlers all accept, so the dialog result says only that sending was
// agreed; m_choice tells them apart: 0 for this brief, 1 for the session, 2 for a standing
// consent.
void CloudConsentDialog::onBrief()
{
    // Stored before accept(), which emits its signals at once: a slot connected to them already
    // finds the new choice.
    m_choice = 0;
    accept();
}

void CloudConsentDialog::onSession()
{
    m_choice = 1;
    accept();
}

void CloudConsentDialog::onDontAsk()
{
    m_choice = 2;
    accept();
}

// The one handler that rejects; 3 marks a refusal made with the button.
void CloudConsentDialog::onCancel()
{
    m_choice = 3;
    reject();
}
