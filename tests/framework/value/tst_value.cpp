/*
 * Tests Value, a QObject that holds a QVariant and announces changes through six overloads of
 * valueChanged. SignalLog turns the emissions of one Value into a list of text lines, and
 * fullSequence builds the list expected for a given content, so a test can compare order, number
 * and payload in one step. The setter tests are table driven: a row names an Op, and setters()
 * turns it into the matching call. The remaining tests cover construction, conversion, copying,
 * arithmetic and queued delivery. A log hears only what is emitted after it was created, so each
 * test builds its Value first and the log second.
 */
#include "TestEnvironment.h"
#include "Value.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Records every valueChanged signal of a Value, in emission order.
class SignalLog : public QObject
{
public:
    // The log is the context object of all six connections, so they end when it is destroyed. The
    // first lambda also keeps a reference to the Value, which therefore has to outlive the log;
    // declaring the Value first in a test ensures that.
    explicit SignalLog(Value &value)
    {
        // The signals share one name, so qOverload has to pick the signature. The connections are
        // direct within one thread, so entries are appended during the emission and in its order.
        connect(&value, qOverload<const Value &>(&Value::valueChanged), this,
                [this, &value](const Value &v) {
                    entries << "Value:" + v.toString();
                    // Compares addresses, not contents: a direct connection has to pass on the
                    // emitting object itself. Once false, the flag stays false for later signals.
                    sameObject = sameObject && &v == &value;
                });
        connect(&value, qOverload<int>(&Value::valueChanged), this,
                [this](int v) { entries << "int:" + QString::number(v); });
        connect(&value, qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &v) { entries << "QString:" + v; });
        connect(&value, qOverload<bool>(&Value::valueChanged), this,
                [this](bool v) { entries << QString("bool:") + (v ? "true" : "false"); });
        connect(&value, qOverload<double>(&Value::valueChanged), this,
                [this](double v) { entries << "double:" + QString::number(v); });
        // An invalid date turns into an empty string, so content that is no date gives just
        // "QDate:".
        connect(&value, qOverload<const QDate &>(&Value::valueChanged), this,
                [this](const QDate &v) { entries << "QDate:" + v.toString(Qt::ISODate); });
    }

    QStringList entries;
    // Also true when no signal arrived at all, so it says something only together with a check of
    // the entries.
    bool sameObject = true;
};

// The six signals as setVarValue emits them for a Value holding `content`.
QStringList fullSequence(const QVariant &content)
{
    // The expected texts come from QVariant's own conversions, not from Value, so a wrong
    // conversion in Value shows up as a difference. For 7 the list is Value:7, int:7, QString:7,
    // bool:true, double:7 and an empty QDate. The prefixes and number formats have to match those
    // in SignalLog exactly.
    return { "Value:" + content.toString(),
             "int:" + QString::number(content.toInt()),
             "QString:" + content.toString(),
             QString("bool:") + (content.toBool() ? "true" : "false"),
             "double:" + QString::number(content.toDouble()),
             "QDate:" + content.toDate().toString(Qt::ISODate) };
}

// Stands for the call a data row wants to make, since a row holds values and not calls. A new
// enumerator also needs a case in setters(), or its rows would run without touching the Value.
enum class Op {
    SetInt,
    SetBool,
    SetDouble,
    SetString,
    SetDate,
    AssignValue,
    AssignText,
    SetValue,
    Change
};

} // namespace

// Needed for addColumn and QFETCH to carry an Op. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)

class TestValue : public QObject
{
    Q_OBJECT

private slots:
    void constructorsHoldTheirOwnType();
    void emissionOrder();
    void setters_data();
    void setters();
    void nanIsAlwaysStored();
    void conversions_data();
    void conversions();
    void copyAndAssignmentKeepNames();
    void assignmentKeepsTheAssignedType();
    void selfAssignmentKeepsContent();
    void operators();
    void divisionByZeroGivesZeroAndLogs();
    void queuedSignalCarriesANamelessCopy();
};

