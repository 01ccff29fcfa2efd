#pragma once

#include "IFormulasService.h"

#include <QHash>
#include <QList>
#include <QString>

// A formula store that answers the index entries a test puts in by their
// code; the file operations do nothing.
class FakeFormulasStore : public IFormulasService
{
public:
    // A live entry of the code with the given creation time; Ids count from 1.
    Formular &add(const QString &code, const QDateTime &created, bool hidden = false)
    {
        Formular entry(QStringLiteral("Local ") + code, code, QString(), 0.0, created, 1,
                       ++m_lastId, 0, hidden);
        m_byCode.insert(code, entry);
        return m_byCode[code];
    }
    void clear() { m_byCode.clear(); }

    QList<Formular> formulas() override { return m_byCode.values(); }
    Formular formular(const QString &code) override
    {
        const auto it = m_byCode.constFind(code);
        return it != m_byCode.constEnd() ? it.value() : Formular();
    }
    QFuture<QList<Formular>> formulasWithMaterial(qint64) override { return {}; }
    QFuture<QList<Formular>> deepSearchFormulas(const QString &) override { return {}; }
    bool saveHeader(Formular &) override { return false; }
    bool saveFormula(Formula &, QString * = nullptr) override { return false; }
    FormulaData formulaData(const QString &) override { return FormulaData(); }
    QString memo(const Formular &) override { return QString(); }
    QDate createdDate(const QString &code) override
    {
        return m_byCode.value(code).Created.value().date();
    }
    Formula formula(const QString &, const QString &) override { return Formula(); }
    QList<Formular> &lastResults() override { return m_results; }

private:
    QHash<QString, Formular> m_byCode;
    QList<Formular> m_results;
    qint64 m_lastId = 0;
};
