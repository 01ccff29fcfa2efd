#pragma once

#include "Formular.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVector>

// The table of saved formulas: one row per entry of the formula index, in the
// index's order, with the columns name, code, creation date and class.
//
// Besides the entries the model keeps two pieces of list state for its filter
// proxy: the recycle-bin mode (show the live formulas or the deleted ones) and
// one search-hidden flag per row position (rows a deep search left out, hidden
// until the list is shown in full again). The model only stores them; the
// owner refilters the proxy after changing them. It never reads files: every
// writer of the formula store hands it the fresh index through setFormulas().
class FormulasModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole,  // the entry's Id, a 64-bit integer
        HiddenRole = 457,       // the entry is in the recycle bin
        SearchHiddenRole = 458, // the row's search-hidden flag, on column-0 indexes
        RatingRole = 459        // the entry's class
    };
    enum Column { NameColumn, CodeColumn, CreatedColumn, RatingColumn, ColumnCount };

    explicit FormulasModel(QObject *parent = nullptr);
    ~FormulasModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows. The same Ids in the same order only refresh them:
    // one dataChanged over the whole table, and rows, selection and flags
    // stay. Anything else removes every row and inserts the new ones. The
    // search-hidden flags stay with their row numbers in every case.
    void setFormulas(const QList<Formular> &formulas);

    // The entry of an index's row; for an invalid index or a row past the end
    // an empty entry (the fallback entry, reset at every miss).
    const Formular &formular(const QModelIndex &index) const;
    // The first entry with the Id / with exactly this code, writable; the
    // reset fallback entry when there is none, so that writing into a miss
    // changes nothing that is listed. Valid until the next setFormulas().
    Formular &formularById(qint64 id);
    Formular &formularByCode(const QString &code);
    // The row of the first entry with the Id, or -1.
    int rowOfId(qint64 id) const;
    // Repaints the row of the first entry with the entry's Id (change the
    // record through formularById() first); nothing when none has it.
    void refreshFormular(const Formular &entry);

    // The creation date of a row's entry as column 2 shows it: the default
    // locale's short date with one-digit day and month padded to two digits.
    QString createdText(int row) const;

    // The search-hidden flag of a row (role 458 of its column-0 index).
    bool isSearchHidden(int row) const;

    // The number of entries on the shown side: live entries in normal mode,
    // deleted ones in recycle-bin mode. Search-hidden rows are counted.
    int visibleCount() const;

    bool isRecycleBinMode() const;
    void setRecycleBinMode(bool recycleBin);

    // Clears the search-hidden flag of every row.
    void showAll();
    // Hides every row, then shows again the rows whose Id occurs in the list;
    // answers the number of matches (an entry listed twice counts twice).
    int showOnly(const QList<Formular> &formulas);

private:
    // The short date text of `date` in the default locale, padded as column 2
    // shows it; empty for a null date.
    static QString paddedDateText(const QDate &date);
    bool isRow(const QModelIndex &index) const;
    Formular &resetFallback() const;

    bool m_recycleBinMode = false;
    QList<Formular> m_formulas;
    // By row position, as long as the longest list flagged so far; a row past
    // the end reads false.
    QVector<bool> m_searchHidden;
    mutable Formular m_fallback;

    // Column 2's text of each row, kept with the date it was made from and
    // made again when the row's date or the default locale changes.
    struct DateText
    {
        QDate date;
        QString text;
        bool made = false;
    };
    mutable QVector<DateText> m_dateTexts;
    mutable QLocale m_dateLocale;
};
