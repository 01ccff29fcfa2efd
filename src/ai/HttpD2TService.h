#pragma once

#include "IDescriptionToTarget.h"

#include <QString>
#include <QVariantMap>

class AIProvider;

// The JSON schema of the target reply, as a map: an object whose properties
// are the target's text fields, "sex" one of "Male", "Female" and "Unisex",
// and "target" required.
QVariantMap targetSchema();

// The description service over an AI provider: builds the prompt from the
// brief with the example corpus, hands it with the target schema to the
// provider and reads the target fields out of the structured answer. Every
// failure of the provider comes back as the result's provider error.
//
// A prompt for a cloud endpoint loses its record identities (UUIDs become
// "[redacted-id]") before it is sent; the result's prompt is the text sent.
// The reply's texts are untrusted: the one-line fields get a blank for each
// line break or control character, the memo keeps its line breaks and loses
// the other control characters; the raw response stays as received.
class HttpD2TService : public IDescriptionToTarget
{
public:
    // The provider is borrowed: whoever owns it deletes this service first.
    HttpD2TService(AIProvider *provider, bool localEndpoint, bool includeUserFiles,
                   const QString &formatsDirectory);

    // The prompt holds at most twelve examples and no vocabulary appendix.
    Result describe(const QString &brief) override;
    Result describeFromPrompt(const QString &prompt) override;

    AIProvider *provider() const { return m_provider; }
    bool localEndpoint() const { return m_localEndpoint; }
    bool includeUserFiles() const { return m_includeUserFiles; }
    QString formatsDirectory() const { return m_formatsDirectory; }

private:
    AIProvider *m_provider;
    bool m_localEndpoint;
    bool m_includeUserFiles;
    QString m_formatsDirectory;
};
