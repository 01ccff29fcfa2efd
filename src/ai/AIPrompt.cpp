/*
 * Assembles the text sent to a language model when asking for an odour target. One function turns
 * an INI file of descriptor words into a vocabulary block; the other joins fixed instructions, the
 * class list, that block, corpus examples and the user's brief. The two meet only through the
 * appendix string, which the caller passes on and which may be empty. Neither keeps state between
 * calls.
 */
#include "AIPrompt.h"

#include "IniValueCheck.h"
#include "Odosets.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// Counted in QString's UTF-16 units, without the "..." added to a shortened text.
const int maxBriefLength = 240;

// An INI value as text; a value the reader split at its commas is joined again.
QString iniText(const QVariant &value)
{
    // QSettings reads an unquoted value with commas as a string list, and toString() on a list of
    // several items gives an empty text. Joining keeps such an entry from being dropped as empty.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Holds a dash outside ASCII, so it has to be read as UTF-8 where it is used. The field list and
// the example reply describe the same ten fields and must be changed together.
const char replyShape[] = R"(Given a natural-language brief, output a JSON object with:
  target              26 A-Z values in 'A=10 D=70 ...' form, summing to ~100
  sex                 "Male" | "Female" | "Unisex"
  family              short fragrance family ("Floral", "Chypre", "Fougere", ...)
  name                a short, evocative name for the fragrance
  tone                one-line character/tonal summary (e.g. "warm, sensual, modern")
  topNotes            comma-separated top notes (the first impression)
  heartNotes          comma-separated heart/main notes
  baseNotes           comma-separated base notes (the dry-down)
  market              one-line target market/demographic (e.g. "prestige, women 25-40, global")
  memo                a short rationale for the composition

The target is the most important output; the deterministic optimiser downstream consumes it directly. Pick A-Z classes whose characters match the brief; avoid concentrating all weight on one class unless the brief asks for a soliflore.

Respond with ONE JSON object in exactly this shape (values are an example — yours must fit the brief):
{
  "target": "C=20 F=15 R=10 V=25 W=15 X=15",
  "sex": "Female",
  "family": "Floral Oriental",
  "name": "Amber Veil",
  "tone": "warm, sensual, modern",
  "topNotes": "bergamot, pink pepper",
  "heartNotes": "jasmine, rose, orris",
  "baseNotes": "amber, vanilla, sandalwood, musk",
  "market": "prestige, women 25-45",
  "memo": "sheer floral over a warm amber base"
}
Include EVERY field (always give a "name"). Keep each notes list to 3-6 items, never repeat a word, and output no text outside the JSON.)";

} // namespace

QString godVocabularyAppendix(const QString &path)
{
    // The checks run before QSettings opens the file. An empty path, a directory or a file that
    // IniValueCheck refuses gives an empty appendix, which the prompt builder then leaves out.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !IniValueCheck::fileIsSafe(path))
        return QString();

    QSettings ini(path, QSettings::IniFormat);
    QStringList definitions;
    for (const QString &group : ini.childGroups()) {
        // These two groups do not define descriptor words. They are skipped before beginGroup, so
        // each beginGroup still meets its endGroup.
        if (group == QLatin1String("GODVariables") || group == QLatin1String("GODSynonyms"))
            continue;
        ini.beginGroup(group);
        QStringList keys = ini.childKeys();
        // Sorted so that the classes come in a fixed order: a group "Warm" holding X=60 and C=40
        // becomes the line "  Warm: C=40 X=60".
        std::sort(keys.begin(), keys.end());
        QStringList pairs;
        for (const QString &key : keys) {
            const QString weight = iniText(ini.value(key)).trimmed();
            if (!weight.isEmpty())
                pairs.append(key.toUpper() + QLatin1Char('=') + weight);
        }
        // Without this the next group would be looked up inside the current one and its keys not
        // found.
        ini.endGroup();
        // A group whose values are all blank gets no line.
        if (!pairs.isEmpty())
            definitions.append(QStringLiteral("  ") + group + QStringLiteral(": ")
                               + pairs.join(QLatin1Char(' ')));
    }

    QStringList synonyms;
    // When the file has no such group, childKeys() is empty and the synonym line is left out.
    ini.beginGroup(QStringLiteral("GODSynonyms"));
    for (const QString &key : ini.childKeys()) {
        const QString word = iniText(ini.value(key)).trimmed();
        if (!word.isEmpty())
            synonyms.append(key.toUpper() + QLatin1Char('=') + word.toUpper());
    }
    ini.endGroup();

    // Each part brings its own heading and final line break, so either can stand alone, and with
    // neither the result is empty.
    QString text;
    if (!definitions.isEmpty())
        text += QString::fromUtf8(
                    "Descriptor vocabulary — the brelvik's godwizard rules. Each descriptor word "
                    "maps to Odoset class weights summing to ~100; use these to translate words "
                    "in the brief into Odoset classes:\n")
            + definitions.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!synonyms.isEmpty())
        text += QStringLiteral("Synonyms (treat the left word as the right): ")
            + synonyms.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return text;
}

