#pragma once

#include "CaseFoldMatcher.h"

#include <QRegExp>
#include <QString>

// The filter text of a list, prepared for matching its rows' text fields.
//
// A text holding one of the characters . ^ $ + * ? ( ) [ ] \ | { } is a
// regular expression (in the syntax the list's owner gave the filter); any
// other text is plain and must occur somewhere in a field. Both ignore case.
// The text is analysed again only when it changes, so matching a row costs one
// prepared search per field.
class FilterPattern
{
public:
    // Takes the proxy's current filter expression; prepares a matcher when
    // its pattern text differs from the one seen last.
    void prepare(const QRegExp &filter);

    // True for an empty pattern text, which every row passes.
    bool isEmpty() const { return m_pattern.isEmpty(); }
    bool isExpression() const { return m_isExpression; }

    // Whether the prepared pattern occurs in the field. An invalid expression
    // matches nothing.
    bool matches(const QString &field) const;

private:
    QString m_pattern;
    bool m_isExpression = false;
    QRegExp m_expression;
    CaseFoldMatcher m_matcher;
};
