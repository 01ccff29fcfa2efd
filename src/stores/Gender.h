#pragma once

#include <QString>

// Who a perfume is meant for: 0 unisex, 1 male, 2 female, anything else unknown.
class Gender
{
public:
    enum : int { Unisex = 0, Male = 1, Female = 2, Unknown = 3 };

    Gender(int value = Unisex)
        : m_value(value)
    {
    }
    Gender &operator=(int value)
    {
        m_value = value;
        return *this;
    }

    int value() const { return m_value; }

    // "Unisex", "Male", "Female" or "Unknown", untranslated.
    QString toString() const;
    // The same word, translated.
    QString toDisplayString() const;

    // Reads a gender word by its beginning, in English or translated:
    // Masculine is male, Feminine female, "all" unisex; an empty or other text
    // is unknown.
    static Gender fromString(const QString &text);

    bool operator==(const Gender &other) const { return kind() == other.kind(); }
    bool operator!=(const Gender &other) const { return !(*this == other); }
    bool operator==(int value) const { return kind() == Gender(value).kind(); }
    bool operator!=(int value) const { return !(*this == value); }
    bool operator==(const QString &text) const { return *this == fromString(text); }
    bool operator!=(const QString &text) const { return !(*this == text); }

private:
    // Every value outside 0 to 2 is the one unknown gender.
    int kind() const { return (m_value >= Unisex && m_value <= Female) ? m_value : Unknown; }

    int m_value;
};
