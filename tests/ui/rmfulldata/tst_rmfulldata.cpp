// The full material data page as the main window binds it: the kept reading
// offset, the section buttons, the search highlight, the formatted-view
// button and the prompt after a language change, over the tagged text that
// the main presenter shows.

#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "MaterialTaggedText.h"
#include "PrefixTranslator.h"
#include "Presenter.h"
#include "RMFullData.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestGlobals.h"
#include "TestMaterials.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The lookup result is dereferenced at once, so the name must lead to a value; initTestCase makes
// the four used here. Assigning through the returned reference writes the shared value itself,
// which is how the tests reach the page without calling it.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// Same contract as global(), for commands. The reference is to the command that the page's buttons
// are bound to, so executing it or changing its state here acts on every page bound at that
// moment.
Command &globalCommand(const QString &name)
{
    return *(*Singleton<CommandRepository>::instance())[name];
}

// The main window's form binds the page through its own presenter; this one
// stands in for it and does nothing.
class FormPresenter : public Presenter
{
public:
    // The signature with a single QObject parent belongs to what the factory registers in
    // initTestCase; keep it when changing this class.
    explicit FormPresenter(QObject *parent)
        : Presenter(parent)
    {
    }
    void init() override { }
};

// Text of `words` words, sentences of eight, in the manner of a description.
QString prose(const QString &lead, int words)
{
    // Twelve words and a step of 7, which shares no factor with 12, so twelve words in a row use
    // each entry once. The length of the lead shifts the start: "Odour" has 5 letters, giving
    // indexes 5, 0, 7, that is soft, floral, citrus.
    static const QStringList vocabulary { "floral", "green", "fresh", "woody", "sweet", "soft",
                                          "powdery", "citrus", "spicy", "warm", "balsamic",
                                          "herbal" };
    // The lead stands first and is not counted in `words`; with 0 words the result is the lead
    // alone.
    QStringList out { lead };
    for (int i = 0; i < words; ++i)
        out << vocabulary.at((i * 7 + lead.size()) % vocabulary.size())
                + ((i + 1) % 8 == 0 ? QStringLiteral(".") : QString());
    return out.join(' ');
}

// A material with much to read in every section; `scale` stretches its texts.
RawMaterial longMaterial(qint64 id, const QString &name, int scale)
{
    // One step of `scale` adds 360 words over the twelve texts, so scale 8 has 2880. Scale 0
    // leaves just the leads, but the state, the CAS number, the scores and the remarks below do
    // not depend on it.
    RawMaterial m = makeTestMaterial(id, name);
    m.Synonyms = prose("Synonyms:", 30 * scale);
    m.Contains = prose("Contains", 10 * scale);
    m.OccursIn = prose("Occurs in", 10 * scale);
    m.OdourDescription = prose("Odour", 60 * scale);
    m.PerfumeUses = prose("Perfume uses", 40 * scale);
    m.FlavourUses = prose("Flavour uses", 40 * scale);
    m.BlendsWith = prose("Blends with", 20 * scale);
    m.TherapyUses = prose("Therapy", 30 * scale);
    m.TherapySafety = prose("Safety", 30 * scale);
    m.TherapyNotes = prose("Notes", 30 * scale);
    m.GNotes = prose("General notes", 40 * scale);
    m.Refer = prose("References", 20 * scale);
    m.State = "liquid";
    m.CasNo = "106-22-9";
    // One score and one remark for each of 21 places, the same for perfume and flavour. Scores and
    // remarks are kept at equal length.
    QVector<short> scores(21, 6);
    QVector<QString> remarks(21, QStringLiteral("stable"));
    m.Perfume = scores;
    m.Flavour = scores;
    m.RemarkFra = remarks;
    m.RemarkFla = remarks;
    return m;
}

// The page inside a form bound as the main window binds its pages.
struct BoundPage
{
    // The order matters: the page has to be inside the form before the form is bound, and both are
    // bound before the window is shown and measured.
    BoundPage()
    {
        // Must be the very name that initTestCase registers with the factory.
        root.setProperty("Presenter", "RMFullDataFormPresenter");
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new RMFullData(&root);
        layout->addWidget(page);
        Singleton<AutoConnector>::instance()->uiConnector(&root, true);
        Singleton<AutoConnector>::instance()->connectGlobals(page);
        // Small on purpose of the scroll tests: they need texts that are several times higher than
        // the view, and their bar ranges depend on this size.
        root.resize(456, 300);
        root.show();
        // The scroll range depends on a finished layout, so wait for the window. A failure is
        // logged and the constructor goes on; the checks of the test then decide.
        if (!QTest::qWaitForWindowExposed(&root))
            QWARN("the page's window was not shown");
        // Found by object name and used on the next line, so renaming the editor in the page's
        // form breaks every test here.
        text = page->findChild<QTextEdit *>("textEdit");
        bar = text->verticalScrollBar();
    }