// Each constructor has to keep the type it was given instead of folding it into a wider or more
// common one. QUrl is the exception: it is held as text.
void TestValue::constructorsHoldTheirOwnType()
{
    // Declared before its child, so the child is destroyed first and detaches itself. In the
    // reverse order the parent would delete an object that lives on the stack.
    QObject parent;
    Value withParent(&parent);
    QCOMPARE(withParent.parent(), &parent);
    QVERIFY(withParent.variant().isNull());
    QVERIFY(!withParent.variant().isValid());

    // The model has to outlive the index and the Values made from it, because a QModelIndex only
    // points into its model.
    QStandardItemModel model(2, 2);
    const QModelIndex index = model.index(1, 0);

    // The string literal row guards overload choice: a char pointer converts to bool by a built-in
    // conversion, which C++ prefers to a user-defined one to QString. Without a fitting
    // constructor the row would hold true instead of "Rose".
    const struct
    {
        Value value;
        int type;
    } cases[] = {
        { Value(5), QMetaType::Int },
        { Value(5u), QMetaType::UInt },
        { Value(qlonglong(5)), QMetaType::LongLong },
        { Value(qulonglong(5)), QMetaType::ULongLong },
        { Value(true), QMetaType::Bool },
        { Value(2.5), QMetaType::Double },
        { Value(QString("Rose")), QMetaType::QString },
        { Value("Rose"), QMetaType::QString },
        { Value(QDate(2024, 1, 2)), QMetaType::QDate },
        { Value(QPointF(1, 2)), QMetaType::QPointF },
        { Value(index), qMetaTypeId<QModelIndex>() },
        { Value(QUrl("https://example.org/a b")), QMetaType::QString },
        { Value(QVariant(QStringList { "a" })), QMetaType::QStringList },
    };
    for (const auto &c : cases) {
        QCOMPARE(c.value.variant().userType(), c.type);
        QVERIFY(c.value.objectName().isEmpty());
        QVERIFY(!c.value.parent());
    }
    // The table checks only the type of the URL case, so its text is compared here with what
    // QUrl::toString gives.
    QCOMPARE(Value(QUrl("https://example.org/a b")).toString(),
             QUrl("https://example.org/a b").toString());
    QCOMPARE(Value(index).variant().value<QModelIndex>(), index);
}

void TestValue::emissionOrder()
{
    Value value;
    SignalLog log(value);
    // Assigns a temporary, yet the signals have to come from the left-hand object; sameObject
    // confirms that below.
    value = Value(7);
    QCOMPARE(log.entries,
             (QStringList { "Value:7", "int:7", "QString:7", "bool:true", "double:7", "QDate:" }));
    QVERIFY(log.sameObject);

    log.entries.clear();
    // After change() the content 7 has become the bool true: the int signal now carries 1 and the
    // text is "true", and the type check below rules out an int 1.
    value.change();
    QCOMPARE(
        log.entries,
        (QStringList { "Value:true", "int:1", "QString:true", "bool:true", "double:1", "QDate:" }));
    QCOMPARE(value.variant().userType(), int(QMetaType::Bool));
}

// Each row gives the starting content, the call, its argument, whether signals are expected, and
// the content afterwards. The set methods for int, bool, double and text stay silent when the
// content already converts to the argument, while assignment, setValue and change() emit even
// without a difference.
void TestValue::setters_data()
{
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("emits");
    QTest::addColumn<QVariant>("result");

    const QVariant null;
    const QDate day(2024, 3, 1);

    // A null Value already reads as 0, false or empty text, so setting one of these leaves it null
    // and silent instead of giving it a type.
    QTest::newRow("int 0 on null") << null << Op::SetInt << QVariant(0) << false << null;
    QTest::newRow("bool false on null") << null << Op::SetBool << QVariant(false) << false << null;
    QTest::newRow("double 0 on null") << null << Op::SetDouble << QVariant(0.0) << false << null;
    QTest::newRow("empty text on null")
        << null << Op::SetString << QVariant(QString()) << false << null;
    // The text "5" reads as 5, which equals the argument, so the text stays and does not turn into
    // an int. The row for true on int 1 follows the same rule.
    QTest::newRow("int 5 on text 5 keeps the text")
        << QVariant("5") << Op::SetInt << QVariant(5) << false << QVariant("5");
    QTest::newRow("int changes") << QVariant(5) << Op::SetInt << QVariant(6) << true << QVariant(6);
    QTest::newRow("int on text stores an int")
        << QVariant("red") << Op::SetInt << QVariant(3) << true << QVariant(3);
    QTest::newRow("bool true on int 1")
        << QVariant(1) << Op::SetBool << QVariant(true) << false << QVariant(1);
    QTest::newRow("bool changes") << QVariant(false) << Op::SetBool << QVariant(true) << true
                                  << QVariant(true);
    QTest::newRow("same double") << QVariant(1.5) << Op::SetDouble << QVariant(1.5) << false
                                 << QVariant(1.5);
    // Guards against a tolerant comparison: a difference of 1e-12 counts as a change and is
    // stored.
    QTest::newRow("double differs slightly")
        << QVariant(1.5) << Op::SetDouble << QVariant(1.5 + 1e-12) << true << QVariant(1.5 + 1e-12);
    QTest::newRow("same text") << QVariant("Rose") << Op::SetString << QVariant("Rose") << false
                               << QVariant("Rose");
    QTest::newRow("text differs in case")
        << QVariant("Rose") << Op::SetString << QVariant("rose") << true << QVariant("rose");
    // Dates differ from the other setters: the new day is stored, but no signal is expected.
    QTest::newRow("new date is stored silently")
        << null << Op::SetDate << QVariant(day) << false << QVariant(day);
    QTest::newRow("same date") << QVariant(day) << Op::SetDate << QVariant(day) << false
                               << QVariant(day);
    QTest::newRow("assigning the same text emits")
        << QVariant("a") << Op::AssignText << QVariant("a") << true << QVariant("a");
    QTest::newRow("assigning the same Value emits")
        << QVariant(3) << Op::AssignValue << QVariant(3) << true << QVariant(3);
    QTest::newRow("setValue emits")
        << QVariant(3) << Op::SetValue << QVariant(3.25) << true << QVariant(3.25);
    QTest::newRow("change on true emits")
        << QVariant(true) << Op::Change << QVariant() << true << QVariant(true);
}

