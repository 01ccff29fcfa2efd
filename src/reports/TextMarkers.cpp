/*
 * Swaps the private-notes marker of a formula memo between its stored and its shown wording
 * through one shared replace helper, and cuts the memo at that marker.
 */
#include "TextMarkers.h"

#include "FormulaMarkers.h"

#include <QCoreApplication>

const QString reportDottedLine
    = QLatin1Char(' ') + QString(69, QLatin1Char('.')) + QLatin1Char('\n');

const QString &untranslatedPrivateNotesMarker()
{
    static const QString marker = QString::fromLatin1(privateNotesMarker);
    return marker;
}

const QString &translatedPrivateNotesMarker()
{
    // Translators must be installed before the first call, or the source text is kept for good.
    static const QString marker = QCoreApplication::translate("QObject", privateNotesMarker);
    return marker;
}

QString cutPrivateNotes(const QString &memo)
{
    int at = memo.indexOf(translatedPrivateNotesMarker());
    if (at < 0)
        at = memo.indexOf(untranslatedPrivateNotesMarker());
    return at < 0 ? memo : memo.left(at);
}

namespace {

QString replaced(QString memo, const QString &from, const QString &to)
{
    // An empty search text would match between the characters and insert the marker there.
    if (from.isEmpty() || from == to)
        return memo;
    return memo.replace(from, to, Qt::CaseSensitive);
}

} // namespace

QString withUntranslatedMarker(const QString &memo)
{
    return replaced(memo, translatedPrivateNotesMarker(), untranslatedPrivateNotesMarker());
}

QString withTranslatedMarker(const QString &memo)
{
    return replaced(memo, untranslatedPrivateNotesMarker(), translatedPrivateNotesMarker());
}