    // As the main presenter shows a material: its text, then Status1.
    void show(const RawMaterial &m)
    {
        // Both steps are plain writes to shared values; the page has to react to them before
        // show() returns, as the tests look at the text and the bar straight afterwards.
        global("MaterialFullInfoHtml") = toTaggedText(m, true, false);
        global("Status1") = QString::number(qint64(m.Id));
    }
    void showHtml(const QString &html)
    {
        // For a text without a material behind it. Status1 is the same "1" at each call, so two
        // calls in a row differ at most in the text.
        global("MaterialFullInfoHtml") = html;
        global("Status1") = QStringLiteral("1");
    }
    // As a search for `searched` asks the page to mark what it found.
    void highlight(const QString &searched)
    {
        // The command carries no argument, so the searched text has to be in its value before the
        // command is executed.
        global("SearchMaterial") = searched;
        globalCommand("HighlightRmInfo").execute();
    }

    // Held by value and declared first; it is the parent of the page and deletes it. The pointers
    // below own nothing and are valid as long as this struct is.
    QWidget root;
    RMFullData *page = nullptr;
    QTextEdit *text = nullptr;
    QScrollBar *bar = nullptr;
};

// The texts of the document's runs shown black on yellow.
QStringList markedRuns(QTextDocument *document)
{
    // A fragment is a stretch of text with one character format. Two matches that touch and look
    // alike therefore come out as one entry, while a match that crosses a change of format comes
    // out as several.
    QStringList runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.background() == QBrush(Qt::yellow, Qt::SolidPattern)) {
                // A mark in another text colour is kept with a prefix, so that the comparison
                // fails and its message tells why.
                if (format.foreground() != QBrush(Qt::black, Qt::SolidPattern))
                    runs << "(not black) " + fragment.text();
                else
                    runs << fragment.text();
            }
        }
    }
    return runs;
}

// The document position of the anchor, or -1.
int anchorPosition(QTextDocument *document, const QString &name)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment can carry several anchor names, hence contains(). The first fragment with
            // the name gives the position.
            if (it.fragment().charFormat().anchorNames().contains(name))
                return it.fragment().position();
        }
    }
    return -1;
}

} // namespace

// The tests share the global values and commands, which outlive each BoundPage; what one test
// leaves in them the next one meets, except for what init() resets.
class TestRMFullData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstMaterialOpensAtTheTop();
    void keepsTheOffset_data();
    void keepsTheOffset();
    void topIsNotRemembered();
    void anchors_data();
    void anchors();
    void missingAnchorKeepsTheView();
    void highlight_data();
    void highlight();
    void highlightsTheTaggedText();
    void formattedButtonFollowsItsCommand();
    void linksWaitForAMaterial();
    void languageChangeShowsThePrompt();
    void screenshot();
};

void TestRMFullData::initTestCase()
{
    // Has to come before the first BoundPage, whose form asks for its presenter by this name.
    Factory<Presenter>::registerClass<FormPresenter>("RMFullDataFormPresenter");
    // The program makes its global names at start; the page is wired to
    // those that exist when it is bound.
    for (const char *name : { "AnchorSyn", "AnchorOdour", "AnchorClass", "AnchorPerf", "AnchorFlav",
                              "AnchorSafe", "AnchorStab", "AnchorRegul", "AnchorNotes",
                              "HighlightRmInfo", "ViewRMInBrowser", "MaterialInfoFormatted",
                              "RMLinkPDF", "RMLinkKV" })
        TestGlobals::command(name);
    for (const char *name : { "MaterialFullInfo", "MaterialFullInfoHtml", "Status1", "SearchMaterial" })
        TestGlobals::value(name);
}

void TestRMFullData::init()
{
    // Runs before each test and each data row. MaterialFullInfoHtml and Status1 are not reset
    // here, and neither is the enabled state of the commands.
    global("SearchMaterial") = QString();
    globalCommand("MaterialInfoFormatted").setCheckedSilently(false);
}

void TestRMFullData::firstMaterialOpensAtTheTop()
{
    BoundPage p;
    QCOMPARE(p.text->toPlainText(), QString("Select a material from the list to display its data"));
    p.show(longMaterial(1, "Linalool", 3));
    QVERIFY(p.text->toPlainText().contains("Linalool"));
    // Without this check the next one would prove nothing: a text that fits the view has offset 0
    // anyway.
    QVERIFY(p.bar->maximum() > 0);
    QCOMPARE(p.bar->value(), 0);
}

