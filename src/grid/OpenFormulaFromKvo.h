#pragma once

#include "OpenFormulaBase.h"

// Opens a mobile formula file; its name and code become Name and Code.
class OpenFormulaFromKvo : public OpenFormulaBase
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath)

public:
    OpenFormulaFromKvo(const QString &text, FormulaGridModel *model, int column, const QString &path);
    OpenFormulaFromKvo();
    OpenFormulaFromKvo(const OpenFormulaFromKvo &other);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Throws the reader's std::runtime_error when the file holds no formula.
    Formula readFormula() override;

private:
    QString m_path;
};
