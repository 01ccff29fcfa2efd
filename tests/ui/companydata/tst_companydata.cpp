// The company-data dialog on its own: the form and what it gives back. What
// the main window stores from it is tested with the window.

#include "CompanyData.h"
#include "PrefixTranslator.h"
#include "RequiredChild.h"
#include "TestEnvironment.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

} // namespace

// Every case builds its own dialog on the stack, so nothing typed in one can show up in the next.
// Qt Test feeds the rows of a slot ending in _data to the slot of the same name without that
// ending.
class TestCompanyData : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void fieldsStartWithTheGivenTexts();
    void typedTextsComeBack_data();
    void typedTextsComeBack();
    void languageChangeRetranslatesLabelsNotFields();
};

void TestCompanyData::form()
{
    CompanyData dialog("Kestova", "https://www.brelvik.example/");
    QCOMPARE(dialog.objectName(), QString("CompanyData"));
    QCOMPARE(dialog.windowTitle(), QString("Configure formulas printout info"));
    // Compared before show(), while no window manager has had a chance to change the size.
    QCOMPARE(dialog.size(), QSize(476, 115));
    QCOMPARE(requiredChild<QLabel>(&dialog, "label")->text(), QString("Company &name:"));
    // The "&" in a label marks its shortcut letter, and the buddy is the widget that gets the
    // focus when it is pressed. Without the buddy, Alt+N would have no field to go to.
    QCOMPARE(requiredChild<QLabel>(&dialog, "label")->buddy(), requiredChild<QLineEdit>(&dialog, "companyName"));
    QCOMPARE(requiredChild<QLabel>(&dialog, "label_2")->text(), QString("Company &website:"));
    QCOMPARE(requiredChild<QLabel>(&dialog, "label_2")->buddy(),
             requiredChild<QLineEdit>(&dialog, "companyWebsite"));
    QCOMPARE(requiredChild<QLineEdit>(&dialog, "companyName")->statusTip(), QString("Your company name"));
    QCOMPARE(requiredChild<QLineEdit>(&dialog, "companyWebsite")->statusTip(),
             QString("Your company website"));
    auto *buttons = requiredChild<QDialogButtonBox>(&dialog, "buttonBox");
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // Tab order: name, web site, buttons.
    dialog.show();
    // Keyboard focus needs an active window: without one, QApplication::focusWidget() returns null
    // and the comparisons below would fail whatever the tab order is.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    requiredChild<QLineEdit>(&dialog, "companyName")->setFocus();
    // The key is sent to the dialog itself, which answers Tab by moving the focus on from the
    // widget that holds it now.
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), requiredChild<QLineEdit>(&dialog, "companyWebsite"));
    QTest::keyClick(&dialog, Qt::Key_Tab);
    // Which button comes first in the box depends on the platform's button layout, so any widget
    // inside the box is accepted.
    QVERIFY(buttons->isAncestorOf(QApplication::focusWidget()));
}

void TestCompanyData::fieldsStartWithTheGivenTexts()
{
    // Blanks around the name and an address without a scheme would reveal any trimming or
    // completing on the way into the fields.
    CompanyData dialog("  Kestova  ", "www.brelvik.example");
    QCOMPARE(requiredChild<QLineEdit>(&dialog, "companyName")->text(), QString("  Kestova  "));
    QCOMPARE(requiredChild<QLineEdit>(&dialog, "companyWebsite")->text(), QString("www.brelvik.example"));
    QCOMPARE(dialog.companyName(), QString("  Kestova  "));
}

void TestCompanyData::typedTextsComeBack_data()
{
    // "typed" goes into the website field key by key; "website" is the text of the QUrl that the
    // dialog gives back for it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("website");

    QTest::newRow("full address") << "https://www.kestova.example/" << "https://www.kestova.example/";
    QTest::newRow("no scheme stays as typed") << "www.kestova.example" << "www.kestova.example";
    QTest::newRow("empty") << "" << "";
    // QUrl lowers the case of scheme and host, while the path keeps its own: "/Shop" stays as it
    // is.
    QTest::newRow("host case normalised") << "HTTPS://WWW.Kestova.EXAMPLE/Shop"
                                          << "https://www.kestova.example/Shop";
    // toString() decodes what can be shown without ambiguity, so %7E comes back as "~".
    QTest::newRow("encoded letter decoded") << "https://kestova.example/%7Eshop"
                                            << "https://kestova.example/~shop";
}

void TestCompanyData::typedTextsComeBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, website);

    // The dialog starts with an address that no row expects, so a result left over from the
    // constructor cannot pass.
    CompanyData dialog("Kestova", "https://old.example/");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *field = requiredChild<QLineEdit>(&dialog, "companyWebsite");
    // keyClicks() inserts at the cursor, so the old text has to go first. In the "empty" row no
    // key follows, and this clear is the whole edit.
    field->clear();
    QTest::keyClicks(field, typed);
    auto *name = requiredChild<QLineEdit>(&dialog, "companyName");
    name->clear();
    QTest::keyClicks(name, " Maison ");
    QCOMPARE(dialog.companyName(), QString(" Maison "));
    QCOMPARE(dialog.companyWebsite().toString(), website);
}

void TestCompanyData::languageChangeRetranslatesLabelsNotFields()
{
    CompanyData dialog("Kestova", "https://www.brelvik.example/");
    PrefixTranslator translator("CompanyData", "[fr]");
    QCoreApplication::installTranslator(&translator);
    // The application passes the language change to its windows as a posted event, so the texts
    // change once that event has been processed.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.windowTitle(), QString("[fr] Configure formulas printout info"));
    QCOMPARE(requiredChild<QLabel>(&dialog, "label")->text(), QString("[fr] Company &name:"));
    QCOMPARE(requiredChild<QLineEdit>(&dialog, "companyWebsite")->statusTip(),
             QString("[fr] Your company website"));
    // The contents of the fields belong to the user: setting the form's texts anew must not empty
    // them or put a prefix on them.
    QCOMPARE(dialog.companyName(), QString("Kestova"));
    QCOMPARE(dialog.companyWebsite().toString(), QString("https://www.brelvik.example/"));
    // The application does not own the translator, so it is taken out before the local object
    // ends.
    QCoreApplication::removeTranslator(&translator);
}

BRELVIK_TEST_MAIN(TestCompanyData)
#include "tst_companydata.moc"
