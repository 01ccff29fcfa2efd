#include "Value.h"

#include "Logger.h"

Value::Value(QObject *parent)
    : QObject(parent)
{
}

Value::Value(int value)
    : m_value(value)
{
}

Value::Value(unsigned int value)
    : m_value(value)
{
}

Value::Value(qlonglong value)
    : m_value(value)
{
}

Value::Value(qulonglong value)
    : m_value(value)
{
}

Value::Value(bool value)
    : m_value(value)
{
}

Value::Value(double value)
    : m_value(value)
{
}

Value::Value(const QString &value)
    : m_value(value)
{
}

Value::Value(const char *value)
    : m_value(QString::fromUtf8(value))
{
}

Value::Value(const QDate &value)
    : m_value(value)
{
}

Value::Value(const QPointF &value)
    : m_value(value)
{
}

Value::Value(const QModelIndex &value)
    : m_value(QVariant::fromValue(value))
{
}

Value::Value(const QUrl &value)
    : m_value(value.toString())
{
}

Value::Value(const QVariant &value)
    : m_value(value)
{
}

Value::Value(const Value &other)
    : QObject()
    , m_value(other.m_value)
{
}

Value::~Value() = default;

Value &Value::operator=(const Value &other)
{
    setVarValue(other);
    return *this;
}

Value &Value::operator=(const QString &text)
{
    setVarValue(Value(text));
    return *this;
}

Value &Value::operator=(const char *text)
{
    setVarValue(Value(text));
    return *this;
}

Value &Value::operator=(int number)
{
    setVarValue(Value(number));
    return *this;
}

Value &Value::operator=(unsigned int number)
{
    setVarValue(Value(number));
    return *this;
}

Value &Value::operator=(qlonglong number)
{
    setVarValue(Value(number));
    return *this;
}

Value &Value::operator=(qulonglong number)
{
    setVarValue(Value(number));
    return *this;
}

Value &Value::operator=(bool flag)
{
    setVarValue(Value(flag));
    return *this;
}

Value &Value::operator=(double number)
{
    setVarValue(Value(number));
    return *this;
}

void Value::setValue(const QVariant &value)
{
    setVarValue(Value(value));
}

bool Value::isEmpty() const
{
    return m_value.toString().isEmpty();
}

QString Value::toString() const
{
    return m_value.toString();
}

QDate Value::toDate() const
{
    return m_value.toDate();
}

QDateTime Value::toDateTime() const
{
    return m_value.toDateTime();
}

QStringList Value::toStringList() const
{
    return m_value.toStringList();
}

QVariant Value::variant() const
{
    return m_value;
}

Value::operator int() const
{
    return m_value.toInt();
}

Value::operator double() const
{
    return m_value.toDouble();
}

Value::operator bool() const
{
    return m_value.toBool();
}

Value::operator QString() const
{
    return m_value.toString();
}

Value::operator QDateTime() const
{
    return m_value.toDateTime();
}

Value::operator QVariant() const
{
    return m_value;
}

QString Value::operator+(const QString &text) const
{
    return m_value.toString() + text;
}

QString Value::operator+(const char *text) const
{
    return m_value.toString() + QString::fromUtf8(text);
}

int Value::operator/(int divisor) const
{
    if (divisor == 0) {
        Logger() << "Value: division by zero of" << objectName();
        return 0;
    }
    return m_value.toInt() / divisor;
}

double Value::operator/(double divisor) const
{
    return m_value.toDouble() / divisor;
}

int Value::operator-(int value) const
{
    return m_value.toInt() - value;
}

double Value::operator-(double value) const
{
    return m_value.toDouble() - value;
}

void Value::setIntValue(int value)
{
    if (value == m_value.toInt())
        return;
    setVarValue(Value(value));
}

void Value::setDateValue(const QDate &value)
{
    if (value == m_value.toDate())
        return;
    m_value = value;
}

void Value::setStringValue(const QString &value)
{
    if (value == m_value.toString())
        return;
    setVarValue(Value(value));
}

void Value::setBoolValue(bool value)
{
    if (value == m_value.toBool())
        return;
    setVarValue(Value(value));
}

void Value::setDoubleValue(double value)
{
    if (value == m_value.toDouble())
        return;
    setVarValue(Value(value));
}

void Value::setVarValue(const Value &other)
{
    // Copy before replacing, so that assigning a Value to itself keeps its content.
    const QVariant copy = other.m_value;
    m_value.clear();
    m_value = copy;

    emit valueChanged(*this);
    emit valueChanged(m_value.toInt());
    emit valueChanged(m_value.toString());
    emit valueChanged(m_value.toBool());
    emit valueChanged(m_value.toDouble());
    emit valueChanged(m_value.toDate());
}

void Value::change()
{
    setVarValue(Value(true));
}
