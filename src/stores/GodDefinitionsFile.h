#pragma once

#include "Odosets.h"

#include <QString>
#include <QStringList>

// The odour-design wizard's definitions: one group of weights per definition
// in the wizard's INI file, beside the wizard's own groups "GODVariables" and
// "GODSynonyms", which are no definitions.
class GodDefinitionsFile
{
public:
    explicit GodDefinitionsFile(const QString &path = QString());

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    QStringList names() const;
    // The weights of a definition; all zero when there is none.
    Odosets read(const QString &name) const;
    // Keeps only the non-zero weights. Refuses (false, nothing written) a
    // name that is no definition's.
    bool save(const QString &name, const Odosets &weights);
    bool remove(const QString &name);

private:
    QString m_path;
};
