#pragma once

#include "ColumnParams.h"
#include "Formula.h"
#include "ModifyColumn.h"

// Loads a formula into an empty column together with its header, and keeps
// the column's global commands and name Value in step. Where the formula
// comes from is the subclass's readFormula, run again on every redo.
class OpenFormulaBase : public ModifyColumn
{
    Q_OBJECT
    Q_PROPERTY(ColumnParams OldParams READ oldParams WRITE setOldParams)
    Q_PROPERTY(ColumnParams NewParams READ newParams WRITE setNewParams)
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(QString Code READ code WRITE setCode)

public:
    OpenFormulaBase(const QString &text, FormulaGridModel *model, int column);
    OpenFormulaBase();
    OpenFormulaBase(const OpenFormulaBase &other);

    ColumnParams oldParams() const { return m_oldParams; }
    void setOldParams(const ColumnParams &params) { m_oldParams = params; }
    ColumnParams newParams() const { return m_newParams; }
    void setNewParams(const ColumnParams &params) { m_newParams = params; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString code() const { return m_code; }
    void setCode(const QString &code) { m_code = code; }

    // Throws std::runtime_error when the source cannot be read.
    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

    // The formula to open.
    virtual Formula readFormula() = 0;

protected:
    ColumnParams m_oldParams;
    ColumnParams m_newParams;
    QString m_name;
    QString m_code;
};
