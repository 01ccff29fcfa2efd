#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Ready-made choices of AI provider, endpoint and starting model. The built-in
// list can be changed and extended by "ai-presets.json" in the data directory.
namespace AIPresets {

struct Preset
{
    Preset() = default;
    Preset(const QString &name, const QString &providerClass, const QString &baseUrl,
           const QString &defaultModel, bool keyRequired, bool local);

    QString name;
    QString providerClass;
    QString baseUrl;
    QString defaultModel;
    bool keyRequired = false;
    bool local = false;

    bool operator==(const Preset &other) const;
    bool operator!=(const Preset &other) const { return !(*this == other); }
};

// The thirteen presets the program ships with, in chooser order.
QList<Preset> builtInPresets();

// The text of the Value "Directory" followed by "ai-presets.json".
QString presetsFilePath();

// Applies the members of one "presets" element to `preset`.
void applyPresetJson(Preset &preset, const QJsonObject &object);

// The built-ins with the file's overrides applied and its new presets
// appended. Reads the file on every call.
QList<Preset> loadPresetOverrides();

// The first effective preset named exactly `name`, else an empty preset.
Preset presetByName(const QString &name);

} // namespace AIPresets
