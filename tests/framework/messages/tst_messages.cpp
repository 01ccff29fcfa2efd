/*
 * Checks that showError and showInfo fill a pair of shared values in the right order, and that the
 * report header and footer are built from other shared values. All of these live in the one
 * ValueRepository, so they keep their contents from one test to the next and each test first sets
 * those it depends on.
 */
#include "Messages.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
Value *global(const char *key)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(key)];
}
const QString rule(71, '=');
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void captionIsInPlaceWhenTheTextArrives_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("error") << true;
        QTest::newRow("info") << false;
    }
    void captionIsInPlaceWhenTheTextArrives()
    {
        QFETCH(bool, error);
        Value *caption = global(error ? "ErrorCaption" : "InfoCaption");
        Value *text = global(error ? "Error" : "Info");
        // If the text were set before the caption, the first entry in `seen` would begin with "old
        // caption".
        caption->setVarValue(Value(QString("old caption")));
        QStringList seen;
        auto connection = connect(text, qOverload<const QString &>(&Value::valueChanged), this,
                                  [&](const QString &t) { seen << caption->toString() + "|" + t; });
        // Created after the old caption was set, so it counts only the changes made by the three
        // calls below. The second call repeats the same caption and still has to be signalled.
        QSignalSpy captionSpy(caption, qOverload<const QString &>(&Value::valueChanged));
        auto show = error ? showError : showInfo;
        show("Error", "No data to modify!");
        show("Error", "No data to modify!"); // the same message shows twice
        show("Note", "");                     // an empty text still sets both
        // The lambda refers to locals of this function, but the connection would last as long as
        // the test object. It must be cut before they go out of scope.
        disconnect(connection);
        QCOMPARE(seen, (QStringList{"Error|No data to modify!", "Error|No data to modify!", "Note|"}));
        QCOMPARE(captionSpy.count(), 3);
    }

    void banners_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("footer");
        // The spaces around the site are trimmed; the two on each side in the footer come from the
        // banner itself.
        QTest::newRow("plain") << "Ann" << "Kestova" << "  www.example.test "
                               << rule + "<center><b> * * *  Ann - Kestova * * *</b></center>" + rule + "\n"
                               << rule + "<center><b>* * *  www.example.test  * * *</b></center>" + rule + "\n";
        QTest::newRow("empty user and site") << "" << "Kestova" << ""
                                             << rule + "<center><b> * * *   - Kestova * * *</b></center>" + rule + "\n"
                                             << rule + "<center><b>* * *    * * *</b></center>" + rule + "\n";
        // User text must be escaped for HTML, so "&" becomes "&amp;". The "%2" must come through
        // unchanged: filling the banner with one arg() call after another would put the company
        // name in its place.
        QTest::newRow("markup and placeholders are text") << "<i>Bo</i> %2" << "A & B" << "a?x=1&y=2"
            << rule + "<center><b> * * *  &lt;i&gt;Bo&lt;/i&gt; %2 - A &amp; B * * *</b></center>" + rule + "\n"
            << rule + "<center><b>* * *  a?x=1&amp;y=2  * * *</b></center>" + rule + "\n";
    }
    void banners()
    {
        QFETCH(QString, user);
        QFETCH(QString, company);
        QFETCH(QString, site);
        global("User")->setVarValue(Value(user));
        global("CompanyName")->setVarValue(Value(company));
        global("CompanyWebSite")->setVarValue(Value(site));
        // QTEST compares with the column of that name in the current data row.
        QTEST(reportHeader(), "header");
        QTEST(reportFooter(), "footer");
        QCOMPARE(reportSeparatorLine, rule + "\n");
    }
};

BRELVIK_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
