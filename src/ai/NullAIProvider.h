#pragma once

#include "AIProvider.h"

// The provider that stands for "none configured": it sends nothing and
// fails every request at once with "AI provider not configured".
class NullAIProvider : public AIProvider
{
public:
    Result complete(const Request &request) override;
    QString id() const override;
};