void TestRMFullData::keepsTheOffset_data()
{
    // The first text has scale 8. Scale 4 has half its words and still has to reach past the
    // middle offset, scale 14 reaches far past it, and scale 0 is too short for it.
    QTest::addColumn<int>("nextScale");
    QTest::addColumn<bool>("atTheEnd");
    QTest::newRow("as long") << 4 << false;
    QTest::newRow("longer") << 14 << false;
    QTest::newRow("shorter") << 0 << true;
}

void TestRMFullData::keepsTheOffset()
{
    QFETCH(int, nextScale);
    QFETCH(bool, atTheEnd);
    BoundPage p;
    p.show(longMaterial(1, "Linalool", 8));
    const int middle = p.bar->maximum() / 2;
    // Guards the setup: an offset close to 0 could not be told from a page that simply opens at
    // the top.
    QVERIFY(middle > 100);
    p.bar->setValue(middle);

    p.show(longMaterial(2, "Geraniol", nextScale));
    QVERIFY(p.text->toPlainText().contains("Geraniol"));
    // Say the middle is 900: a text whose bar ends at 400 is shown at 400, one whose bar ends at
    // 1000 is shown at 900. The first check in each branch makes sure that the row really is the
    // case it stands for.
    if (atTheEnd) {
        QVERIFY(p.bar->maximum() < middle);
        QCOMPARE(p.bar->value(), p.bar->maximum());
    } else {
        QVERIFY(p.bar->maximum() > middle);
        QCOMPARE(p.bar->value(), middle);
    }

    // The clamped offset was the page's own doing: the reader's stays for
    // the next long text.
    p.show(longMaterial(3, "Citral", 8));
    QCOMPARE(p.bar->value(), middle);
}

void TestRMFullData::topIsNotRemembered()
{
    BoundPage p;
    p.show(longMaterial(1, "Linalool", 3));
    const int read = p.bar->maximum() / 3;
    // A scroll away from the top is remembered, and the return to 0 does not replace it: with an
    // offset of 200 followed by 0, the next material opens at 200.
    p.bar->setValue(read);
    p.bar->setValue(0);
    p.show(longMaterial(2, "Geraniol", 3));
    QCOMPARE(p.bar->value(), read);
}

void TestRMFullData::anchors_data()
{
    // The command's name does not give the anchor's: AnchorClass leads to "Physical" and
    // AnchorPerf to "Perfumery". The anchor names have to match those in the tagged text exactly.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("synonyms") << "AnchorSyn" << "Synonyms";
    QTest::newRow("odour") << "AnchorOdour" << "Odour";
    QTest::newRow("classification") << "AnchorClass" << "Physical";
    QTest::newRow("perfume") << "AnchorPerf" << "Perfumery";
    QTest::newRow("flavour") << "AnchorFlav" << "Flavour";
    QTest::newRow("therapy") << "AnchorSafe" << "Safe";
    QTest::newRow("stability") << "AnchorStab" << "Stability";
    QTest::newRow("regulatory") << "AnchorRegul" << "Regulatory";
    QTest::newRow("notes") << "AnchorNotes" << "Notes";
}

void TestRMFullData::anchors()
{
    QFETCH(QString, command);
    QFETCH(QString, anchor);
    BoundPage p;
    p.show(longMaterial(1, "Linalool", 4));
    const int position = anchorPosition(p.text->document(), anchor);
    // A missing anchor stops the test here with its name, before -1 could be used as a cursor
    // position.
    QVERIFY2(position >= 0, qPrintable(anchor));

    // From the end and from the top alike.
    for (int start : { p.bar->maximum(), 0 }) {
        // Scrolling just far enough to make the anchor visible would pass from below and fail from
        // above, where the section would end up at the lower edge.
        p.bar->setValue(start);
        globalCommand(command).execute();
        // A cursor of its own, not the editor's, so that measuring does not move what it measures.
        QTextCursor cursor(p.text->document());
        cursor.setPosition(position);
        // In viewport coordinates, so it is taken after the command has scrolled: a top of 0 is
        // the upper edge of the view.
        const QRect shown = p.text->cursorRect(cursor);
        // Up to one line height of difference is accepted. A section near the end cannot reach the
        // top, because the bar stops at its maximum first; there it is enough that the anchor's
        // line is wholly in view.
        if (p.bar->value() < p.bar->maximum()) {
            // The section starts at the top of the view.
            QVERIFY2(qAbs(shown.top()) <= shown.height(), qPrintable(QString::number(shown.top())));
        } else {
            QVERIFY(shown.top() >= 0);
            QVERIFY(shown.bottom() <= p.text->viewport()->height());
        }
    }
}

