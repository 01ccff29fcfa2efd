/*
 * Tests what the Presenter base class offers its subclasses: values and commands created on first
 * use and tied to slots by name, models built from text definitions, and requests that live until
 * they are answered or their parent dies. TestPresenter records slot calls and opens up the inner
 * containers for the checks. The small model classes are registered with the factory, so that
 * definitions can refer to them by name.
 */
#include "Command.h"
#include "Factory.h"
#include "Presenter.h"
#include "Request.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

// Adds no behaviour; Q_OBJECT gives it a class name of its own, by which a test can tell it from
// the default QStandardItemModel.
class TestModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit TestModel(QObject *parent = nullptr)
        : QStandardItemModel(parent)
    {
    }
};

class TestProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TestProxy(QObject *parent = nullptr)
        : QSortFilterProxyModel(parent)
    {
    }
};

// A model class that is not a proxy, registered where a proxy is expected.
class NotAProxy : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit NotAProxy(QObject *parent = nullptr)
        : QStandardItemModel(parent)
    {
    }
};

// All three are registered under the same base class, so the factory can create NotAProxy where a
// proxy is asked for. The presenter itself has to find out that it does not fit.
BRELVIK_REGISTER_CLASS(QAbstractItemModel, TestModel)
BRELVIK_REGISTER_CLASS(QAbstractItemModel, TestProxy)
BRELVIK_REGISTER_CLASS(QAbstractItemModel, NotAProxy)

class TestPresenter : public Presenter
{
    Q_OBJECT
public:
    using Presenter::Presenter;
    using Presenter::models;
    using Presenter::pendingRequests;

    QStringList calls;
    int inits = 0;
    void init() override { ++inits; }

public slots:
    // No test connects these slots. The presenter finds them by name: "on" plus the key, so
    // "Count" leads to onCount and "Go" to onGo. Both overloads of onCount are served.
    void onCount(const Value &v) { calls << "Value:" + v.toString(); }
    void onCount(int v) { calls << "int:" + QString::number(v); }
    void onGo() { calls << "go"; }
};

class TestPresenterBase : public QObject
{
    Q_OBJECT

private slots:
    void ownValuesAreCreatedOnceAndWired()
    {
        TestPresenter p;
        Value *count = p.value("Count");
        QCOMPARE(p.value("Count"), count);
        QCOMPARE(count->objectName(), QStringLiteral("Count"));
        QVERIFY(!count->variant().isValid());
        QCOMPARE(count->parent(), &p);
        // A value of the presenter is separate from the global one with the same key.
        QVERIFY(count != (*Singleton<ValueRepository>::instance())["Count"]);

        // Wired on creation: the initial call, then every change.
        QTRY_COMPARE(p.calls, QStringList { "Value:" });
        // Drops the initial call, which arrived through the event loop with an empty value and
        // reached only the Value overload.
        p.calls.clear();
        count->setIntValue(4);
        // Compared without running the event loop, so changes must be delivered directly, first to
        // the Value overload and then to the int one.
        QCOMPARE(p.calls, (QStringList { "Value:4", "int:4" }));
    }

    void ownCommandsAreCreatedOnceAndWired()
    {
        TestPresenter p;
        Command *go = p.command("Go");
        QCOMPARE(p.command("Go"), go);
        QCOMPARE(go->objectName(), QStringLiteral("Go"));
        QCOMPARE(go->parent(), &p);
        QVERIFY(go->isEnabled());
        go->execute();
        QCOMPARE(p.calls, QStringList { "go" });
    }

    void modelDefinitions_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("modelClass"); // empty: null stored
        QTest::addColumn<QString>("proxyClass"); // empty: null stored
        QTest::addColumn<QStringList>("logged");