void TestValue::setters()
{
    QFETCH(QVariant, initial);
    QFETCH(Op, op);
    QFETCH(QVariant, argument);
    QFETCH(bool, emits);
    QFETCH(QVariant, result);

    Value value(initial);
    // Created after the initial content is in place, so the log holds only what the operation
    // emits.
    SignalLog log(value);
    switch (op) {
    case Op::SetInt:
        value.setIntValue(argument.toInt());
        break;
    case Op::SetBool:
        value.setBoolValue(argument.toBool());
        break;
    case Op::SetDouble:
        value.setDoubleValue(argument.toDouble());
        break;
    case Op::SetString:
        value.setStringValue(argument.toString());
        break;
    case Op::SetDate:
        value.setDateValue(argument.toDate());
        break;
    case Op::AssignValue:
        value = Value(argument);
        break;
    case Op::AssignText:
        value = argument.toString();
        break;
    case Op::SetValue:
        value.setValue(argument);
        break;
    case Op::Change:
        value.change();
        break;
    }

    // Either all six signals in order or none: a partial burst or a second one fails too.
    QCOMPARE(log.entries, emits ? fullSequence(result) : QStringList());
    // The type is checked on its own because QVariant can treat different numeric types as equal;
    // 1 in place of true might otherwise pass.
    QCOMPARE(value.variant().userType(), result.userType());
    QCOMPARE(value.variant(), result);
}

// NaN is unequal even to itself, so a setter that skips equal values still sees a change each
// time.
void TestValue::nanIsAlwaysStored()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Value value(nan);
    SignalLog log(value);
    value.setDoubleValue(nan);
    value.setDoubleValue(nan);
    // Two calls with six signals each make 12 entries.
    QCOMPARE(log.entries.size(), 12);
    // std::isnan is overloaded for several floating-point types, so the conversion to double is
    // spelled out to avoid an ambiguous call.
    QVERIFY(std::isnan(value.operator double()));
}

void TestValue::conversions_data()
{
    QTest::addColumn<QVariant>("content");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<bool>("empty");

    QTest::newRow("null") << QVariant() << 0 << 0.0 << false << QString() << true;
    QTest::newRow("text red") << QVariant("red") << 0 << 0.0 << true << "red" << false;
    QTest::newRow("false") << QVariant(false) << 0 << 0.0 << false << "false" << false;
    QTest::newRow("number text") << QVariant("12") << 12 << 12.0 << true << "12" << false;
    // Text with a decimal point is no valid int and gives 0, while the double 2.75 in the next row
    // is rounded to 3, not cut to 2.
    QTest::newRow("decimal text") << QVariant("2.5") << 0 << 2.5 << true << "2.5" << false;
    QTest::newRow("double") << QVariant(2.75) << 3 << 2.75 << true << "2.75" << false;
    // isEmpty follows the text form: null and "" are empty, but false is not, since it reads as
    // "false".
    QTest::newRow("empty text") << QVariant(QString("")) << 0 << 0.0 << false << "" << true;
}

void TestValue::conversions()
{
    QFETCH(QVariant, content);
    QFETCH(int, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, asBool);
    QFETCH(QString, asString);
    QFETCH(bool, empty);

    // Const, so the conversions must work on a read-only Value. Each initialisation below picks
    // one conversion operator by its target type.
    const Value value(content);
    const int i = value;
    const double d = value;
    const bool b = value;
    const QString s = value;
    QCOMPARE(i, asInt);
    QCOMPARE(d, asDouble);
    QCOMPARE(b, asBool);
    QCOMPARE(s, asString);
    QCOMPARE(value.toString(), asString);
    QCOMPARE(value.isEmpty(), empty);
    QCOMPARE(value.toDate(), content.toDate());
}

