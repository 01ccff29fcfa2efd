#pragma once

#include <QDateTime>
#include <QString>

// The provenance line that heads the memo of a formula composed with an AI
// provider:
//   <<<AI: provider=<id> base=<endpoint> model=<model> date=<yyyy-MM-ddTHH:mm:ssZ>>>
// Fields are separated by single blanks and not escaped.

// What a marker says. valid: a marker was found with a provider and a
// readable date.
struct AIProvenance
{
    bool valid = false;
    QString provider;
    QString base;
    QString model;
    QDateTime date;
};

// The marker for these values. The endpoint is written without user name,
// password, query or fragment, so that no credential it carries reaches a
// memo; the date in ISO 8601 (UTC dates end in Z).
QString aiProvenanceMarker(const QString &provider, const QString &base, const QString &model,
                           const QDateTime &date);
// The memo headed by the marker and an empty line; the marker alone for an
// empty memo; the memo unchanged when it already starts with this marker.
QString prependProvenanceMarker(const QString &memo, const QString &marker);
// The first marker in the text ("<<<AI:" in any case); not valid when there is
// none or it lacks provider= or date=.
AIProvenance parseProvenanceMarker(const QString &text);
