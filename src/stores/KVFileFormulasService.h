#pragma once

#include "FormulaArchive.h"
#include "IFormulasService.h"
#include "ServicePointers.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class IRMService;

// The formula store: the formula index file (one 100-byte slot per formula)
// and one ".KVF" formula file per formula in the formulas folder, plus a CSV
// copy in the archive folder and a text history in the recovery folder after
// every save.
//
// A formula code names its files, so the store only accepts codes that are
// one plain file-name component of at most 8 bytes (the index's code field).
//
// Used on the GUI thread; formulas() may also run on a pool thread. The entry
// list and the code index are guarded; the two searches work on a snapshot and
// hand their result over through the future, and lastResults() is set on the
// store's own thread.
class KVFileFormulasService : public QObject, public IFormulasService
{
    Q_OBJECT

public:
    // Width in bytes of the code field of the index.
    static constexpr int codeBytes = 8;

    KVFileFormulasService(const QString &formulasDir, const QString &formulasFile,
                          QObject *parent = nullptr);
    ~KVFileFormulasService() override;

    QList<Formular> formulas() override;
    Formular formular(const QString &code) override;
    QFuture<QList<Formular>> formulasWithMaterial(qint64 materialId) override;
    QFuture<QList<Formular>> deepSearchFormulas(const QString &text) override;
    bool saveHeader(Formular &entry) override;
    bool saveFormula(Formula &formula, QString *message = nullptr) override;
    FormulaData formulaData(const QString &code) override;
    QString memo(const Formular &entry) override;
    QDate createdDate(const QString &code) override;
    Formula formula(const QString &code, const QString &name) override;
    QList<Formular> &lastResults() override;

    // True when the code can name a formula file and fits the index: one
    // plain file-name component (no "/", "\\", control characters, not "."
    // or "..", no leading "." and no surrounding blanks) of at most 8 bytes.
    static bool isValidCode(const QString &code);

    // The next formula code for a name: up to its first three characters
    // (characters that cannot stand in a file name become "_") and the next
    // number, at least five digits; the prefix is shortened so the code fits
    // in 8 bytes. Raises the last code and emits lastCode.
    QString nextCode(const QString &name);
    void setLastCode(int code);
    int lastCodeNumber() const { return m_lastCode; }

    // The CSV copy (rewritten) and the text history (appended) of a formula.
    bool writeCsvAndTxt(const Formula &formula, QString *failedPath = nullptr);
    // The single-formula CSV export to a path of the user's choice, without
    // the private notes.
    bool exportCsvFile(const Formula &formula, const QString &path);
    // Puts the entry's Memo at the end of its formula file.
    bool rewriteMemo(const Formular &entry);

    // Standalone formula files and online formulas (FormulaArchive.h). The
    // readers throw std::runtime_error when the file holds no formula.
    bool writeKvoFile(const Formula &formula, const QString &path)
    {
        return FormulaArchive::writeKvoFile(formula, path);
    }
    Formula readKvoFile(const QString &path)
    {
        return FormulaArchive::readKvoFile(path, rmService(), m_archiveNumbers,
                                           m_nextArchiveNumber);
    }
    Formula readCsvFormula(const QString &path)
    {
        return FormulaArchive::readCsvFormula(path, rmService());
    }
    Formula formulaFromJson(const QJsonObject &object)
    {
        return FormulaArchive::formulaFromJson(object, *this, rmService());
    }
    Formula formulaById(int id)
    {
        QMutexLocker lock(&m_lock);
        const QList<Formular> entries = m_entries;
        lock.unlock();
        return FormulaArchive::formulaById(*this, entries, id);
    }

    // The formula file of a code; empty for a code that is not valid.
    QString formulaFilePath(const QString &code) const;
    QString formulasDir() const { return m_formulasDir; }
    QString formulasFile() const { return m_formulasFile; }
    QString archiveDir() const { return m_archiveDir; }
    QString recoveryDir() const { return m_recoveryDir; }

public slots:
    void setFormulasDir(const QString &formulasDir);
    void setFormulasFile(const QString &formulasFile);
    void setDirectory(const QString &directory);
    void setArchiveDir(const QString &path);
    void setRecoveryDir(const QString &path);

signals:
    void lastCode(int code);

private:
    // Reads the index when nothing is listed yet, so that a look-up or a save
    // before the first listing sees the formulas that are there.
    void readIndexIfNothingListed();
    // As readIndexIfNothingListed; false (logged) when the index holds
    // records but could not be read (too large, unreadable): numbering from
    // the empty list would write over its first formulas.
    bool indexReadable();
    QFuture<QList<Formular>> startSearch(qint64 materialId, const QString &text);
    bool writeFormulaFile(const Formula &formula, QString *message);

    QString m_formulasDir;
    QString m_formulasFile;
    QString m_recoveryDir;
    QString m_archiveDir;
    // Guards the entry list and the code index.
    mutable QMutex m_lock;
    QList<Formular> m_entries;
    QHash<QString, Formular> m_codeIndex;
    QString m_directory;
    int m_lastCode = 0;
    int m_nextArchiveNumber = 100000;
    QHash<QString, int> m_archiveNumbers;
    QList<Formular> m_lastResults;

    // Only the newest search may set the last-result list.
    int m_searchGeneration = 0;
};
