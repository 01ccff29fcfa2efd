#pragma once

#include "StockInOut.h"
#include "StockInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The stock files of each material in the stock folder: the stock file
// ("STK<Id>.KVS", the record and its older movement rows) and the movements
// file ("InOut<Id>.KVS"). On disk every quantity is in the stored unit;
// callers give and get them in the displayed unit.
class StockFiles
{
public:
    explicit StockFiles(const QString &folder = QString());

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    bool readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                       double defaultPrice);
    bool writeStockInfo(qint64 id, const StockInfo &info, const QList<StockInOut> &movements,
                        const QString &name, const QString &stockCode);
    // Backs the folder up, then deletes every stock and movements file;
    // false, and nothing deleted, when the backup is incomplete.
    bool clearStock();

    // The fields of a stock file: the text between each pair of double
    // quotes, trimmed; between two fields every comma but the one just before
    // the opening quote is an empty field, and so is every comma after the
    // last field.
    static QStringList splitFields(const QString &text);
    // The largest stock-folder file read: years of movements stay far below it.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // The text of a stock-folder file decoded as UTF-8 up to its first NUL
    // byte, without carriage returns; false (and no text) when the file is
    // missing, larger than MaxFileSize or cannot be read.
    static bool readText(const QString &path, QString *text);
    // A file of a stock folder, found whatever the case of its name.
    static QString filePath(const QString &folder, const QString &name);

private:
    QString path(const QString &name) const;

    QString m_folder;
};
