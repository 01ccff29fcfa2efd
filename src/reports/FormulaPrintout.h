#pragma once

#include <QList>
#include <QString>

class Formula;

// The two printouts of a formula scaled to a batch of `amount`: every line's
// quantity times amount / the formula's total quantity (a formula whose
// quantities cancel out prints with its own quantities). Lines of quantity 0
// or less are left out; quantities have 4, 3 or 2 decimals, the fewest that
// show every line's digits to the fourth decimal. The memo is printed without
// its private notes. The Values "User" and "StockRefInGrid" (stock references
// in place of class codes) are read.
//
// When `stockUseLine` is given it is replaced by the stock-use record of the
// batch: "CODE (WS[amount]) yyyy/MM/dd@ hh:mm:ss#00000= amount", then
// "#Id=quantity" for each printed line.

// The rows of the table printout: name, code and a new worksheet number (the
// worksheet counter advances); the user, the price (the formula's cost times
// `priceFactor`, per displayed weight unit) and "RM: lines/total"; one row of
// position, code, name and quantity per printed line; then the amount, the
// memo and the date, one cell each.
QList<QList<QString>> formulaPrintTable(const Formula &formula, double amount, double priceFactor,
                                        QString *stockUseLine = nullptr);

// The monospaced printout as an HTML page, everything in one pre block
// between the report header and footer: the two head lines, numbered material
// lines in fixed columns with a dotted line after every fifth, a page break
// with the first head line repeated after every `linesPerPage` lines (1 or
// less: after each line), then the total, the memo and the date. Every text
// taken from the formula or the settings is HTML-escaped; column widths count
// the text as shown.
QString formulaPrintText(const Formula &formula, double amount, int linesPerPage,
                         const QString &worksheet, double priceFactor,
                         QString *stockUseLine = nullptr);
