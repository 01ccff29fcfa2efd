/*
 * Checks the dialog that shows a payload and asks whether to send it. choice() answers with a
 * number: 0 sends this brief, 1 sends for the session, 2 sends and stops asking, and 3 cancels,
 * which is also the value before a click. The tests find the widgets by object name, drive them
 * with simulated clicks and keys, and read choice() and result() once the dialog has closed. Tests
 * of positions and layout first wait until the window is exposed.
 */
#include "PrefixTranslator.h"
#include "CloudConsentDialog.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// The run of 400 letters makes one line far wider than the 640 pixel dialog, which
// previewReadOnlyAndUnwrapped() needs to get a horizontal scroll range.
const QString preview = QStringLiteral("About to send a request.\n{\n    \"Brief\": \"") +
                        QString(400, QLatin1Char('x')) + QStringLiteral("\"\n}\n");

// Gives null if no push button has that object name, so the names here and in the dialog have to
// change together.
QPushButton *button(QDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestCloudConsentDialog : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndTexts();
    void buttons_data();
    void buttons();
    void closingCancels_data();
    void closingCancels();
    void modalRunReturnsChoice();
    void previewReadOnlyAndUnwrapped();
    void retranslates();
};

void TestCloudConsentDialog::layoutAndTexts()
{
    CloudConsentDialog dialog(preview);
    QCOMPARE(dialog.objectName(), QStringLiteral("CloudConsentDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Send brief to AI provider?"));
    QCOMPARE(dialog.size(), QSize(640, 460));
    QCOMPARE(dialog.choice(), 3);

    auto *intro = dialog.findChild<QLabel *>("introLabel");
    QVERIFY(intro);
    QVERIFY(intro->wordWrap());
    QVERIFY(intro->text().startsWith("The following payload is about to be sent"));

    QCOMPARE(button(dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
    QCOMPARE(button(dialog, "dontAskButton")->text(), QStringLiteral("Don't ask again"));
    QVERIFY(button(dialog, "dontAskButton")->toolTip().contains("standing consent"));
    QCOMPARE(button(dialog, "sessionButton")->text(), QStringLiteral("Send (this session)"));
    QCOMPARE(button(dialog, "briefButton")->text(), QStringLiteral("Send (this brief)"));
    QVERIFY(button(dialog, "briefButton")->isDefault());

    // Cancel on the left, the three sending buttons to the right in order.
    dialog.show();
    // The buttons get their final positions when the window is shown, so the comparisons below
    // have to wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int cancelX = button(dialog, "cancelButton")->geometry().right();
    const int dontAskX = button(dialog, "dontAskButton")->x();
    // Measured from Cancel's right edge, so the 40 pixels are space between the buttons and not
    // button width.
    QVERIFY(dontAskX - cancelX > 40);
    QVERIFY(button(dialog, "sessionButton")->x() > dontAskX);
    QVERIFY(button(dialog, "briefButton")->x() > button(dialog, "sessionButton")->x());
}

void TestCloudConsentDialog::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("result");

    // The three sending buttons share Accepted, so result() tells sending from cancelling, and
    // choice() is needed to tell how far the consent reaches.
    QTest::newRow("brief") << "briefButton" << 0 << int(QDialog::Accepted);
    QTest::newRow("session") << "sessionButton" << 1 << int(QDialog::Accepted);
    QTest::newRow("don't ask") << "dontAskButton" << 2 << int(QDialog::Accepted);
    QTest::newRow("cancel") << "cancelButton" << 3 << int(QDialog::Rejected);
}

void TestCloudConsentDialog::buttons()
{
    QFETCH(QString, name);
    CloudConsentDialog dialog(preview);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(dialog, qPrintable(name)), Qt::LeftButton);
    QTEST(dialog.choice(), "choice");
    QTEST(dialog.result(), "result");
    QVERIFY(!dialog.isVisible());
}

void TestCloudConsentDialog::closingCancels_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close") << false;
    QTest::newRow("escape") << true;
}

void TestCloudConsentDialog::closingCancels()
{
    QFETCH(bool, escape);
    CloudConsentDialog dialog(preview);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    // A dialog starts with choice 3 and result Rejected, so the two checks below would also pass
    // on an untouched dialog; this line shows that it really closed.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.choice(), 3);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestCloudConsentDialog::modalRunReturnsChoice()
{
    // What the start-up's prompt function does: run modally, read the choice.
    CloudConsentDialog dialog(preview);
    // exec() blocks in its own event loop, so the click has to be queued beforehand; the zero
    // timer fires once that loop runs.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(button(dialog, "sessionButton"), Qt::LeftButton);
    });
    dialog.exec();
    QCOMPARE(dialog.choice(), 1);

    CloudConsentDialog other(preview);
    QTimer::singleShot(0, &other, [&other] { QTest::keyClick(&other, Qt::Key_Escape); });
    other.exec();
    QCOMPARE(other.choice(), 3);
}

void TestCloudConsentDialog::previewReadOnlyAndUnwrapped()
{
    CloudConsentDialog dialog(preview);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = dialog.findChild<QPlainTextEdit *>("previewEdit");
    QVERIFY(edit);
    QCOMPARE(edit->toPlainText(), preview);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);

    // The long member stays on one line and scrolls sideways.
    QCOMPARE(edit->document()->blockCount(), preview.count('\n') + 1);
    // lineCount() counts lines as laid out, so wrapping the long member would make it larger than
    // the number of blocks, which is five for this text with its four line breaks.
    QCOMPARE(edit->document()->lineCount(), edit->document()->blockCount());
    QVERIFY(edit->horizontalScrollBar()->maximum() > 0);

    edit->setFocus();
    QTest::keyClicks(edit, "typed");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->toPlainText(), preview);
}

void TestCloudConsentDialog::retranslates()
{
    CloudConsentDialog dialog(preview);
    PrefixTranslator translator("CloudConsentDialog", "[de]");
    QCoreApplication::installTranslator(&translator);
    // Installing a translator makes Qt send language change events; handling the pending ones here
    // lets the dialog set its texts again before they are read.
    QCoreApplication::processEvents();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("[de] Send brief to AI provider?"));
    QVERIFY(dialog.findChild<QLabel *>("introLabel")->text().startsWith("[de] "));
    for (const char *name : { "cancelButton", "dontAskButton", "sessionButton", "briefButton" })
        QVERIFY2(button(dialog, name)->text().startsWith("[de] "), name);
    QVERIFY(button(dialog, "dontAskButton")->toolTip().startsWith("[de] "));
    // The preview is data handed to the dialog and not one of its own texts, so it stays
    // untranslated.
    QCOMPARE(dialog.findChild<QPlainTextEdit *>("previewEdit")->toPlainText(), preview);

    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(button(dialog, "briefButton")->text(), QStringLiteral("Send (this brief)"));
}

BRELVIK_TEST_MAIN(TestCloudConsentDialog)
#include "tst_cloudconsentdialog.moc"
