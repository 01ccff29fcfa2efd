/*
 * Decides once per filter text whether it is plain or a regular expression, then searches each
 * field with whichever matcher was prepared.
 */
#include "FilterPattern.h"

namespace {

const QRegExp &specialCharacters()
{
    static const QRegExp expression(QStringLiteral("[.^$+*?()\\[\\]\\\\|{}]"), Qt::CaseSensitive,
                                    QRegExp::RegExp);
    return expression;
}

} // namespace

void FilterPattern::prepare(const QRegExp &filter)
{
    const QString pattern = filter.pattern();
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    // One special character is enough: "rose (abs)" becomes an expression because of its brackets,
    // while "rose abs" stays plain.
    m_isExpression = pattern.contains(specialCharacters());
    if (m_isExpression) {
        m_expression = filter;
        m_expression.setCaseSensitivity(Qt::CaseInsensitive);
    } else {
        m_matcher.setPattern(pattern);
    }
}

bool FilterPattern::matches(const QString &field) const
{
    if (m_isExpression)
        return m_expression.indexIn(field) != -1;
    return m_matcher.indexIn(field) != -1;
}