        // A definition reads key:model:proxy, where the last two parts are optional.
        // "F:TestModel:TestProxy" stores a TestModel under "F" and a TestProxy under "FProxy"; a
        // part left out means the standard Qt class.
        QTest::newRow("plain key") << false << "Graph" << "Graph" << "QStandardItemModel" << ""
                                   << QStringList();
        QTest::newRow("registered model") << false << "Mats:TestModel" << "Mats" << "TestModel"
                                          << "" << QStringList();
        // An unknown class gives one warning and a null entry under the key.
        QTest::newRow("unknown model") << false << "Mats:NoSuchModel" << "Mats" << "" << ""
                                       << QStringList { "NoSuchModel" };
        QTest::newRow("proxy of a key") << true << "Graph" << "Graph" << "QStandardItemModel"
                                        << "QSortFilterProxyModel" << QStringList();
        QTest::newRow("registered model and proxy")
            << true << "F:TestModel:TestProxy" << "F" << "TestModel" << "TestProxy"
            << QStringList();
        QTest::newRow("default proxy") << true << "F:TestModel" << "F" << "TestModel"
                                       << "QSortFilterProxyModel" << QStringList();
        QTest::newRow("both unknown") << true << "F:NoModel:NoProxy" << "F" << "" << ""
                                      << QStringList { "NoModel", "NoProxy" };
        // The proxy is created even though its model could not be, and then has no source model.
        QTest::newRow("unknown model, default proxy")
            << true << "F:NoModel" << "F" << "" << "QSortFilterProxyModel"
            << QStringList { "NoModel" };
        // An empty key is allowed: the entries are then named "" and "Proxy".
        QTest::newRow("empty key") << true << ":TestModel" << "" << "TestModel"
                                   << "QSortFilterProxyModel" << QStringList();
        QTest::newRow("proxy class that is no proxy")
            << true << "F:TestModel:NotAProxy" << "F" << "TestModel" << ""
            << QStringList { "NotAProxy" };
    }

    void modelDefinitions()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, definition);
        QFETCH(QString, key);
        QFETCH(QString, modelClass);
        QFETCH(QString, proxyClass);
        QFETCH(QStringList, logged);
        // Must be set up before the models are created. Qt Test also fails the row if an announced
        // warning does not appear.
        for (const QString &name : logged)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Factory: error creating object: .*" + name));

        TestPresenter p;
        QAbstractItemModel *result
            = proxy ? p.createProxyModel(definition) : p.createModel(definition);

        QAbstractItemModel *model = p.model(key);
        // model() returns null for a missing key as well as for a null entry, so the container has
        // to be asked which of the two it is.
        QVERIFY(p.models.contains(key));
        if (modelClass.isEmpty()) {
            QVERIFY(!model);
        } else {
            QVERIFY(model);
            QCOMPARE(QString(model->metaObject()->className()), modelClass);
            QCOMPARE(model->parent(), &p);
        }

        if (!proxy) {
            QCOMPARE(result, model);
            // createModel must not add a proxy entry on the side.
            QCOMPARE(p.models.size(), 1);
            return;
        }
        QAbstractItemModel *proxyModel = p.model(key + "Proxy");
        QVERIFY(p.models.contains(key + "Proxy"));
        QCOMPARE(result, proxyModel);
        if (proxyClass.isEmpty()) {
            QVERIFY(!proxyModel);
        } else {
            QVERIFY(proxyModel);
            QCOMPARE(QString(proxyModel->metaObject()->className()), proxyClass);
            QCOMPARE(qobject_cast<QSortFilterProxyModel *>(proxyModel)->sourceModel(), model);
        }
    }

    void unknownKeyHasNoModelAndANewDefinitionReplacesTheEntry()
    {
        TestPresenter p;
        QVERIFY(!p.model("Unknown"));
        QAbstractItemModel *first = p.createModel("Graph");
        QAbstractItemModel *second = p.createModel("Graph:TestModel");
        QVERIFY(first != second);
        QCOMPARE(p.model("Graph"), second);
    }

    void unansweredRequestStaysPendingAndDiesWithItsParent()
    {
        // On the heap because the test deletes the presenter halfway, to see what happens to its
        // open requests.
        auto *p = new TestPresenter;
        QObject holder;
        bool called = false;
        int emitted = 0;
        // Counts the request but does not answer it, so it stays pending.
        connect(p, &Presenter::request, [&](Request *) { ++emitted; });
        p->confirm("Delete", "Sure?", [&] { called = true; }, &holder);
        QCOMPARE(emitted, 1);
        QCOMPARE(p->pendingRequests.size(), 1);
        Request *r = *p->pendingRequests.begin();
        // A parent passed by the caller takes the place of the presenter as the owner.
        QCOMPARE(r->parent(), &holder);
        QCOMPARE(r->caption(), QStringLiteral("Delete"));
        QCOMPARE(r->kind, int(Request::Question));
        QVERIFY(!called);

        p->getText("Name", "Enter", "red", [](const QVariant &) {});
        QCOMPARE(p->pendingRequests.size(), 2);
        QPointer<Request> own;
        // Picks out the getText request, which was sent without a parent and so belongs to the
        // presenter. The confirm request belongs to `holder` and is passed over.
        for (Request *q : qAsConst(p->pendingRequests))
            if (q->parent() == p)
                own = q;
        QVERIFY(own);
        QCoreApplication::processEvents();
        QVERIFY(own); // nobody answered: still alive
        delete p;
        QVERIFY(!own);
    }

    void answeredRequestIsDeletedAtTheNextTurn()
    {
        TestPresenter p;
        QVariant answer;
        // Answers from within the signal, so the value callback has run by the time getInt
        // returns.
        connect(&p, &Presenter::request, [](Request *r) { r->accept(QVariant(42)); });
        p.getInt("Total", "New total", 5, 0, 100, [&](const QVariant &v) { answer = v; });
        QCOMPARE(answer, QVariant(42));
        QVERIFY(p.pendingRequests.isEmpty());
        // Built by hand and never sent, so it belongs to the presenter as a child but is not among
        // its pending requests.
        Request *stray = new Request(Request::Question, "", "", &p);
        QPointer<Request> strayGuard(stray);
        QPointer<Request> answered;
        // The first connection stays active and answers this request too. This lambda runs after
        // it and still gets a living object, because deletion waits for the event loop.
        connect(&p, &Presenter::request, [&](Request *r) { answered = r; });
        p.question("Q", "T", [] {}, [] {});
        QVERIFY(answered);
        QTRY_VERIFY(!answered);

        // A request that is not pending is left alone.
        QMetaObject::invokeMethod(&p, "requestFinished", Q_ARG(Request *, stray));
        // Carries out any postponed deletion right now. Without this the check below would pass
        // even if the stray request had been marked for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(strayGuard);
    }
};

BRELVIK_TEST_MAIN(TestPresenterBase)
#include "tst_presenter.moc"
