#pragma once

#include "OpenFormulaBase.h"

// Opens the formula store's formula of Code under the name Name.
class OpenFormulaFromDb : public OpenFormulaBase
{
    Q_OBJECT

public:
    OpenFormulaFromDb(const QString &text, FormulaGridModel *model, int column, const QString &code,
                      const QString &name);
    OpenFormulaFromDb();
    OpenFormulaFromDb(const OpenFormulaFromDb &other);

    // Throws std::runtime_error when the formula file cannot be read.
    Formula readFormula() override;
};
