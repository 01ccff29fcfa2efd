/*
 * Each test lets a presenter ask something, answers the modal dialog that an InputHandler opens
 * for it, and compares what came back. The answer has to be arranged first through answerWith,
 * because the asking call returns only once the dialog has been dealt with. While the dialog is
 * open, the answering function copies its properties into locals of the test and then accepts,
 * rejects or clicks. Callbacks and request signals land in one ordered list, so the checks cover
 * their order as well as their content.
 */
#include "InputHandler.h"
#include "ModalAnswer.h"
#include "Presenter.h"
#include "Request.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Makes pendingRequests public, so that a test can look into the set of unanswered requests.
class AskingPresenter : public Presenter
{
    Q_OBJECT
public:
    using Presenter::Presenter;
    using Presenter::pendingRequests;
    void init() override {}
};

// A form with its presenter and input handler; records what each request
// reported (callbacks and signals) in `events`.
struct Fixture
{
    QWidget form;
    std::unique_ptr<AskingPresenter> presenter { new AskingPresenter };
    QStringList events;
    // Turns null by itself when the request is destroyed, which is how the deletion test sees the
    // moment it goes.
    QPointer<Request> last;
    QPointer<QWidget> dialog;     // the dialog that was shown
    // A plain pointer is enough here: it is compared with the address of the form and never
    // followed.
    QWidget *dialogParent = nullptr;

    Fixture()
    {
        // Connected before the handler, so the spies are in place when it answers.
        QObject::connect(presenter.get(), &Presenter::request, [this](Request *r) {
            // Overwritten by each new request, so it refers to the latest one.
            last = r;
            QObject::connect(r, &Request::confirmed, [this] { events << "confirmed"; });
            QObject::connect(r, &Request::canceled, [this] { events << "canceled"; });
        });
        // No pointer to the handler is kept. From here on the tests reach it only by sending
        // requests through the presenter.
        new InputHandler(&form, presenter.get());
    }

    // Shows the next dialog, lets `act` answer it (after noting the dialog).
    void answerWith(std::function<void(QWidget *)> act)
    {
        // Takes `act` by value because the function runs later, after answerWith has returned. The
        // tests' own lambdas may capture locals by reference, since the dialog is answered while
        // the test function is still waiting in the asking call.
        whenModal([this, act](QWidget *w) {
            dialog = w;
            // Noted before `act` runs, because `act` ends the dialog.
            dialogParent = w->parentWidget();
            act(w);
        });
    }

    Presenter::Callback note(const QString &what)
    {
        // Copies the text into the callback, which runs after note() has returned.
        return [this, what] { events << what; };
    }
    Presenter::ValueCallback noteValue()
    {
        return [this](const QVariant &v) {
            // The type name is part of the entry, so an int 42 gives "value:int:42" and could not
            // be mistaken for the text "42", which would give "value:QString:42".
            events << QString("value:%1:%2").arg(v.typeName()).arg(v.toString());
        };
    }
};

static void clickButton(QWidget *w, QMessageBox::StandardButton which)
{
    // The cast gives null for anything but a message box. QVERIFY then records the failure and
    // leaves this helper, not the test function that called it.
    auto *box = qobject_cast<QMessageBox *>(w);
    QVERIFY(box);
    box->button(which)->click();
}

class TestInputHandler : public QObject
{
    Q_OBJECT

private slots:
    void questionBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer"); // "yes", "no" or "close"
        QTest::addColumn<QStringList>("expected");

