/*
 * Passes user messages on by writing caption and text into Values looked up by key in the shared
 * repository, and builds the printout banners from other Values found there. Nothing is displayed
 * or printed here.
 */
#include "Messages.h"

#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

namespace {

Value *global(const QString &key)
{
    return (*Singleton<ValueRepository>::instance())[key];
}

void show(const QString &captionKey, const QString &textKey, const QString &caption, const QString &text)
{
    global(captionKey)->setVarValue(Value(caption));
    global(textKey)->setVarValue(Value(text));
}

QString rule()
{
    // Leaves out the line end, 72 characters down to 71, so the centred block follows the rule
    // directly.
    return reportSeparatorLine.left(reportSeparatorLine.size() - 1);
}

} // namespace

const QString reportSeparatorLine = QString(71, QLatin1Char('=')) + QLatin1Char('\n');

void showError(const QString &caption, const QString &text)
{
    show(QStringLiteral("ErrorCaption"), QStringLiteral("Error"), caption, text);
}

void showInfo(const QString &caption, const QString &text)
{
    show(QStringLiteral("InfoCaption"), QStringLiteral("Info"), caption, text);
}

QString reportHeader()
{
    // Both texts go into one arg() call, so a "%2" inside the user's name is not taken for a
    // placeholder.
    return rule()
           + QStringLiteral("<center><b> * * *  %1 - %2 * * *</b></center>")
                 .arg(global(QStringLiteral("User"))->toString().toHtmlEscaped(),
                      global(QStringLiteral("CompanyName"))->toString().toHtmlEscaped())
           + reportSeparatorLine;
}

QString reportFooter()
{
    return rule()
           + QStringLiteral("<center><b>* * *  %1  * * *</b></center>")
                 .arg(global(QStringLiteral("CompanyWebSite"))->toString().trimmed().toHtmlEscaped())
           + reportSeparatorLine;
}
