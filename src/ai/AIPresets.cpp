/*
 * Builds the effective list of AI presets from a fixed table and an optional JSON file. Loading
 * copies the table, then takes the file's elements in order, changing the preset with the same
 * name or appending a new one. Problems with the file as a whole fall back to the unchanged table,
 * while a single unusable element is skipped. Lookup by name goes through the same loading, so
 * edits to the file show at the next call.
 */
#include "AIPresets.h"

#include "AISettingsValues.h"
#include "FileContent.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>

namespace {

// A presets file lists a handful of providers.
constexpr qint64 MaxPresetsFileSize = 4 * 1024 * 1024;

} // namespace

namespace AIPresets {

Preset::Preset(const QString &name, const QString &providerClass, const QString &baseUrl,
               const QString &defaultModel, bool keyRequired, bool local)
    : name(name)
    , providerClass(providerClass)
    , baseUrl(baseUrl)
    , defaultModel(defaultModel)
    , keyRequired(keyRequired)
    , local(local)
{
}

bool Preset::operator==(const Preset &other) const
{
    return name == other.name && providerClass == other.providerClass && baseUrl == other.baseUrl
           && defaultModel == other.defaultModel && keyRequired == other.keyRequired
           && local == other.local;
}

QList<Preset> builtInPresets()
{
    // Built once, at the first call. Callers get their own copy, so overrides applied to it do not
    // reach this table.
    static const QList<Preset> presets = {
        { "Anthropic", "anthropic", defaultAIBaseUrl(), "claude-opus-4-7", true, false },
        { "Claude Code (local)", "claude-code", "", "claude-sonnet-4-6", false, false },
        { "OpenAI", "openai-compat", "https://api.openai.com/v1", "gpt-5.5", true, false },
        { "Google Gemini", "openai-compat",
          "https://generativelanguage.googleapis.com/v1beta/openai", "gemini-3.5-flash", true,
          false },
        { "Groq", "openai-compat", "https://api.groq.com/openai/v1", "llama-3.3-70b-versatile",
          true, false },
        { "OpenRouter", "openai-compat", "https://openrouter.ai/api/v1",
          "anthropic/claude-opus-4-7", true, false },
        { "Together", "openai-compat", "https://api.together.xyz/v1",
          "meta-llama/Llama-4-Maverick-17B-128E-Instruct-FP8", true, false },
        { "Fireworks", "openai-compat", "https://api.fireworks.ai/inference/v1",
          "accounts/fireworks/models/llama4-maverick-instruct-basic", true, false },
        { "Mistral", "openai-compat", "https://api.mistral.ai/v1", "mistral-large-latest", true,
          false },
        { "Ollama (local)", "openai-compat", "http://localhost:11434/v1", "llama3.1:8b", false,
          true },
        { "llama.cpp (local)", "openai-compat", "http://localhost:8080/v1", "local", false, true },
        { "LM Studio (local)", "openai-compat", "http://localhost:1234/v1", "local", false, true },
        { "Custom", "openai-compat", "", "", true, false },
    };
    return presets;
}

QString presetsFilePath()
{
    // No separator is put between the two texts: "data/" gives "data/ai-presets.json", but "data"
    // would give "dataai-presets.json".
    return (*Singleton<ValueRepository>::instance())[QStringLiteral("Directory")]->toString()
           + QStringLiteral("ai-presets.json");
}

static void applyText(QString &field, const QJsonObject &object, const char *member)
{
    // An absent member leaves the field alone, while one that is present but not a string, such as
    // null or 5, empties it. A file can thus clear a built-in text.
    const auto it = object.constFind(QLatin1String(member));
    if (it != object.constEnd())
        field = it->isString() ? it->toString() : QString();
}

static void applyFlag(bool &field, const QJsonObject &object, const char *member)
{
    // Unlike texts, a flag of the wrong type is ignored: "local": "yes" or null keeps the earlier
    // value.
    const auto it = object.constFind(QLatin1String(member));
    if (it != object.constEnd() && it->isBool())
        field = it->toBool();
}

void applyPresetJson(Preset &preset, const QJsonObject &object)
{
    // The name is not touched here, as it is what the caller matched the element by.
    applyText(preset.providerClass, object, "providerClass");
    applyText(preset.baseUrl, object, "baseUrl");
    // Two spellings are accepted for one field and the later call wins: with "model": "a" and
    // "defaultModel": "b" the result is "b". The order of these two calls therefore matters, as
    // does that of "local" and "isLocal" below.
    applyText(preset.defaultModel, object, "model");
    applyText(preset.defaultModel, object, "defaultModel");
    applyFlag(preset.keyRequired, object, "keyRequired");
    applyFlag(preset.local, object, "local");
    applyFlag(preset.local, object, "isLocal");
}

QList<Preset> loadPresetOverrides()
{
    QList<Preset> presets = builtInPresets();
    const QString path = presetsFilePath();
    const FileContent content = readFile(path, MaxPresetsFileSize);
    // Having no file is the normal case and is not logged; other read failures below are warned
    // about.
    if (content.status == FileContent::Missing)
        return presets;
    if (!content.ok()) {
        qWarning() << "AIPresets: cannot read" << path << content.reason()
                   << "- using built-in defaults";
        return presets;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The parser has no error text for valid JSON of the wrong kind, such as a top-level
        // array, so that case gets its own reason.
        const QString reason = error.error != QJsonParseError::NoError
                                   ? error.errorString()
                                   : QStringLiteral("top level is not an object");
        qWarning() << "AIPresets: ignoring malformed" << path << reason
                   << "- using built-in defaults";
        return presets;
    }

    int overrides = 0;
    int added = 0;
    // A missing "presets" member, or one that is not an array, gives an empty array here and so
    // leaves the built-ins unchanged.
    const QJsonArray elements = document.object().value(QLatin1String("presets")).toArray();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // Trimmed before matching, so " Groq " overrides "Groq". Case still counts: "groq" would
        // be added as a new preset.
        const QString name = object.value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty())
            continue;
        // The search covers presets appended earlier in this loop too. If the file names a new "X"
        // twice, the second element changes the first "X" and counts as an override, so no
        // duplicate arises.
        auto found = std::find_if(presets.begin(), presets.end(),
                                  [&name](const Preset &p) { return p.name == name; });
        if (found != presets.end()) {
            applyPresetJson(*found, object);
            ++overrides;
        } else {
            // Starting values for a preset known only from the file: OpenAI-compatible, key
            // required, not local. An element with just a name and a "baseUrl" is therefore
            // accepted, with an empty model.
            Preset preset(name, QStringLiteral("openai-compat"), QString(), QString(), true, false);
            applyPresetJson(preset, object);
            presets.append(preset);
            ++added;
        }
    }
    if (overrides > 0 || added > 0)
        qInfo() << "AIPresets: applied" << overrides << "override(s) and" << added
                << "new preset(s) from" << path;
    return presets;
}

Preset presetByName(const QString &name)
{
    const QList<Preset> presets = loadPresetOverrides();
    for (const Preset &preset : presets) {
        if (preset.name == name)
            return preset;
    }
    // No loaded preset has an empty name, so an empty name in the result tells the caller that
    // nothing matched.
    return Preset();
}

} // namespace AIPresets
