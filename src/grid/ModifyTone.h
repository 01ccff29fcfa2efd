#pragma once

#include "ModifyColumn.h"
#include "NewLines.h"

// Raises (a positive Amount, in percent) or lowers the materials of formula 1
// that make up one tone: 0 top note, 1 middle note, 2 bottom note,
// 3 strength, 4 freshness, 5 floweriness, 6 depth, 7 smoothness. The notes
// are judged against the formula's odour life; the other tones by the
// letters of the materials' class codes, smoothness by their impact.
//
// Depth is the one tone that adds materials: for every odour class of the
// formula, the store's best-scoring material of that class not yet in the
// grid. Line holds the rows it appends, which undo takes out again when no
// other column uses them. The tone itself is not kept in the history.
class ModifyTone : public ModifyColumn
{
    Q_OBJECT
    Q_PROPERTY(NewLines Line READ line WRITE setLine)
    Q_PROPERTY(double Amount READ amount WRITE setAmount)

public:
    enum Tone { TopNote, MiddleNote, BottomNote, Strength, Freshness, Floweriness, Depth, Smoothness };

    ModifyTone(const QString &text, FormulaGridModel *model, int type, double percent);
    ModifyTone();
    ModifyTone(const ModifyTone &other);

    NewLines line() const { return m_line; }
    void setLine(const NewLines &line) { m_line = line; }
    double amount() const { return m_amount; }
    void setAmount(double amount) { m_amount = amount; }

    void undo() override;

private:
    void topNote();
    void middleNote();
    void bottomNote();
    void strength();
    void freshness();
    void floweriness();
    void depth();
    void smoothness();
    // Every material of formula 1 that `matches` changes by Amount percent
    // (never below 0); the others are recorded unchanged.
    template<class Match> void modifyMatching(Match matches);

    NewLines m_line;
    double m_amount = 0;
};