void TestRMFullData::missingAnchorKeepsTheView()
{
    BoundPage p;
    // Before any material: the prompt has no sections.
    globalCommand("AnchorSafe").execute();
    QCOMPARE(p.bar->value(), 0);

    QString html = toTaggedText(longMaterial(1, "Linalool", 3), true, false);
    // The pattern has to match the anchor as toTaggedText writes it. If it stops matching, the
    // section is still found, the view moves and the test fails.
    html.remove(QRegularExpression("<a name=\"Safe\"></a>"));
    p.showHtml(html);
    const int middle = p.bar->maximum() / 2;
    p.bar->setValue(middle);
    globalCommand("AnchorSafe").execute();
    QCOMPARE(p.bar->value(), middle);
    // The counter-check: another anchor in the same text still moves the view, so the offset above
    // was kept because of the missing anchor and not because the commands are unbound.
    globalCommand("AnchorNotes").execute();
    QVERIFY(p.bar->value() != middle);
}

void TestRMFullData::highlight_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QStringList>("marked");

    // Three matches in three surroundings: plain text, a bold run and the inside of "primrose".
    // Expected runs are in document order and in the spelling of the text, not of the search.
    const QString roses = "<p>Rose de Mai, <b>ROSE</b> otto and primrose leaves</p>";
    QTest::newRow("any case, inside words")
        << roses << "rose" << QStringList { "Rose", "ROSE", "rose" };
    QTest::newRow("at the very end")
        << "<p>ambrette, musk and rose</p>" << "ROSE" << QStringList { "rose" };
    QTest::newRow("the whole text")
        << "<p>rose</p>" << "rose" << QStringList { "rose" };
    // Three matches, but one run, as markedRuns() cannot part neighbours of the same format.
    QTest::newRow("next to each other")
        << "<p>roseroserose</p>" << "rose" << QStringList { "roseroserose" };
    QTest::newRow("not whole words only")
        << "<p>primroses</p>" << "rose" << QStringList { "rose" };
    QTest::newRow("no match") << roses << "violet" << QStringList();
    QTest::newRow("empty search text") << roses << "" << QStringList();
}

void TestRMFullData::highlight()
{
    QFETCH(QString, html);
    QFETCH(QString, searched);
    QFETCH(QStringList, marked);
    BoundPage p;
    p.showHtml(html);
    // Marking may change formats but not a single character.
    const QString before = p.text->toPlainText();
    p.highlight(searched);
    QCOMPARE(markedRuns(p.text->document()), marked);
    QCOMPARE(p.text->toPlainText(), before);
    // Nothing to undo: the marks stay until the text is replaced.
    QVERIFY(!p.text->document()->isUndoAvailable());

    // The same text and the same Status1 are written once more. The marks have to go even so,
    // which means that the page sets its text again although neither value is new.
    p.showHtml(html);
    QCOMPARE(markedRuns(p.text->document()), QStringList());
}

void TestRMFullData::highlightsTheTaggedText()
{
    BoundPage p;
    RawMaterial m = longMaterial(1, "Rose oxide", 2);
    m.Synonyms = "Rose oxide laevo; ROSE OXIDE";
    m.OdourDescription = "Green, rosy and geranium-like, with a primrose sweetness";
    p.show(m);
    const QString plain = p.text->toPlainText();
    p.highlight("rose");

    const QStringList runs = markedRuns(p.text->document());
    // The counts agree as long as no two matches touch and none is split by a change of format;
    // the texts set above keep to that.
    QCOMPARE(runs.size(), plain.count("rose", Qt::CaseInsensitive));
    for (const QString &run : runs)
        QCOMPARE(run.toLower(), QString("rose"));

    // Every mark keeps the font of the text it is in: the title's marks
    // are as large and bold as the title.
    QTextCursor title = p.text->document()->find("Rose oxide");
    QVERIFY(!title.isNull());
    const QTextCharFormat shown = title.block().begin().fragment().charFormat();
    QTextCursor first = p.text->document()->find("rose");
    QTextCursor inner(p.text->document());
    // A cursor without a selection reports the format of the character before it, so the end of
    // the match gives the format of its last letter.
    inner.setPosition(first.selectionEnd());
    QCOMPARE(inner.charFormat().background(), QBrush(Qt::yellow, Qt::SolidPattern));
    QCOMPARE(inner.charFormat().fontWeight(), shown.fontWeight());
    QCOMPARE(inner.charFormat().fontPointSize(), shown.fontPointSize());
}

