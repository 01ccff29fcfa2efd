/*
 * Decides whether a payload may go to a cloud provider and puts the question only when no earlier
 * consent covers it. ask tries in turn a local endpoint, the standing consent kept in two Values
 * and the scopes allowed for this session, then calls the prompter. Consent is tied to provider
 * and host, so a change of either needs a new one. The question shows a redacted copy of the
 * payload.
 */
#include "CloudConsentGate.h"

#include "AIJson.h"
#include "AISettingsValues.h"
#include "PayloadRedaction.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QJsonDocument>

namespace CloudConsent {

namespace {

const QString showConsentName = QStringLiteral("AIShowCloudConsent");
const QString scopeName = QStringLiteral("AICloudConsentScope");

// Callers test the answer for null; without AIShowCloudConsent there is no standing consent to
// find.
Value *existingValue(const QString &name)
{
    return Singleton<ValueRepository>::instance()->find(name);
}

} // namespace

// Until a real prompter is set, a question that cannot be shown counts as refused.
Gate::Gate()
    : m_prompter([](const QString &) { return int(Cancel); })
{
}

void Gate::setPrompter(Prompter prompter)
{
    // An empty function is ignored, so ask can call m_prompter without a test.
    if (prompter)
        m_prompter = std::move(prompter);
}

QString Gate::scopeOf(const QString &provider, const QString &endpoint)
{
    // Provider "anthropic" and host "h" give "anthropic h"; port and path play no part, so consent
    // covers the whole host.
    return provider + QLatin1Char(' ') + endpointHost(endpoint);
}

int Gate::ask(const QString &provider, const QString &endpoint, const QVariantMap &payload)
{
    // The agent does not use the endpoint, so a local address left in the settings must not let it
    // skip the question.
    const bool agent = provider == QLatin1String("claude-code");
    if (!agent && isLocalEndpoint(endpoint))
        return SendBrief;

    const QString scope = scopeOf(provider, endpoint);
    Value *showConsent = existingValue(showConsentName);
    if (showConsent && !showConsent->variant().toBool()) {
        Value *stored = existingValue(scopeName);
        if (stored && stored->toString() == scope)
            return SendBrief;
        // The standing consent was given for somewhere else: withdraw it.
        *showConsent = true;
    }
    if (m_sessionScopes.contains(scope))
        return SendBrief;

    const int answer = m_prompter(consentText(payload, provider, endpoint));
    // Only the two lasting answers are recorded; after SendBrief or Cancel the next call asks
    // again. DontAskAgain is not remembered when AIShowCloudConsent does not exist.
    if (answer == SendSession) {
        m_sessionScopes.insert(scope);
    } else if (answer == DontAskAgain && showConsent) {
        // The scope is written before the flag is cleared, so the standing consent does not take
        // effect with an old scope.
        Value *stored = existingValue(scopeName);
        if (!stored)
            stored = Singleton<ValueRepository>::instance()->quietly(scopeName);
        *stored = scope;
        *showConsent = false;
    }
    return answer;
}

QString consentText(const QVariantMap &payload, const QString &provider, const QString &endpoint)
{
    // Redaction comes before the conversion to JSON, so the removed values do not reach the
    // displayed text.
    const QJsonDocument document(variantMapToJson(redactPayload(defaultSensitiveKeys(), payload)));
    QString text;
    text += QStringLiteral("About to send a request to a cloud AI provider.\n\n");
    text += QStringLiteral("Provider:  %1\n").arg(provider, 0, QLatin1Char(' '));
    text += QStringLiteral("Endpoint:  %1\n\n").arg(endpoint, 0, QLatin1Char(' '));
    text += QStringLiteral("The following payload will be transmitted (sensitive "
                           "supplier/pricing/memo fields have been redacted):\n\n");
    text += QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    text += QStringLiteral("\n\nPick Send (this brief) for a single call, Send (this session) "
                           "to skip future prompts for the rest of this session, Don't ask "
                           "again to grant a standing consent that survives restarts "
                           "(revocable in AI settings), or Cancel.");
    return text;
}

QStringList defaultSensitiveKeys()
{
    return redactionKeys();
}

} // namespace CloudConsent
