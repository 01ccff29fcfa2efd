/*
 * Holds the formulas as table rows, with search-hidden flags and cached date texts kept beside
 * them by row number. setFormulas() either swaps the list under unchanged rows or removes and
 * inserts them all, so a row is found again by its Id, not its number. Lookups that miss return
 * one shared fallback entry. Changing the recycle-bin mode or the search-hidden flags emits no
 * signal.
 */
#include "FormulasModel.h"

#include "Factory.h"

#include <QHash>

#include <algorithm>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, FormulasModel)

FormulasModel::FormulasModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

FormulasModel::~FormulasModel() = default;

int FormulasModel::rowCount(const QModelIndex &) const
{
    return m_formulas.size();
}

int FormulasModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool FormulasModel::isRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < m_formulas.size()
        && index.column() >= 0 && index.column() < ColumnCount;
}

bool FormulasModel::isSearchHidden(int row) const
{
    // The flags can be shorter than the list, or empty before the first search, so a row without a
    // flag counts as shown.
    return row >= 0 && row < m_searchHidden.size() && m_searchHidden.at(row);
}

QVariant FormulasModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return QVariant();
    const Formular &entry = m_formulas.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return entry.Name.value();
        case CodeColumn:
            return entry.Code.value();
        case CreatedColumn:
            return createdText(index.row());
        case RatingColumn:
            return entry.Rating.value();
        }
        return QVariant();
    case IdRole:
        return qint64(entry.Id);
    case HiddenRole:
        return entry.Hidden.value();
    case SearchHiddenRole:
        return index.column() == 0 && isSearchHidden(index.row());
    case RatingRole:
        return entry.Rating.value();
    default:
        return QVariant();
    }
}

Qt::ItemFlags FormulasModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Two lists count as the same only when they have equal length and equal Ids position by position;
// a mere reordering takes the remove-and-insert path.
void FormulasModel::setFormulas(const QList<Formular> &formulas)
{
    const int n = formulas.size();
    if (n > 0 && n == m_formulas.size()) {
        bool sameIds = true;
        for (int i = 0; i < n && sameIds; ++i)
            sameIds = qint64(m_formulas.at(i).Id) == qint64(formulas.at(i).Id);
        if (sameIds) {
            // Sharing the list gives every row the new list's entry.
            m_formulas = formulas;
            // The empty role list tells views that every role may have changed. The date texts
            // need no reset here, because createdText() compares each one with its row's date.
            emit dataChanged(index(0, 0), index(n - 1, columnCount() - 1), {});
            return;
        }
    }
    // An empty list skips the removal, since a range from 0 to -1 is not a valid row range; the
    // return for n == 0 guards the insertion likewise.
    if (!m_formulas.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_formulas.size() - 1);
        m_formulas.clear();
        m_dateTexts.clear();
        endRemoveRows();
    }
    if (n == 0)
        return;
    beginInsertRows(QModelIndex(), 0, n - 1);
    m_formulas = formulas;
    m_dateTexts = QVector<DateText>(n);
    endInsertRows();
}

// All misses share this one object, so a reference from an earlier miss is blanked by the next
// one. It is mutable because the const lookup formular() needs it too.
Formular &FormulasModel::resetFallback() const
{
    m_fallback = Formular();
    return m_fallback;
}

const Formular &FormulasModel::formular(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_formulas.size())
        return resetFallback();
    return m_formulas.at(index.row());
}

Formular &FormulasModel::formularById(qint64 id)
{
    const int row = rowOfId(id);
    if (row < 0)
        return resetFallback();
    // The non-const access detaches the list if it is still shared with the one given to
    // setFormulas(), so the returned reference points into the model's own list.
    return m_formulas[row];
}

Formular &FormulasModel::formularByCode(const QString &code)
{
    for (int row = 0; row < m_formulas.size(); ++row) {
        if (m_formulas.at(row).Code.value() == code)
            return m_formulas[row];
    }
    return resetFallback();
}

int FormulasModel::rowOfId(qint64 id) const
{
    for (int row = 0; row < m_formulas.size(); ++row) {
        if (qint64(m_formulas.at(row).Id) == id)
            return row;
    }
    return -1;
}

void FormulasModel::refreshFormular(const Formular &entry)
{
    const int row = rowOfId(entry.Id);
    if (row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {});
}

QString FormulasModel::paddedDateText(const QDate &date)
{
    // With a short date of "1/2/2024", the separator at position 1 gives "01/2/2024", and the one
    // then at position 4 gives "01/02/2024". The second test relies on the first having run,
    // because it expects a two-digit first part.
    QString text = QLocale().toString(date, QLocale::ShortFormat);
    const auto isSeparator = [&text](int i) {
        const QChar c = text.at(i);
        return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/');
    };
    if (text.size() >= 2 && isSeparator(1))
        text.prepend(QLatin1Char('0'));
    if (text.size() >= 5 && isSeparator(4))
        text.insert(3, QLatin1Char('0'));
    return text;
}

QString FormulasModel::createdText(int row) const
{
    if (row < 0 || row >= m_formulas.size())
        return QString();
    const QDate date = m_formulas.at(row).Created.value().date();
    const QLocale locale;
    // Texts made under another locale are only marked stale, and each is made again when its row
    // is next asked for.
    if (locale != m_dateLocale) {
        m_dateLocale = locale;
        for (DateText &cached : m_dateTexts)
            cached.made = false;
    }
    if (m_dateTexts.size() != m_formulas.size())
        m_dateTexts.resize(m_formulas.size());
    DateText &cached = m_dateTexts[row];
    if (!cached.made || cached.date != date) {
        cached.date = date;
        cached.text = paddedDateText(date);
        cached.made = true;
    }
    return cached.text;
}

int FormulasModel::visibleCount() const
{
    int count = 0;
    for (const Formular &entry : m_formulas) {
        // Comparing with the mode serves both sides: false counts the live entries, true the
        // deleted ones.
        if (entry.Hidden.value() == m_recycleBinMode)
            ++count;
    }
    return count;
}

bool FormulasModel::isRecycleBinMode() const
{
    return m_recycleBinMode;
}

void FormulasModel::setRecycleBinMode(bool recycleBin)
{
    m_recycleBinMode = recycleBin;
}

void FormulasModel::showAll()
{
    const int rows = m_formulas.size();
    if (m_searchHidden.size() < rows)
        m_searchHidden.resize(rows);
    std::fill(m_searchHidden.begin(), m_searchHidden.begin() + rows, false);
}

int FormulasModel::showOnly(const QList<Formular> &formulas)
{
    // How often each Id is listed: every listed copy of a row's Id counts.
    QHash<qint64, int> listed;
    listed.reserve(formulas.size());
    for (const Formular &entry : formulas)
        ++listed[qint64(entry.Id)];

    const int rows = m_formulas.size();
    if (m_searchHidden.size() < rows)
        m_searchHidden.resize(rows);
    int matches = 0;
    for (int row = 0; row < rows; ++row) {
        // An Id that is not listed yields 0 and hides its row. If Id 7 is listed twice and one row
        // has it, that row is shown once but adds 2 to the result.
        const int count = listed.value(qint64(m_formulas.at(row).Id));
        m_searchHidden[row] = count == 0;
        matches += count;
    }
    return matches;
}