void TestRMFullData::formattedButtonFollowsItsCommand()
{
    BoundPage p;
    auto *button = p.page->findChild<QToolButton *>("toolButton_11");
    Command &formatted = globalCommand("MaterialInfoFormatted");
    QVERIFY(button->isCheckable());
    // init() has unchecked the command, so a new page has to start with the button up.
    QCOMPARE(button->isChecked(), formatted.isChecked());

    QSignalSpy executed(&formatted, &Command::triggered);
    formatted.setChecked(true);
    QVERIFY(button->isChecked());
    formatted.setChecked(false);
    QVERIFY(!button->isChecked());

    // Drops whatever the two setChecked() calls recorded, so that the counts below belong to the
    // clicks.
    executed.clear();
    // One click, one execution: the button changes the command and the command updates the button,
    // and this echo must not trigger the command again.
    button->click();
    QVERIFY(formatted.isChecked());
    QCOMPARE(executed.count(), 1);
    button->click();
    QVERIFY(!formatted.isChecked());
    QCOMPARE(executed.count(), 2);
}

void TestRMFullData::linksWaitForAMaterial()
{
    // Bound buttons hand their state to their commands: the two links start
    // disabled, as no material has a PDF or a product page yet.
    globalCommand("RMLinkPDF").setEnabled(true);
    globalCommand("RMLinkKV").setEnabled(true);
    // Both commands were enabled just before, so a disabled state after this line can only come
    // from binding the page.
    BoundPage p;
    QVERIFY(!globalCommand("RMLinkPDF").isEnabled());
    QVERIFY(!globalCommand("RMLinkKV").isEnabled());
    QVERIFY(globalCommand("ViewRMInBrowser").isEnabled());
    // Now the other direction, from command to button: toolButton_13 follows RMLinkPDF while
    // toolButton_12 stays disabled.
    globalCommand("RMLinkPDF").setEnabled(true);
    QVERIFY(p.page->findChild<QToolButton *>("toolButton_13")->isEnabled());
    QVERIFY(!p.page->findChild<QToolButton *>("toolButton_12")->isEnabled());
}

void TestRMFullData::languageChangeShowsThePrompt()
{
    BoundPage p;
    p.show(longMaterial(1, "Linalool", 1));
    QVERIFY(p.text->toPlainText().contains("Linalool"));

    // Translates texts of the context "RMFullData" alone. Installing it makes Qt post language
    // change events, so the first check has to wait for them.
    PrefixTranslator translator("RMFullData", "[de]");
    QCoreApplication::installTranslator(&translator);
    // The prompt's source is HTML: the prefix stands before it.
    QTRY_VERIFY(p.text->toPlainText().startsWith("[de]"));
    QVERIFY(p.text->toPlainText().endsWith("Select a material from the list to display its data"));
    // No waiting from here on: the prompt has changed, so the page has handled the event.
    QCOMPARE(p.page->windowTitle(), QString("[de] Form"));
    QCOMPARE(p.page->findChild<QToolButton *>("toolButton_6")->toolTip(),
             QString("[de] Therapeutic Data"));
    QVERIFY(p.page->findChild<QToolButton *>("toolButton")->whatsThis().startsWith("[de] "));
    // A second language change, back to the source texts, which also keeps the translator out of
    // later tests.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(p.text->toPlainText(), QString("Select a material from the list to display its data"));

    // The next material's text replaces the prompt.
    p.show(longMaterial(2, "Geraniol", 1));
    QVERIFY(p.text->toPlainText().contains("Geraniol"));
}

// RMFULLDATA_SCREENSHOT=<seconds> shows the page with a marked material.
void TestRMFullData::screenshot()
{
    // Gives 0 when the variable is unset or not a number, so a normal run skips this.
    const int seconds = qEnvironmentVariableIntValue("RMFULLDATA_SCREENSHOT");
    if (seconds <= 0)
        QSKIP("set RMFULLDATA_SCREENSHOT to look at the page");
    BoundPage p;
    p.root.move(0, 0);
    RawMaterial m = longMaterial(1, "Rose oxide", 1);
    m.OdourDescription = "Green, rosy and geranium-like, with a primrose sweetness";
    p.show(m);
    p.highlight("rose");
    // After the marks, as the last step before the wait, so that the odour section is what stays
    // in view.
    globalCommand("AnchorOdour").execute();
    QTest::qWait(seconds * 1000);
}

BRELVIK_TEST_MAIN(TestRMFullData)
#include "tst_rmfulldata.moc"
