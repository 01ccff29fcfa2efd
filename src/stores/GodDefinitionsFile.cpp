/*
 * Lists, reads, writes and deletes groups of odour weights in an INI file, where each weight sits
 * under a capital letter giving its index. Every operation first tests the file with
 * IniValueCheck, and ends with an empty result or false when that test fails. Those taking a name
 * also check it before opening the settings, because the name goes straight into beginGroup. The
 * path is looked up again on each call, so no settings object outlives an operation.
 */
#include "GodDefinitionsFile.h"

#include "IniValueCheck.h"
#include "LegacyFiles.h"
#include "Logger.h"

#include <QSettings>

#include <algorithm>

namespace {

const QString GodVariables = QStringLiteral("GODVariables");

const QString GodSynonyms = QStringLiteral("GODSynonyms");

bool isWizardGroup(const QString &name)
{
    // Compared in any case, so "godvariables" is reserved too.
    return name.compare(GodVariables, Qt::CaseInsensitive) == 0
        || name.compare(GodSynonyms, Qt::CaseInsensitive) == 0;
}

// A definition is one group of the definitions file. A name the settings
// object would not keep as one group name (a separator in it makes a path of
// groups, an empty one is the whole file) or one of the wizard's own groups
// would write or remove other groups than the definition's.
bool isDefinitionName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !isWizardGroup(name);
}

// Used by the changing operations, which log a refused name; names() and read() pass over one
// silently.
bool acceptedDefinitionName(const QString &name, const char *operation)
{
    if (isDefinitionName(name))
        return true;
    Logger() << QStringLiteral("%1: refused definition name").arg(QLatin1String(operation)) << name;
    return false;
}

} // namespace

GodDefinitionsFile::GodDefinitionsFile(const QString &path)
    : m_path(path)
{
}

QStringList GodDefinitionsFile::names() const
{
    if (!IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return {};
    const QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    QStringList names = settings.childGroups();
    // childGroups() also returns the wizard's own groups, which must not show up as definitions.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) { return !isDefinitionName(name); }),
                names.end());
    return names;
}

Odosets GodDefinitionsFile::read(const QString &name) const
{
    Odosets weights;
    if (!isDefinitionName(name) || !IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return weights;
    QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    settings.beginGroup(name);
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        const QChar letter = key.at(0);
        if (letter.unicode() > 255 || letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            continue;
        // Only the first character picks the slot: a key starting with "C" goes to index 2. A
        // value that is no number reads as 0.
        weights[letter.toLatin1() - 'A'] = settings.value(key).toString().toDouble();
    }
    return weights;
}

bool GodDefinitionsFile::save(const QString &name, const Odosets &weights)
{
    if (!acceptedDefinitionName(name, "saveGodDefinition")
        || !IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return false;
    QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    settings.beginGroup(name);
    for (int i = 0; i < Odosets::count(); ++i) {
        const QString key(QLatin1Char(char('A' + i)));
        // A zero weight deletes its key, so a value from an earlier save does not survive. Index 3
        // with weight 0.5 is stored as D=0.5.
        if (weights[i] == 0.0)
            settings.remove(key);
        else
            settings.setValue(key, weights[i]);
    }
    return true;
}

bool GodDefinitionsFile::remove(const QString &name)
{
    if (!acceptedDefinitionName(name, "removeGodDefinition")
        || !IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return false;
    QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    settings.beginGroup(name);
    // An empty key removes everything in the current group. Without the beginGroup above, it would
    // clear the whole file.
    settings.remove(QString());
    return true;
}
