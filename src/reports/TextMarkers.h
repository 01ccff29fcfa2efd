#pragma once

#include <QString>

// The private-notes marker separates the printable part of a formula memo from
// the perfumer's private notes. Formula files always hold its untranslated
// form; memos shown to the user hold the translation (context QObject). Both
// texts are fixed once for the process on first use.

const QString &untranslatedPrivateNotesMarker();
const QString &translatedPrivateNotesMarker();

// The memo up to, not including, the translated marker, or the untranslated
// one when the translation does not occur; the whole memo when neither does.
QString cutPrivateNotes(const QString &memo);

// The memo with every translated marker replaced by the untranslated one
// (the form stored in files), and the reverse (the form shown).
QString withUntranslatedMarker(const QString &memo);
QString withTranslatedMarker(const QString &memo);

// One blank, 69 dots and a line end: drawn after every fifth material line of
// the monospaced formula printout.
extern const QString reportDottedLine;
