#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QModelIndex>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

// A named, observable piece of state: one QVariant whose every change is
// announced through the six valueChanged signals. The name is the object name.
//
// Assignment and setVarValue always emit all six signals, in the order
// Value&, int, QString, bool, double, QDate. The typed setters do nothing when
// the held content, converted to the setter's type, already equals the new
// value; setDateValue never emits.
class Value : public QObject
{
    Q_OBJECT

public:
    explicit Value(QObject *parent = nullptr);
    Value(int value);
    Value(unsigned int value);
    Value(qlonglong value);
    Value(qulonglong value);
    Value(bool value);
    Value(double value);
    Value(const QString &value);
    Value(const char *value);
    Value(const QDate &value);
    Value(const QPointF &value);
    Value(const QModelIndex &value);
    // Holds the URL's text form, not a QUrl.
    Value(const QUrl &value);
    Value(const QVariant &value);
    // Copies the content only: no name, no parent, no connections.
    Value(const Value &other);
    ~Value() override;

    Value &operator=(const Value &other);
    Value &operator=(const QString &text);
    Value &operator=(const char *text);
    // Numbers and flags are assigned with their own type, so that `value = 0`
    // stores the int 0 rather than taking the null pointer for a C string.
    Value &operator=(int number);
    Value &operator=(unsigned int number);
    Value &operator=(qlonglong number);
    Value &operator=(qulonglong number);
    Value &operator=(bool flag);
    Value &operator=(double number);
    void setValue(const QVariant &value);

    bool isEmpty() const;
    QString toString() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    QStringList toStringList() const;
    QVariant variant() const;

    operator int() const;
    operator double() const;
    operator bool() const;
    operator QString() const;
    operator QDateTime() const;
    operator QVariant() const;

    // Text form followed by the text (never arithmetic).
    QString operator+(const QString &text) const;
    QString operator+(const char *text) const;
    // Int form divided by `divisor`, truncated; a zero divisor gives 0 and is logged.
    int operator/(int divisor) const;
    double operator/(double divisor) const;
    int operator-(int value) const;
    double operator-(double value) const;

signals:
    void valueChanged(const Value &value);
    void valueChanged(int value);
    void valueChanged(bool value);
    void valueChanged(double value);
    void valueChanged(const QString &value);
    void valueChanged(const QDate &value);

public slots:
    void setIntValue(int value);
    void setDateValue(const QDate &value);
    void setStringValue(const QString &value);
    void setBoolValue(bool value);
    void setDoubleValue(double value);
    void setVarValue(const Value &other);
    void change();

private:
    QVariant m_value;
};

Q_DECLARE_METATYPE(Value)
