/*
 * Drives a ShippingDetails dialog as a user would and checks its layout, focus order, returned
 * texts, result codes, stored placement and retranslation. Tests build their own dialogs, mostly
 * through defaults(), and reach the inner widgets by object name with requiredChild(). What they
 * share is the settings store: a dialog writes its placement there when it is destroyed and a new
 * one reads it back, so init() clears both keys first. Tests that send keys wait for an active
 * window, because focus depends on it.
 */
#include "BrelvikConfig.h"
#include "PrefixTranslator.h"
#include "RequiredChild.h"
#include "ShippingDetails.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<QSettings> settings()
{
    return Singleton<BrelvikConfig>::instance()->settings();
}

// The texts fill name, address, email, phone and fax in that order; tabOrder() relies on the
// address being "Address:".
std::unique_ptr<ShippingDetails> defaults()
{
    return std::make_unique<ShippingDetails>("Name:", "Address:", "Email:", "Tel:", "Fax:");
}

} // namespace

class TestShippingDetails : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row. Without it a
    // size or position left by an earlier dialog would be restored and break the 400 x 300 checks.
    void init()
    {
        auto store = settings();
        store->remove("ShippingDetails_geometry");
        store->remove("ShippingDetails_position");
    }

    void form()
    {
        auto dialog = defaults();
        QCOMPARE(dialog->objectName(), QString("ShippingDetails"));
        QCOMPARE(dialog->windowTitle(), QString("Shipping Details"));
        QCOMPARE(dialog->size(), QSize(400, 300));
        QCOMPARE(dialog->maximumSize(), QSize(470, 310));
        QVERIFY(!dialog->isSizeGripEnabled());

        const QList<QPair<const char *, QString>> labels = {
            { "name", "&Name:" }, { "address", "Mailing &Address:" }, { "email", "&Email:" },
            { "phone", "&Telephone:" }, { "fax", "&Fax:" }
        };
        // Labels are found through their buddy, not their name, because the buddy is the widget
        // that a label's mnemonic focuses. If no label has the field as buddy, the pointer stays
        // null and the check fails with the field's name.
        for (const auto &entry : labels) {
            QWidget *field = requiredChild<QWidget>(dialog.get(), entry.first);
            QLabel *label = nullptr;
            for (QLabel *candidate : dialog->findChildren<QLabel *>())
                if (candidate->buddy() == field)
                    label = candidate;
            QVERIFY2(label, entry.first);
            QCOMPARE(label->text(), entry.second);
        }
        // alignment() is a set of flags, so only the top bit is tested and the horizontal part is
        // left open.
        QVERIFY(requiredChild<QLabel>(dialog.get(), "labelAddress")->alignment() & Qt::AlignTop);

        auto *buttons = requiredChild<QDialogButtonBox>(dialog.get(), "buttonBox");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons->orientation(), Qt::Horizontal);
    }

    void tabOrder()
    {
        auto dialog = defaults();
        dialog->show();
        // focusWidget() is null while no window of the application is active, so the keys may only
        // be sent after this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        requiredChild<QWidget>(dialog.get(), "name")->setFocus();
        // A tab in the address moves on instead of going into the text.
        const QStringList expected = { "address", "email", "phone", "fax" };
        // Each Tab goes to whichever widget has the focus at that moment: the first leaves name
        // for address, the second leaves address for email, the fourth ends on fax.
        for (const QString &next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(requiredChild<QDialogButtonBox>(dialog.get(), "buttonBox")->isAncestorOf(QApplication::focusWidget()));
        // The second Tab was typed into the address, so a tab character taken as text would show
        // up here.
        QCOMPARE(dialog->address(), QString("Address:"));
    }

    void mnemonicsFocusTheirField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("name") << int(Qt::Key_N) << "name";
        QTest::newRow("address") << int(Qt::Key_A) << "address";
        QTest::newRow("email") << int(Qt::Key_E) << "email";
        QTest::newRow("telephone") << int(Qt::Key_T) << "phone";
        QTest::newRow("fax") << int(Qt::Key_F) << "fax";
    }
    void mnemonicsFocusTheirField()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        auto dialog = defaults();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // Start from a field other than the target.
        requiredChild<QWidget>(dialog.get(), field == "fax" ? "name" : "fax")->setFocus();
        // The key goes to the dialog and not to a field; the label's shortcut has to pick it up
        // and hand the focus to its buddy.
        QTest::keyClick(dialog.get(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
    }

    void textsComeBackAsGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fax");
        QTest::newRow("defaults") << "Name:" << "Address:" << "Email:" << "Tel:" << "Fax:";
        QTest::newRow("several lines")
            << "A. Perfumer" << "12 High Street\nFlat 2\n\nSpringfield" << "a@example.com"
            << "+44 1 234" << "+44 1 235";
        // Read as rich text, the bold tags would vanish and the entity in the fax would turn into
        // a single character.
        QTest::newRow("looks like markup")
            << "<b>Me</b>" << "<Unit 3>\n<b>Dock</b> &amp; Yard" << "<a@b.c>" << "<1>" << "&lt;";
        QTest::newRow("empty") << "" << "" << "" << "" << "";
    }
    void textsComeBackAsGiven()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, fax);
        ShippingDetails dialog(name, address, email, phone, fax);
        QCOMPARE(dialog.name(), name);
        QCOMPARE(dialog.address(), address);
        QCOMPARE(dialog.email(), email);
        QCOMPARE(dialog.phone(), phone);
        QCOMPARE(dialog.fax(), fax);
        // What is shown is the text itself, not a rendering of it.
        QCOMPARE(requiredChild<QPlainTextEdit>(&dialog, "address")->document()->toPlainText(), address);
    }

    void typedTextsComeBack()
    {
        auto dialog = defaults();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        const QList<QPair<const char *, QString>> typed = {
            { "name", "Ann Smith" }, { "email", "ann@example.com" }, { "phone", "0123" }, { "fax", "0456" }
        };
        // Selecting all first makes the typing replace the default text, which would otherwise
        // remain beside the typed one.
        for (const auto &entry : typed) {
            auto *edit = requiredChild<QLineEdit>(dialog.get(), entry.first);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, entry.second);
        }
        auto *address = requiredChild<QPlainTextEdit>(dialog.get(), "address");
        address->setFocus();
        address->selectAll();
        QTest::keyClicks(address, "<Unit 3>");
        // Return has to break the line here and not press a dialog button; the break is read back
        // as one newline character.
        QTest::keyClick(address, Qt::Key_Return);
        QTest::keyClicks(address, "Dock Road");

        QCOMPARE(dialog->name(), QString("Ann Smith"));
        QCOMPARE(dialog->address(), QString("<Unit 3>\nDock Road"));
        QCOMPARE(dialog->email(), QString("ann@example.com"));
        QCOMPARE(dialog->phone(), QString("0123"));
        QCOMPARE(dialog->fax(), QString("0456"));
    }

    void buttonsEndTheDialog_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void buttonsEndTheDialog()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        auto dialog = defaults();
        dialog->show();
        // Exposed is enough here, because the click is sent straight to the button and needs no
        // focus.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        auto *buttons = requiredChild<QDialogButtonBox>(dialog.get(), "buttonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!dialog->isVisible());
    }

    void placementSavedAtEveryClose_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("accepted") << int(QDialogButtonBox::Ok);
        QTest::newRow("cancelled") << int(QDialogButtonBox::Cancel);
    }
    // The inner block ends the first dialog's life, since that is when it saves. The second dialog
    // then has to come up with the same size and position without being shown.
    void placementSavedAtEveryClose()
    {
        QFETCH(int, button);
        QPoint position;
        {
            auto dialog = defaults();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            // This size differs from the initial 400 x 300 and fits the maximum of 470 x 310, so
            // the restored size cannot be confused with the default or cut down.
            dialog->resize(450, 280);
            dialog->move(70, 60);
            // Read back and not assumed to be 70, 60, as the window system may place the window
            // elsewhere.
            position = dialog->pos();
            QTest::mouseClick(requiredChild<QDialogButtonBox>(dialog.get(), "buttonBox")
                                  ->button(QDialogButtonBox::StandardButton(button)),
                              Qt::LeftButton);
            // Saved when the dialog goes, not when it closes.
            QVERIFY(!settings()->contains("ShippingDetails_position"));
        }
        auto store = settings();
        QVERIFY(store->contains("ShippingDetails_geometry"));
        QCOMPARE(store->value("ShippingDetails_position").toPoint(), position);
        QVERIFY(!store->contains("ShippingDetails_state"));

        auto again = defaults();
        QCOMPARE(again->size(), QSize(450, 280));
        QCOMPARE(again->pos(), position);
    }

    // init() removed the geometry, so the size stays 400 x 300 and only the position needs
    // correcting.
    void positionOffEveryScreenOpensOnOne()
    {
        settings()->setValue("ShippingDetails_position", QPoint(20000, 20000));
        auto dialog = defaults();
        // With an available area starting at 0, 25 the dialog is expected at 40, 65.
        const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
        QCOMPARE(dialog->pos(), corner + QPoint(40, 40));
        QCOMPARE(dialog->size(), QSize(400, 300));
    }

    void languageChangeRetranslatesLabelsNotFields()
    {
        ShippingDetails dialog("Ann", "<Unit 3>", "a@b.c", "1", "2");
        PrefixTranslator translator("ShippingDetails", "T");
        QCoreApplication::installTranslator(&translator);
        // The change reaches the dialog as an event, so events have to be processed before the
        // texts are compared.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.windowTitle(), QString("T Shipping Details"));
        QCOMPARE(requiredChild<QLabel>(&dialog, "labelName")->text(), QString("T &Name:"));
        QCOMPARE(requiredChild<QLabel>(&dialog, "labelAddress")->text(), QString("T Mailing &Address:"));
        QCOMPARE(requiredChild<QLabel>(&dialog, "labelEmail")->text(), QString("T &Email:"));
        QCOMPARE(requiredChild<QLabel>(&dialog, "labelPhone")->text(), QString("T &Telephone:"));
        QCOMPARE(requiredChild<QLabel>(&dialog, "labelFax")->text(), QString("T &Fax:"));
        // A field run through the translator would read "T Ann".
        QCOMPARE(dialog.name(), QString("Ann"));
        QCOMPARE(dialog.address(), QString("<Unit 3>"));
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(dialog.windowTitle(), QString("Shipping Details"));
    }
};

BRELVIK_TEST_MAIN(TestShippingDetails)
#include "tst_shippingdetails.moc"
