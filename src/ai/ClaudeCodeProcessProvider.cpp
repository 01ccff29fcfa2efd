/*
 * Answers a request by running a command-line program once and unpacking the JSON it prints.
 * complete joins prompt and context, adds a format instruction when structured data is wanted, and
 * passes the result to the borrowed runner. The reply text is taken from the envelope, and
 * structured data is then searched for inside that text.
 */
#include "ClaudeCodeProcessProvider.h"

#include "ProcessRunner.h"
#include "TargetReply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Asks for the object alone, since jsonObjectInReply has to find it in the reply text.
const char schemaInstruction[] =
    "\n\nReturn ONLY the structured JSON object matching the schema, wrapped in a ```json "
    "fenced block.";

} // namespace

ClaudeCodeProcessProvider::ClaudeCodeProcessProvider(ProcessRunner *runner,
                                                     const QString &programPath)
    : m_runner(runner)
    , m_programPath(programPath)
{
}

QString ClaudeCodeProcessProvider::id() const
{
    return claudeCodeId();
}

AIProvider::Result ClaudeCodeProcessProvider::complete(const Request &request)
{
    Result result;

    // Only whether there is a schema matters; its content stays here.
    const bool structured = !request.schema.isEmpty();
    QString prompt = messageWithContext(request.prompt, request.context);
    if (structured)
        prompt += QLatin1String(schemaInstruction);

    // The program is started directly, so the prompt is one argument
    // whatever it holds.
    const QStringList arguments = { QStringLiteral("--output-format"), QStringLiteral("json"),
                                    QStringLiteral("-p"), prompt };
    const ProcessRunner::Result run = m_runner->run(m_programPath, arguments, QByteArray());
    if (!run.ok) {
        // The runner's own message goes first. Without one, exit code 1 and the standard error "no
        // login" give "Claude Code exited 1: no login".
        result.error = !run.error.isEmpty()
            ? run.error
            : QStringLiteral("Claude Code exited %1: %2")
                  .arg(run.exitCode)
                  .arg(QString::fromUtf8(run.standardError));
        return result;
    }

    const QJsonDocument envelope = QJsonDocument::fromJson(run.standardOutput);
    if (!envelope.isObject()) {
        result.error = QStringLiteral("Claude Code: stdout is not a JSON envelope");
        return result;
    }
    // Success means only that the envelope was readable: without a text member "result" the text
    // is empty, and structured data is not checked here.
    result.ok = true;
    result.text = envelope.object().value(QStringLiteral("result")).toString();
    if (structured)
        result.data = jsonObjectInReply(result.text);
    return result;
}
