/*
 * Reads a model's reply in stages, from strict to lenient. findJsonObject tries the whole reply
 * and then its first fenced block, and both public functions start there. jsonObjectInReply stops
 * at that point, while parseTargetReply goes on to search the raw text field by field, so a reply
 * cut off in the middle of its object can still yield the fields that arrived.
 */
#include "TargetReply.h"

#include "AIJson.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QRegularExpression &fencedBlock()
{
    static const QRegularExpression pattern = [] {
        // The capture is lazy, so it ends at the next closing fence and does not run on into a
        // later block.
        QRegularExpression expression(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)```"),
                                      QRegularExpression::CaseInsensitiveOption);
        expression.optimize();
        return expression;
    }();
    return pattern;
}

const QStringList &targetFields()
{
    static const QStringList fields = { QStringLiteral("target"),   QStringLiteral("sex"),
                                        QStringLiteral("family"),   QStringLiteral("name"),
                                        QStringLiteral("tone"),     QStringLiteral("topNotes"),
                                        QStringLiteral("heartNotes"), QStringLiteral("baseNotes"),
                                        QStringLiteral("market"),   QStringLiteral("memo") };
    return fields;
}

const QStringList &notesFields()
{
    static const QStringList fields = { QStringLiteral("topNotes"), QStringLiteral("heartNotes"),
                                        QStringLiteral("baseNotes") };
    return fields;
}

const int maxNotes = 12;

// The object `text` holds as JSON, else an empty map (and `isObject` false).
QVariantMap objectOf(const QString &text, bool *isObject)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    *isObject = document.isObject();
    // fromJson() gives a null document on a syntax error, so broken JSON and a top-level array
    // both end up here as "not an object".
    return *isObject ? jsonObjectToVariantMap(document.object()) : QVariantMap();
}

// Keeps the first spelling of each note and compares in lower case: "Rose, rose, ,Musk" becomes
// "Rose, Musk".
QString cleanedNotes(const QString &notes)
{
    QStringList kept;
    QStringList seen;
    for (const QString &piece : notes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString note = piece.trimmed();
        // SkipEmptyParts drops only pieces of no length; a piece made of blanks turns empty only
        // after trimming.
        if (note.isEmpty())
            continue;
        const QString folded = note.toLower();
        if (seen.contains(folded))
            continue;
        seen.append(folded);
        kept.append(note);
        if (kept.size() == maxNotes)
            break;
    }
    return kept.join(QStringLiteral(", "));
}

// Finds the object of jsonObjectInReply; true when the reply or its first
// fenced block is an object, even an empty one.
bool findJsonObject(const QString &reply, QVariantMap *object)
{
    bool isObject = false;
    *object = objectOf(reply.trimmed(), &isObject);
    if (isObject)
        return true;
    const QRegularExpressionMatch match = fencedBlock().match(reply);
    if (match.hasMatch()) {
        *object = objectOf(match.captured(1).trimmed(), &isObject);
        if (isObject)
            return true;
    }
    object->clear();
    return false;
}

} // namespace

QVariantMap jsonObjectInReply(const QString &reply)
{
    QVariantMap object;
    findJsonObject(reply, &object);
    return object;
}

QVariantMap parseTargetReply(const QString &reply)
{
    QVariantMap fields;
    // A parsed object goes back untouched; the cleaning of the notes further down applies only to
    // fields picked out of the text.
    if (findJsonObject(reply, &fields))
        return fields;

    for (const QString &field : targetFields()) {
        // Field names are ours: plain letters, nothing to escape.
        const QRegularExpression pair(QLatin1Char('"') + field
                                      + QStringLiteral("\"\\s*:\\s*\"([^\"]*)\"?"));
        // The first pair wins when a field occurs twice. A number or a list has no quote right
        // after the colon, so it is not picked up.
        const QRegularExpressionMatch match = pair.match(reply);
        if (match.hasMatch())
            fields.insert(field, match.captured(1).trimmed());
    }
    for (const QString &field : notesFields()) {
        const auto it = fields.find(field);
        if (it != fields.end())
            *it = cleanedNotes(it->toString());
    }
    return fields;
}
