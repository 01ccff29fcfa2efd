/*
 * Turns a tone and a percentage into old and new values for column 1 during construction; the
 * inherited redo and undo apply them later. The constructor dispatches to one method per tone.
 * Those that differ only in which materials they pick pass a test to modifyMatching, smoothness
 * has its own loop because it moves materials in two directions, and depth searches the store and
 * records additions only. m_amount is set before the dispatch because the tone methods read it.
 */
#include "ModifyTone.h"

#include "FileGod.h"
#include "Formula.h"
#include "FormulaAnalysis.h"
#include "FormulaGridModel.h"
#include "IRMService.h"
#include "Messages.h"
#include "ServicePointers.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

// The letter at `position` of the material's class code (negative counts
// from the end); a null character when the code is too short.
QChar codeLetter(const RawMaterial &m, int position)
{
    const QString &code = m.CLass2.value();
    // For a three-letter code, -1 gives index 2, the last letter.
    const int at = position < 0 ? code.size() + position : position;
    return at >= 0 && at < code.size() ? code.at(at) : QChar();
}

bool isOneOf(QChar letter, const char *letters)
{
    // strchr also finds the terminating zero of `letters`, so a null letter has to be ruled out
    // first. The limit of 128 keeps the narrowing to char from turning another character into a
    // listed one: U+0142 would become 'B'.
    return !letter.isNull() && letter.unicode() < 128 && std::strchr(letters, char(letter.unicode())) != nullptr;
}

double formulaLife(const FormulaGridModel *model)
{
    return formulaOdourLife(model->formula(1));
}

// Which materials have a row in the grid, as FormulaGridModel::findRow
// decides it (by guid when both have one, else by Id), without a walk over
// the rows for each material.
class GridRows
{
public:
    // Takes a snapshot, so the object is valid only while the grid's rows stay as they are.
    explicit GridRows(const FormulaGridModel *model)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            const RawMaterial m = model->material(row);
            const qint64 id = m.Id;
            m_ids.insert(id);
            if (m.guid != 0)
                m_guids.insert(m.guid);
            else
                m_idsWithoutGuid.insert(id);
        }
    }
    bool contains(const RawMaterial &m) const
    {
        const qint64 id = m.Id;
        if (m.guid == 0)
            return m_ids.contains(id);
        // The Id counts only against rows without a guid: a row with guid 5 and Id 7 does not
        // match a material with guid 6 and Id 7.
        return m_guids.contains(m.guid) || m_idsWithoutGuid.contains(id);
    }

private:
    QSet<RawMaterial::GUID> m_guids;
    QSet<qint64> m_ids;
    QSet<qint64> m_idsWithoutGuid;
};

} // namespace

ModifyTone::ModifyTone(const QString &text, FormulaGridModel *model, int type, double percent)
    : ModifyColumn(text, model, 1)
    , m_amount(percent)
{
    switch (type) {
    case TopNote:
        topNote();
        break;
    case MiddleNote:
        middleNote();
        break;
    case BottomNote:
        bottomNote();
        break;
    case Strength:
        strength();
        break;
    case Freshness:
        freshness();
        break;
    case Floweriness:
        floweriness();
        break;
    case Depth:
        depth();
        break;
    case Smoothness:
        smoothness();
        break;
    default:
        showError(tr("TO DO:"), tr("Not yet implemented"));
        m_oldData = model->columnValues(1);
        break;
    }
}

ModifyTone::ModifyTone() = default;

ModifyTone::ModifyTone(const ModifyTone &other)
    : ModifyColumn(other)
    , m_line(other.m_line)
    , m_amount(other.m_amount)
{
}

void ModifyTone::undo()
{
    // Emptying the added cells must precede the row check, or this command's own amounts would
    // still be in those rows.
    ModifyColumn::undo();
    removeUnusedRows(m_line, model());
}

// Reads the grid and fills both maps in one pass, leaving out empty cells. With an amount of -30 a
// matching quantity of 10 becomes 7; with -120 it would be -2 and is stored as 0. The template can
// stay in this source file because its callers are here too.
template<class Match> void ModifyTone::modifyMatching(Match matches)
{
    const FormulaGridModel *grid = model();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const double x = grid->quantityAt(row, 1);
        if (x <= 0)
            continue;
        const RawMaterial m = grid->material(row);
        m_oldData[m] = x;
        if (matches(m)) {
            const double y = x + m_amount * x / 100;
            m_newData[m] = y > 0 ? y : 0;
        } else {
            m_newData[m] = x;
        }
    }
}

void ModifyTone::topNote()
{
    const double life = formulaLife(model());
    modifyMatching([life](const RawMaterial &m) {
        const double hours = m.ClassHr;
        // With a life of 30, anything up to 10 matches, and the listed first letters extend that
        // to just under 30.
        return hours <= life / 3 || (isOneOf(codeLetter(m, 0), "BCFG") && hours < life);
    });
}