QString buildSystemPrompt(const QString &brief, const QList<CorpusExample> &corpus,
                          int maxExamples, const QString &appendix)
{
    // Texts are joined, never passed through arg(), so a "%1" in a name or
    // the brief stays as it is.
    QString prompt;
    prompt += QStringLiteral("You are a perfumery assistant trained in the Odoset method.\n\n");
    prompt += QStringLiteral(
        "The Odosets system classifies every fragrance material into 26 odour classes:\n\n");
    // Letters are counted up from 'A', so index 0 is A and index 25 is Z; the order of the
    // category names has to match the letters.
    for (int index = 0; index < Odosets::count(); ++index)
        prompt += QStringLiteral("  ") + QLatin1Char(char('A' + index)) + QStringLiteral(" = ")
            + Odosets::categoryName(index) + QLatin1Char('\n');
    prompt += QLatin1Char('\n');
    prompt += QStringLiteral(
        "Materials and finished perfumes are described by a 26-element Odosets vector: a list "
        "of A-Z class values summing to ~100, e.g. \"A=10 D=70 H=20\" means 10% aliphatic, 70% "
        "dairy, 20% herb.\n\n");

    if (!appendix.isEmpty()) {
        prompt += appendix;
        // Ends the appendix with exactly one line break if it had none, so that the next append
        // gives an empty line before the reply instructions.
        if (!appendix.endsWith(QLatin1Char('\n')))
            prompt += QLatin1Char('\n');
        prompt += QLatin1Char('\n');
    }

    prompt += QString::fromUtf8(replyShape) + QStringLiteral("\n\n");

    if (!corpus.isEmpty()) {
        prompt += QStringLiteral("Few-shot examples (example fragrances from the brelvik corpus):\n\n");
        // With a corpus of 5, a maximum of 3 shows 3, a maximum of 8 shows 5, and 0 or a negative
        // number shows all 5.
        const int shown = maxExamples >= 1 ? std::min(maxExamples, int(corpus.size()))
                                           : int(corpus.size());
        for (int i = 0; i < shown; ++i) {
            const CorpusExample &example = corpus.at(i);
            prompt += QLatin1Char('[') + QString::number(i + 1) + QStringLiteral("] ")
                + (example.name.isEmpty() ? QStringLiteral("(unnamed)") : example.name)
                + QLatin1Char('\n');
            // Empty fields lose their whole line, so the model sees no label without a value; a
            // missing name is replaced instead, since the numbered heading needs one.
            if (!example.family.isEmpty())
                prompt += QStringLiteral("    Family: ") + example.family + QLatin1Char('\n');
            if (!example.sex.isEmpty())
                prompt += QStringLiteral("    Sex:    ") + example.sex + QLatin1Char('\n');
            if (!example.brief.isEmpty()) {
                // Runs of white space, line breaks included, become single blanks before the
                // length is measured, which keeps the example brief on one line. A result of 300
                // units is cut to 240 plus "...", one of exactly 240 stays whole.
                QString simplified = example.brief.simplified();
                if (simplified.size() > maxBriefLength)
                    simplified = simplified.left(maxBriefLength) + QStringLiteral("...");
                prompt += QStringLiteral("    Brief:  ") + simplified + QLatin1Char('\n');
            }
            if (!example.target.isEmpty())
                prompt += QStringLiteral("    Target: ") + example.target + QLatin1Char('\n');
            prompt += QLatin1Char('\n');
        }
    }

    // The user's own brief goes in whole, with neither the shortening nor the white-space clean-up
    // given to the examples.
    prompt += QStringLiteral("Brief: ") + brief + QStringLiteral("\n\n");
    prompt += QStringLiteral("Respond with a JSON object matching the schema. No prose.");
    return prompt;
}
