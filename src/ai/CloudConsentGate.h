#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace CloudConsent {

// Answers of the question and of Gate::ask.
enum Answer { SendBrief = 0, SendSession = 1, DontAskAgain = 2, Cancel = 3 };

// The one place where the user agrees before a brief leaves the machine for a
// cloud AI provider. A consent covers the provider and endpoint host it was
// given for: session consents are kept in the gate for the run, the standing
// consent in the Values AIShowCloudConsent (false = granted) and
// AICloudConsentScope (the pair it was granted for).
class Gate
{
public:
    using Prompter = std::function<int(const QString &preview)>;

    Gate();
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // An empty function is ignored.
    void setPrompter(Prompter prompter);

    // 0 without asking for a local endpoint or a consent given for this
    // provider and host; otherwise the user's answer to the preview of the
    // redacted payload. The command-line agent always counts as cloud.
    int ask(const QString &provider, const QString &endpoint, const QVariantMap &payload);

    // The text a consent for this provider and endpoint is stored under.
    static QString scopeOf(const QString &provider, const QString &endpoint);

private:
    Prompter m_prompter;
    QSet<QString> m_sessionScopes;
};

// The preview shown to the user: provider, endpoint, the redacted payload as
// indented JSON and what each answer does.
QString consentText(const QVariantMap &payload, const QString &provider, const QString &endpoint);

// The keys removed from every cloud payload (the redaction's standard list).
QStringList defaultSensitiveKeys();

} // namespace CloudConsent
