#pragma once

#include "ModifyColumn.h"
#include "NewLines.h"

#include <QList>
#include <QStringList>

// Adapts formula 1 to one perfume or flavour application: every material
// scoring 4 or less there is replaced by the best suitable material of the
// store (scaled by the two materials' impact), or taken out when none is
// found. The Value "ClassicSynthesis", read when the command is built, picks
// the rule: class letters and words when true, odour-profile likeness when
// false. Line holds the substitutes whose rows the command appends; undo
// takes those rows out again when no other column uses them.
class ModifyForApplication : public ModifyColumn
{
    Q_OBJECT
    Q_PROPERTY(NewLines Line READ line WRITE setLine)

public:
    // `perfume` false means a flavour application.
    ModifyForApplication(const QString &text, FormulaGridModel *model, bool perfume, int application);
    ModifyForApplication();
    ModifyForApplication(const ModifyForApplication &other);

    NewLines line() const { return m_line; }
    void setLine(const NewLines &line) { m_line = line; }
    // The names of the materials taken out without a substitute by the
    // profile rule; not kept in the history.
    QStringList removed() const { return m_removed; }

    void undo() override;

    // The index in `candidates` of the best substitute of `material` by odour
    // profile, names and descriptions, or -1. A candidate must differ from the
    // material, score above 5 in the application, carry a FEMA number for a
    // flavour application and share the material's main class.
    static int bestSubstitute(const RawMaterial &material, const QList<RawMaterial> &candidates, bool flavour,
                              int application);

private:
    void profileModify(bool perfume, int application);
    void classicModify(bool perfume, int application);
    // NewData moves `quantity` of `material` onto `substitute`.
    void replace(const RawMaterial &material, double quantity, const RawMaterial &substitute);

    NewLines m_line;
    QStringList m_removed;
};