        // The expected lists are in order of arrival: the callback of the request comes first,
        // then its signal.
        QTest::newRow("question yes") << 0 << "yes" << QStringList { "yes", "confirmed" };
        QTest::newRow("question no") << 0 << "no" << QStringList { "no", "canceled" };
        // Closing the box without a button counts as No for a plain question.
        QTest::newRow("question closed") << 0 << "close" << QStringList { "no", "canceled" };
        // With askYesNo, No is an answer too: the value callback gets false and the request is
        // confirmed, not canceled. Closing the box gives the same result as No.
        QTest::newRow("yes/no yes") << 1 << "yes"
                                    << QStringList { "value:bool:true", "confirmed" };
        QTest::newRow("yes/no no") << 1 << "no"
                                   << QStringList { "value:bool:false", "confirmed" };
        QTest::newRow("yes/no closed") << 1 << "close"
                                       << QStringList { "value:bool:false", "confirmed" };
        // Kind 7 stands for a number the handler has no special case for, and it is expected to
        // behave like kind 0. The value callback is set as well, so the row would fail if that one
        // were called.
        QTest::newRow("unknown kind yes") << 7 << "yes" << QStringList { "yes", "confirmed" };
        QTest::newRow("unknown kind no") << 7 << "no" << QStringList { "no", "canceled" };
    }

    void questionBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);

        Fixture f;
        QString title, text;
        // Starts with a value other than the expected one, so the later comparison also fails if
        // the answering function never got this far.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowFlags flags;
        f.answerWith([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            // The properties are copied while the box is open; the checks after the request work
            // on these copies and do not touch the box.
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            flags = box->windowFlags();
            if (answer == "close")
                box->close();
            else
                clickButton(w, answer == "yes" ? QMessageBox::Yes : QMessageBox::No);
        });

        if (kind == 0) {
            f.presenter->question("Save", "Save the formula?", f.note("yes"), f.note("no"));
        } else if (kind == 1) {
            f.presenter->askYesNo("Save", "Save the formula?", f.noteValue());
        } else {
            // The request is built by hand because the presenter's asking methods choose the kind
            // themselves. Its callbacks must be set before sendRequest, which returns only after
            // the answer.
            auto *r = new Request(kind, "Save", "Save the formula?", f.presenter.get());
            r->onAccepted = f.note("yes");
            r->_on_rejected = f.note("no");
            r->onValue = f.noteValue();
            f.presenter->sendRequest(r);
        }

        // Answered synchronously, before the sender returned.
        QCOMPARE(f.events, expected);
        QCOMPARE(title, QStringLiteral("Save"));
        QCOMPARE(text, QStringLiteral("Save the formula?"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        // The box has to belong to the form that was handed to the handler.
        QCOMPARE(f.dialogParent, &f.form);
    }

    // confirm() takes a callback for Yes only, so after No the canceled signal is the single thing
    // recorded.
    void confirmAnsweredNoDoesNothing()
    {
        Fixture f;
        f.answerWith([](QWidget *w) { clickButton(w, QMessageBox::No); });
        f.presenter->confirm("Delete", "Delete it?", f.note("deleted"));
        QCOMPARE(f.events, QStringList { "canceled" });
    }

    void integerInput_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("accepted") << true << QStringList { "value:int:42", "confirmed" };
        QTest::newRow("cancelled") << false << QStringList { "canceled" };
    }

    void integerInput()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, expected);
        Fixture f;
        // -1 lies outside everything the dialog should show (5, 1 and 100), so a value that was
        // never read stands out.
        int shown = -1, minimum = -1, maximum = -1;
        QString label, title;
        f.answerWith([&](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            QCOMPARE(d->inputMode(), QInputDialog::IntInput);
            // Read before setIntValue below, which would turn the 5 offered by the request into
            // 42.
            shown = d->intValue();
            minimum = d->intMinimum();
            maximum = d->intMaximum();
            label = d->labelText();
            title = d->windowTitle();
            d->setIntValue(42);
            // 42 has been entered in both rows. In the cancelled row it must therefore be dropped,
            // and no value callback may run.
            accept ? d->accept() : d->reject();
        });
        f.presenter->getInt("Total", "New total", 5, 1, 100, f.noteValue());
        QCOMPARE(f.events, expected);
        QCOMPARE(shown, 5);
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 100);
        QCOMPARE(label, QStringLiteral("New total"));
        QCOMPARE(title, QStringLiteral("Total"));
        QCOMPARE(f.dialogParent, &f.form);
    }

    void decimalInputShowsFourDecimals()
    {
        Fixture f;
        int decimals = -1;
        double shown = 0;
        f.answerWith([&](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            QCOMPARE(d->inputMode(), QInputDialog::DoubleInput);
            decimals = d->doubleDecimals();
            shown = d->doubleValue();
            // Has more digits than the dialog keeps. With four decimals 2.123456 is rounded to
            // 2.1235, and that rounded number is what the callback must receive.
            d->setDoubleValue(2.123456);
            d->accept();
        });
        f.presenter->getDouble("Price", "New price", 1.5, 0.0, 1000.0, f.noteValue());
        QCOMPARE(decimals, 4);
        QCOMPARE(shown, 1.5);
        QCOMPARE(f.events, (QStringList { "value:double:2.1235", "confirmed" }));
    }

    // The title bar shows the whole caption: the question is at least as
    // wide as the caption, whatever its input.
    void captionShownInFull_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "integer", "decimal", "text" })
            QTest::newRow(kind) << kind;
    }
    void captionShownInFull()
    {
        QFETCH(QString, kind);
        // The label "n" and the short inputs need little room, so a wide dialog can only be the
        // result of the caption being taken into account.
        const QString caption("Export Formula - Confirm Quantity");
        Fixture f;
        int width = 0;
        f.answerWith([&](QWidget *w) {
            width = w->width();
            // The answer does not matter here, and QDialog is the common base of the dialogs, so
            // no cast to a particular one is needed.
            static_cast<QDialog *>(w)->reject();
        });
        if (kind == "integer")
            f.presenter->getInt(caption, "n", 1, 0, 9, f.noteValue());
        else if (kind == "decimal")
            f.presenter->getDouble(caption, "n", 1, 0, 9, f.noteValue());
        else
            f.presenter->getText(caption, "n", "x", f.noteValue());
        // Measures with the font Qt uses for this title bar class, not with the font of the
        // dialog's contents. The extra 100 pixels leave room for what else a title bar holds
        // beside the text.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY2(width > title.horizontalAdvance(caption) + 100,
                 qPrintable(QString("%1 for %2").arg(width).arg(title.horizontalAdvance(caption))));
    }

    void textInput_data()
    {
        QTest::addColumn<QString>("typed"); // null: cancel
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("default kept") << "red" << QStringList { "value:QString:red", "confirmed" };
        // An empty text that was accepted is still an answer: the callback gets an empty string
        // and the request is confirmed.
        QTest::newRow("emptied") << "" << QStringList { "value:QString:", "confirmed" };
        QTest::newRow("cancelled") << QString() << QStringList { "canceled" };
    }

    void textInput()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        Fixture f;
        QString shown;
        QLineEdit::EchoMode echo = QLineEdit::NoEcho;
        f.answerWith([&](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            QCOMPARE(d->inputMode(), QInputDialog::TextInput);
            shown = d->textValue();
            echo = d->textEchoMode();
            // Has to be isNull() and not isEmpty(): the "emptied" row holds an empty but non-null
            // string and must be accepted, while only the null QString() means cancel.
            if (typed.isNull()) {
                d->reject();
                return;
            }
            d->setTextValue(typed);
            d->accept();
        });
        f.presenter->getText("Colour", "Name a colour", "red", f.noteValue());
        QCOMPARE(f.events, expected);
        QCOMPARE(shown, QStringLiteral("red"));
        QCOMPARE(echo, QLineEdit::Normal);
    }

    void fileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("choose"); // empty: cancel
        QTest::newRow("open") << false << "rose.kvf";
        QTest::newRow("open cancelled") << false << "";
        QTest::newRow("save") << true << "new.kvf";
        QTest::newRow("save cancelled") << true << "";
    }

    void fileDialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, choose);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            // The file to be opened must exist before the dialog can accept it, whereas new.kvf is
            // left missing for the save rows. The inner block closes the file before the dialog
            // starts.
            QFile existing(dir.filePath("rose.kvf"));
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        Fixture f;
        QString title, shownDir;
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        f.answerWith([&](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            QVERIFY(d);
            title = d->windowTitle();
            shownDir = d->directory().absolutePath();
            filters = d->nameFilters();
            mode = d->acceptMode();
            if (choose.isEmpty()) {
                d->reject();
                return;
            }
            d->selectFile(dir.filePath(choose));
            // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the
            // call through the base class still runs the file dialog's own version.
            static_cast<QDialog *>(d)->accept();
        });
        const QString filter = "Formulas (*.kvf)";
        if (save)
            f.presenter->getSaveFileName("Save formula", dir.path(), filter, f.noteValue());
        else
            f.presenter->getOpenFileName("Open formula", dir.path(), filter, f.noteValue());

        // The callback must deliver the full path, not just the chosen name; a cancelled dialog
        // delivers no value at all.
        const QStringList expected = choose.isEmpty()
            ? QStringList { "canceled" }
            : QStringList { "value:QString:" + dir.filePath(choose), "confirmed" };
        QCOMPARE(f.events, expected);
        QCOMPARE(title, save ? QStringLiteral("Save formula") : QStringLiteral("Open formula"));
        QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(shownDir, QDir(dir.path()).absolutePath());
        QCOMPARE(filters, QStringList { filter });
        QCOMPARE(f.dialogParent, &f.form);
    }

    void answeredRequestIsDeletedAtTheNextTurn()
    {
        Fixture f;
        f.answerWith([](QWidget *w) { clickButton(w, QMessageBox::Yes); });
        f.presenter->confirm("Delete", "Delete it?", f.note("deleted"));
        // Two separate steps are checked: the request leaves the pending set as soon as it is
        // answered, but the object is destroyed only when QTRY_VERIFY lets the event loop run.
        QVERIFY(f.presenter->pendingRequests.isEmpty());
        QVERIFY(f.last); // still alive until the event loop turns
        QTRY_VERIFY(!f.last);
    }

    void handlerWithoutLiveFormStillAsks()
    {
        auto *form = new QWidget;
        AskingPresenter presenter;
        new InputHandler(form, &presenter);
        // The form goes away while the handler stays in use, so the handler must notice this and
        // open its dialog without a parent.
        delete form;
        // A non-null marker that is never followed. Starting with nullptr would let the last check
        // pass even if no dialog had been seen.
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        bool answered = false;
        whenModal([&](QWidget *w) {
            parent = w->parentWidget();
            clickButton(w, QMessageBox::Yes);
        });
        presenter.confirm("Delete", "Delete it?", [&] { answered = true; });
        QVERIFY(answered);
        QVERIFY(!parent);
    }
};

// The include after this line is needed because the Q_OBJECT classes are declared in a .cpp file,
// so their moc output must be compiled together with them.
BRELVIK_TEST_MAIN(TestInputHandler)
#include "tst_inputhandler.moc"
