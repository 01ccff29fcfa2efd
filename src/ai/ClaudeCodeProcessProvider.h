#pragma once

#include "AIProvider.h"

class ProcessRunner;

// The provider that answers by running a locally installed AI command-line
// agent once, non-interactively, with exactly the four arguments
// "--output-format", "json", "-p" and the prompt, and reading the member
// "result" of the JSON envelope it prints. The agent needs no key, endpoint
// or model of ours.
class ClaudeCodeProcessProvider : public AIProvider
{
public:
    // The runner is not owned. A bare program name is found on the PATH.
    ClaudeCodeProcessProvider(ProcessRunner *runner, const QString &programPath);

    Result complete(const Request &request) override;
    QString id() const override;

    QString programPath() const { return m_programPath; }

private:
    ProcessRunner *m_runner;
    QString m_programPath;
};