void ModifyTone::middleNote()
{
    const double life = formulaLife(model());
    modifyMatching([life](const RawMaterial &m) {
        const double hours = m.ClassHr;
        const QChar first = codeLetter(m, 0);
        // With a life of 30 the open range is 10 to 30, so exactly 10 is left to the top note. The
        // first letter list matches whatever the hours, while H and S need less than the full
        // life.
        return (life / 3 < hours && hours < life) || isOneOf(first, "IJKLMNOR")
               || (isOneOf(first, "HS") && hours < life);
    });
}

void ModifyTone::bottomNote()
{
    const double life = formulaLife(model());
    modifyMatching([life](const RawMaterial &m) {
        // The tones overlap: with a life of 30 the limit is 19.8, so a material at 25 counts for
        // both the middle and the bottom note.
        return double(m.ClassHr) > 0.66 * life || isOneOf(codeLetter(m, 0), "UVWXY");
    });
}

void ModifyTone::strength()
{
    modifyMatching([](const RawMaterial &m) {
        // Both positions are the same letter in a three-letter code; in a longer or shorter one
        // the last letter is a separate chance to match.
        return codeLetter(m, 2) == QLatin1Char('M') || codeLetter(m, -1) == QLatin1Char('M');
    });
}

void ModifyTone::freshness()
{
    modifyMatching([](const RawMaterial &m) {
        return codeLetter(m, 2) == QLatin1Char('T') || isOneOf(codeLetter(m, -1), "TGC");
    });
}

void ModifyTone::floweriness()
{
    modifyMatching([](const RawMaterial &m) {
        const QChar first = codeLetter(m, 0);
        // A leading Z shuts out the second letter. An L counts only in first place.
        return isOneOf(first, "IJLMNOR") || (first != QLatin1Char('Z') && isOneOf(codeLetter(m, 1), "IJMNOR"));
    });
}

void ModifyTone::smoothness()
{
    const FormulaGridModel *grid = model();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const RawMaterial m = grid->material(row);
        // A row without a material holds no quantity.
        if (!m.isValid())
            continue;
        const double d = grid->quantityAt(row, 1);
        m_oldData[m] = d;
        if (d <= 0) {
            m_newData[m] = 0;
            continue;
        }
        const double impact = m.Impact;
        double changed = d;
        // At an amount of 20 a quantity of 10 becomes 12 for impact 50 and 8 for impact 300. The
        // letter test comes first, so a listed letter raises even a strong material, and an impact
        // of 10 or less without such a letter changes nothing.
        if ((impact > 10 && impact <= 120) || isOneOf(codeLetter(m, 0), "DLMVX"))
            changed = d * (100 + m_amount) / 100;
        else if (impact > 120)
            changed = d * (100 - m_amount) / 100; // strong materials move the other way
        // A cut of more than 100 % empties the cell rather than going negative.
        m_newData[m] = std::max(0.0, changed);
    }
}

void ModifyTone::depth()
{
    const FormulaGridModel *grid = model();
    // Recorded before the check below, so a refused amount leaves an undo that restores the column
    // and a redo with nothing to write.
    m_oldData = grid->columnValues(1);
    if (m_amount <= 0) {
        showError(QStringLiteral("ModifyTone::depth "), tr(" invalid sendx: %1").arg(QString::number(m_amount)));
        return;
    }
    const Odosets profile = formulaOdourProfile(grid->formula(1));
    const QList<RawMaterial> candidates = rmService() ? rmService()->visibleMaterials() : QList<RawMaterial>();
    FileGod god;
    god.selectMaterials(profile, candidates);

    // Class score and profile of the candidates without a row in the grid.
    struct Choice
    {
        int index;
        double classScore;
        Odosets profile;
    };
    // Candidates with a row are dropped before scoring, so depth never alters an existing cell and
    // each chosen material needs a new row.
    const GridRows rows(grid);
    QVector<Choice> choices;
    choices.reserve(candidates.size());
    for (int i = 0; i < candidates.size(); ++i) {
        const RawMaterial &c = candidates.at(i);
        if (rows.contains(c))
            continue;
        const FileGod::Item *item = god.find(c);
        // A candidate without an item gets 0 and can never be chosen, because a winner must score
        // above 0.
        choices.append({ i, item ? item->classScore() : 0.0, c.Class.value() });
    }

    for (int k = 0; k < Odosets::count(); ++k) {
        if (!(profile[k] > 0))
            continue;
        int best = -1;
        double bestScore = 0;
        for (const Choice &choice : qAsConst(choices)) {
            const double score = choice.classScore * choice.profile[k];
            // Starting at 0 with a strict comparison means a candidate needs a positive share of
            // class k, and the first of equal scores stays.
            if (score > bestScore) {
                best = choice.index;
                bestScore = score;
            }
        }
        if (best < 0)
            continue;
        const RawMaterial &chosen = candidates.at(best);
        // For an amount of 10, a ClassFra of 50 and a share of 20 this adds 0.1 * 50 * 20 / 100 =
        // 1. It is a sum because one material can win several classes.
        m_newData[chosen] += m_amount / 100 * double(chosen.ClassFra) * profile[k] / 100;
        m_line.append(chosen.guid);
    }
}
