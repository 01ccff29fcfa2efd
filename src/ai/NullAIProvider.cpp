/*
 * Answers without reading the request: ok is false, the error text is fixed, and the other fields
 * keep their defaults.
 */
#include "NullAIProvider.h"

AIProvider::Result NullAIProvider::complete(const Request &)
{
    Result result;
    result.ok = false;
    result.error = QStringLiteral("AI provider not configured");
    return result;
}

QString NullAIProvider::id() const
{
    return nullId();
}