// A name belongs to the object and not to its content: a copy starts without one, and an
// assignment leaves the target's name alone.
void TestValue::copyAndAssignmentKeepNames()
{
    Value source("Rose");
    source.setObjectName("Material");
    int sourceSignals = 0;
    connect(&source, qOverload<const QString &>(&Value::valueChanged), this,
            [&sourceSignals] { ++sourceSignals; });

    Value copy(source);
    QVERIFY(copy.objectName().isEmpty());
    QCOMPARE(copy.toString(), QStringLiteral("Rose"));
    // Connections are not copied either: changing the copy must reach neither the listener of the
    // source nor its content.
    copy = "Jasmine";
    QCOMPARE(sourceSignals, 0);
    QCOMPARE(source.toString(), QStringLiteral("Rose"));

    Value target(1);
    target.setObjectName("Target");
    target = source;
    QCOMPARE(target.objectName(), QStringLiteral("Target"));
    QCOMPARE(target.toString(), QStringLiteral("Rose"));
    QCOMPARE(source.objectName(), QStringLiteral("Material"));
}

void TestValue::assignmentKeepsTheAssignedType()
{
    Value value("text");
    SignalLog log(value);
    // A literal 0 is also a null pointer constant, so this pins down that it is stored as an int
    // and not taken as text.
    value = 0;
    QCOMPARE(value.variant(), QVariant(0));
    QCOMPARE(log.entries, fullSequence(QVariant(0)));
    value = 2.5;
    QCOMPARE(value.variant(), QVariant(2.5));
    value = false;
    QCOMPARE(value.variant(), QVariant(false));
    // 2 to the power of 40 does not fit into 32 bits, so passing through an int on the way would
    // lose it.
    value = qlonglong(1) << 40;
    QCOMPARE(value.variant(), QVariant(qlonglong(1) << 40));
    value = "Rose";
    QCOMPARE(value.variant(), QVariant(QStringLiteral("Rose")));
    value = QVariant(QDate(2024, 1, 1));
    QCOMPARE(value.variant(), QVariant(QDate(2024, 1, 1)));
}

void TestValue::selfAssignmentKeepsContent()
{
    Value value(42);
    SignalLog log(value);
    // Assigning through a reference makes source and target the same object. The content has to
    // survive, and the full set of signals is still sent.
    Value &same = value;
    value = same;
    QCOMPARE(value.variant(), QVariant(42));
    QCOMPARE(log.entries, fullSequence(QVariant(42)));
}

void TestValue::operators()
{
    // Plus joins texts, so 2 and "3" give "23", not 5. Division and minus calculate, and the right
    // operand picks the arithmetic: an int divides towards zero (-7 / 2 is -3), a double keeps the
    // fraction ("9" / 2.0 is 4.5).
    QCOMPARE(Value(2) + "3", QStringLiteral("23"));
    QCOMPARE(Value(2) + QString("3"), QStringLiteral("23"));
    QCOMPARE(Value(7) / 2, 3);
    QCOMPARE(Value(-7) / 2, -3);
    QCOMPARE(Value("9") / 2.0, 4.5);
    QCOMPARE(Value(7) - 2, 5);
    QCOMPARE(Value(7.5) - 2.0, 5.5);
    const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QDateTime asDateTime = Value(QVariant(moment));
    QCOMPARE(asDateTime, moment);
    const QVariant asVariant = Value(QDate(2024, 5, 6));
    QCOMPARE(asVariant, QVariant(QDate(2024, 5, 6)));
}

void TestValue::divisionByZeroGivesZeroAndLogs()
{
    // Has to come before the division. The message is also required: QTest fails the test if no
    // warning matches.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("division by zero"));
    QCOMPARE(Value(7) / 0, 0);
}

void TestValue::queuedSignalCarriesANamelessCopy()
{
    // A queued connection stores its arguments until delivery, so the type must be known under the
    // name used in the signal.
    qRegisterMetaType<Value>("Value");
    Value value;
    value.setObjectName("Current");
    QStringList received;
    // The lambda refers to local variables, which is fine only because delivery happens inside the
    // QTRY_COMPARE below, before the function returns.
    connect(
        &value, qOverload<const Value &>(&Value::valueChanged), this,
        [&](const Value &copy) {
            received << copy.toString() + "|" + copy.objectName()
                    + (&copy == &value ? "|original" : "|copy");
        },
        Qt::QueuedConnection);
    value = "Vetiver";
    value = "Cedar";
    // Nothing arrives before the event loop runs. QTRY_COMPARE runs it, and each delivery shows
    // the text from its own emission: the first still says Vetiver although the Value holds Cedar
    // by then. The empty middle part is the name, which the copy does not take over.
    QVERIFY(received.isEmpty());
    QTRY_COMPARE(received, (QStringList { "Vetiver||copy", "Cedar||copy" }));
}

BRELVIK_TEST_MAIN(TestValue)
#include "tst_value.moc"
