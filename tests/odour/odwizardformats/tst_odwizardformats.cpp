/*
 * Drives an ODWizardPresenter without any window and checks the text it builds from a perfume
 * format, the format it reads back from that text, and the files it saves. Data goes from a
 * PerfumeFormat through fillFromFormat into the text value and the letter grid, then back through
 * formatFromText or the save command. The globals live in a singleton and outlast each test, so
 * init() rewrites the ones the presenter starts from and points the format paths into a new
 * temporary folder. Requests raised by the presenter are answered at once from textAnswer and yes,
 * which a test must set before it executes a command.
 */
#include "Command.h"
#include "CoreTestMain.h"
#include "GODGridModel.h"
#include "IFormatsService.h"
#include "LogCapture.h"
#include "ODWizardPresenter.h"
#include "PerfumeFormat.h"
#include "PerfumeModel.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Gives the stored Value itself, so assigning through the pointer changes what the presenter sees.
// The repository is a singleton: a value written here stays for later tests until something
// overwrites it.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

const QString sep = QString(35, '=') + "\n";
// Each heading ends in its own line break, so a descriptor list can be appended directly.
const QString headings = "1. List Main Descriptors and Heart Notes first:\n2. Then Top Notes:\n"
                         "3. Then Base Notes:\n";
// The two trailing blanks matter: a product section read from the text comes back trimmed, while
// the fallback for a missing label keeps them. textBackToFormat() checks both forms.
const QString productBlock
    = "Function:  Ingredients:  Packaging:  Color:  \nMarket:  Country:  Demograph:  Age:  ";

// The exact text expected before any format is filled in and again after ClearDescriptors. Unlike
// a filled text it has no separator line above the name, and blanks hold the places of the missing
// values.
QString emptyTemplate()
{
    return "<Name>               <Date>\n" + sep + "<Perfumer>\n" + sep
        + "<Family>               <Gender>\n" + sep + "<Odour Description>\n" + headings + "\n\n"
        + sep + "<Tone>\n" + sep + "<Product>\n" + productBlock + "\n" + sep + "<Memo> \n" + sep;
}

// The three profile values add up to 10, so scaling to 100 gives the easily checked 20, 30 and 50.
// No long text is set, which makes the filled text show the standard product block.
PerfumeFormat fixture()
{
    PerfumeFormat format;
    format.setName("Rose Garden");
    format.setFamily("Floral");
    format.setGender(Gender(Gender::Female));
    format.setCompanyPerfumer("Maison Test A. Perfumer");
    format.setDescription("ROSE\nGERANIOL\n");
    format.setShortText("Soft and warm");
    format.setLaunch(QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
    format.setNotes("First note");
    Odosets profile;
    profile[0] = 2;
    profile[2] = 3;
    profile[4] = 5;
    format.setProfile(profile);
    return format;
}

// Expected text for fixture(), with only the parts that the golden rows vary as parameters. The
// defaults match a launch at midnight on 1 January 2019, a list without headings of its own and no
// product details.
QString fixtureText(const QString &date = "2019",
                    const QString &descriptors = headings + "ROSE\nGERANIOL\n",
                    const QString &product = productBlock)
{
    return sep + "<Name>Rose Garden     <Date>" + date + "\n" + sep
        + "<Perfumer>Maison Test A. Perfumer\n" + sep + "<Family>Floral     <Gender>Female\n" + sep
        + "<Odour Description>\n" + descriptors + "\n\n" + sep + "<Tone>Soft and warm\n" + sep
        + "<Product>\n" + product + "\n" + sep + "<Memo> First note\n" + sep;
}

// Every file below `root`, relative to it.
QStringList filesBelow(const QString &root)
{
    // Hidden files are included so that leftovers of a save are noticed too. Empty folders are not
    // reported, and a root that does not exist gives an empty list.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to make comparisons repeatable.
    files.sort();
    return files;
}

} // namespace

// Qt Test uses one object for the whole run and calls init() and cleanup() around every data row.
// The _data functions run before init(), so they must not touch presenter or dir; they build their
// rows from the free helpers instead.
class TestODWizardFormats : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Created anew for each row, so no text, grid content or remembered file name passes from one
    // row to the next.
    std::unique_ptr<ODWizardPresenter> presenter;
    // What the next text and question requests answer; every request is kept.
    QVariant textAnswer;
    // Answer to every request that is not a text request; false rejects it.
    bool yes = false;
    // Caption and proposed value of each request in order of arrival. It grows over several
    // commands within one test, so sizes checked later include the earlier requests.
    QList<QPair<QString, QVariant>> asked;
    QString questionText;

    QString formats() const { return dir->filePath("tree/Formats"); }
    // The cast gives null if the model registered under this name has another class. Callers use
    // the result unchecked and rely on init() having created the model.
    GODGridModel *grid() const
    {
        return qobject_cast<GODGridModel *>(presenter->model("GrdGODClass"));
    }
    QString text() const { return presenter->value("GODMatsText")->toString(); }
    // Assigns to the existing Value rather than replacing it, so the presenter works on the same
    // object.
    void setText(const QString &text) { *presenter->value("GODMatsText") = text; }
    // Calls a presenter slot by name, with the argument types choosing between overloads such as
    // saveFormat with int or QString. The result only tells whether a matching slot was found and
    // called; whether a save succeeded must be read from the Message global or the files.
    bool invoke(const char *slot, QGenericArgument a = QGenericArgument(),
                QGenericArgument b = QGenericArgument())
    {
        return QMetaObject::invokeMethod(presenter.get(), slot, a, b);
    }

private slots:
    void init();
    void cleanup();

    void fillFromFormatGolden_data();
    void fillFromFormatGolden();
    void sectionText_data();
    void sectionText();
    void insertAfterLabel_data();
    void insertAfterLabel();
    void textBackToFormat();
    void launchReadBack_data();
    void launchReadBack();
    void on100_data();
    void on100();
    void clearButtons();
    void selectedFormat();
    void saveProposal_data();
    void saveProposal();
    void saveWritesTheFormat_data();
    void saveWritesTheFormat();
    void existingFileAsksFirst();
    void unsafeNamesWriteNothing_data();
    void unsafeNamesWriteNothing();
    void unwritableFolder();
};

// The globals are set before the presenter exists, so whatever it reads while being built or
// initialised already belongs to this row.
void TestODWizardFormats::init()
{
    dir = std::make_unique<QTemporaryDir>();
    *global("FormatsDirectory") = formats();
    *global("FormatsFile") = dir->filePath("tree/FormatDB.DAT");
    *global("FormulaGrid") = qulonglong(0);
    *global("Format") = QString();
    *global("User") = QStringLiteral("The User");
    presenter = std::make_unique<ODWizardPresenter>();
    // The part before the colon is the name the tests later pass to model(), the part after it the
    // model class. The sorted view of this model is reached as PerfumeDBProxy.
    presenter->createProxyModel(QStringLiteral("PerfumeDB:PerfumeModel"));
    presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    presenter->createModel(QStringLiteral("GODPie"));
    presenter->init();
    // These fields survive from the row before, because the test object is reused, and would
    // otherwise answer or count wrongly.
    textAnswer = QVariant();
    yes = false;
    asked.clear();
    // Connected after init(), so only requests raised by the test itself are counted. Presenter
    // and test share a thread, so the handler runs inside the emitting call and the command has
    // its answer before execute() goes on.
    connect(presenter.get(), &Presenter::request, this, [this](Request *r) {
        // Recorded before the answer is given, so the list holds what the presenter proposed and
        // not what was typed.
        asked << qMakePair(r->caption(), r->value);
        if (r->kind == Request::Question)
            questionText = r->text();
        if (r->kind == Request::Text) {
            // An invalid QVariant stands for a cancelled dialog. An empty string is still a valid
            // QVariant and is accepted, which the row with the empty file name depends on.
            if (textAnswer.isValid())
                r->accept(textAnswer);
            else
                r->reject();
        } else if (yes) {
            r->accept();
        } else {
            r->reject();
        }
    });
}

// The order matters: the presenter goes first so that it starts nothing new, then pool jobs finish
// and posted events are delivered, and only then is the folder they might use deleted.
void TestODWizardFormats::cleanup()
{
    presenter.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    dir.reset();
}

void TestODWizardFormats::fillFromFormatGolden_data()
{
    QTest::addColumn<QDateTime>("launch");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("expected");

    const QDateTime newYear(QDate(2019, 1, 1), QTime(0, 0));
    const QString words = "ROSE\nGERANIOL\n";
    // Only midnight on 1 January is shown as a bare year.
    QTest::newRow("new year's midnight shows the year")
        << newYear << words << QString() << fixtureText();
    // Near misses of that rule: one millisecond, one day, two months and half a day off. Each must
    // show the full date text, even the first, whose millisecond does not appear in that text.
    for (const QDateTime &other :
         { QDateTime(QDate(2019, 1, 1), QTime(0, 0, 0, 1)),
           QDateTime(QDate(2019, 1, 2), QTime(0, 0)), QDateTime(QDate(2019, 3, 1), QTime(0, 0)),
           QDateTime(QDate(2019, 1, 1), QTime(12, 30)) })
        QTest::newRow(qPrintable(other.toString(Qt::ISODateWithMs)))
            << other << words << QString() << fixtureText(other.toString(Qt::TextDate));
    // The list already has the second heading, so only the first and third are put in front of it.
    // The resulting order is therefore 1, 3, 2, with the list itself left unchanged.
    QTest::newRow("a heading in the list is not repeated")
        << newYear << "2. Then Top Notes:\nBERGAMOT\n"
        << QString()
        << fixtureText("2019",
                       "1. List Main Descriptors and Heart Notes first:\n3. Then Base Notes:\n"
                       "2. Then Top Notes:\nBERGAMOT\n");
    QTest::newRow("product details in place of the block")
        << newYear << words << "Function: EDP  Market: Europe"
        << fixtureText("2019", headings + words, "Function: EDP  Market: Europe");
}

void TestODWizardFormats::fillFromFormatGolden()
{
    QFETCH(QDateTime, launch);
    QFETCH(QString, description);
    QFETCH(QString, product);
    QFETCH(QString, expected);
    // Shows that the filled text below starts from the untouched template.
    QCOMPARE(text(), emptyTemplate());
    PerfumeFormat format = fixture();
    format.setLaunch(launch);
    format.setDescription(description);
    format.setLongText(product);
    // The spy has to exist before the fill, as it records only signals sent after its creation.
    QSignalSpy modified(grid(), &GODGridModel::modified);
    presenter->fillFromFormat(format);
    QCOMPARE(text(), expected);
    // The profile 2, 3, 5 is scaled to 100.
    QCOMPARE(grid()->rowData(0), 20.0);
    // 3 of a sum of 10 becomes 30; the grid is scaled although the format holds the raw values.
    QCOMPARE(grid()->rowData(2), 30.0);
    QCOMPARE(grid()->rowData(4), 50.0);
    QCOMPARE(grid()->total(), 100.0);
    QVERIFY(modified.count() > 0);
}

// The rows cover where a section ends: at the given end mark, at a line end, at the next label, or
// after the default length. Found text is trimmed; only a missing label yields the fallback.
void TestODWizardFormats::sectionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("defaultLength");
    QTest::addColumn<bool>("angle");
    QTest::addColumn<QString>("expected");

    const QString t = emptyTemplate();
    // Between the name label and the date label there are only blanks, which trim to an empty
    // string. A label that is present but empty must not be replaced by the fallback.
    QTest::newRow("empty name of the template, not the fallback")
        << t << "<Name>"
        << "<" << t.length() << false << QString();
    QTest::newRow("missing label: the fallback untrimmed")
        << t << "<Nope>"
        << "<" << t.length() << false << "  fallback  ";
    const QString two = "<A> one\ntwo <B>\n" + sep;
    // The next "<" stands on the second line, but without angle mode the line break before it ends
    // the section, leaving " one", trimmed to "one".
    QTest::newRow("line mode stops at the line end") << two << "<A>"
                                                     << "<" << two.length() << false << "one";
    // In angle mode line breaks belong to the section. The label <B> comes before the separator,
    // so it ends the section and "one\ntwo" remains.
    QTest::newRow("angle mode runs to the next label")
        << two << "<A>" << sep << two.length() << true << "one\ntwo";
    const QString later = "first line\n<Per>Maker\n<Fam>x";
    QTest::newRow("below the first line: up to the line end") << later << "<Per>"
                                                              << "\n"
                                                              << later.length() << false << "Maker";
    const QString shared = sep + "<N>Rose Garden  <D>2019\n";
    QTest::newRow("below the first line: up to the next label")
        << shared << "<N>"
        << "<" << shared.length() << false << "Rose Garden";
    const QString open = "x\n<Memo> last words";
    // The default length is the length of the whole text, more than what follows the label, so the
    // section is cut at the end of the text.
    QTest::newRow("no end found: to the end of the text") << open << "<Memo> "
                                                          << "\n"
                                                          << open.length() << false << "last words";
    // With a default length of 4, "last words" is cut to "last".
    QTest::newRow("no end found: the default length") << open << "<Memo> "
                                                      << "\n"
                                                      << 4 << false << "last";
    const QString angleOnly = "<Memo> abc <X";
    QTest::newRow("angle mode without separator: up to the next label")
        << angleOnly << "<Memo> " << sep << angleOnly.length() << true << "abc";
}

void TestODWizardFormats::sectionText()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, end);
    QFETCH(int, defaultLength);
    QFETCH(bool, angle);
    QFETCH(QString, expected);
    QCOMPARE(ODWizardPresenter::sectionText(text, label, end, defaultLength, "  fallback  ", angle),
             expected);
}

// A value goes in only when nothing but blanks lies between the label and a line end, another
// label or the end of the text. It is placed directly after the label, and the blanks stay behind
// it.
void TestODWizardFormats::insertAfterLabel_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    QTest::newRow("a value after the label is kept") << "<Tone> warm\nrest"
                                                     << "fresh"
                                                     << "<Tone> warm\nrest";
    QTest::newRow("blanks and a line end") << "<Tone>   \nrest"
                                           << "fresh"
                                           << "<Tone>fresh   \nrest";
    QTest::newRow("blanks and a carriage return") << "<Tone> \r\nrest"
                                                  << "fresh"
                                                  << "<Tone>fresh \r\nrest";
    QTest::newRow("at the end of the text") << "x <Tone>"
                                            << "fresh"
                                            << "x <Tone>fresh";
    QTest::newRow("blanks to the end of the text") << "x <Tone>  "
                                                   << "fresh"
                                                   << "x <Tone>fresh  ";
    QTest::newRow("before a label") << "<Tone>  <Product>"
                                    << "fresh"
                                    << "<Tone>fresh  <Product>";
    QTest::newRow("empty value") << "<Tone>\n"
                                 << ""
                                 << "<Tone>\n";
    QTest::newRow("missing label") << "<Product>\n"
                                   << "fresh"
                                   << "<Product>\n";
}

void TestODWizardFormats::insertAfterLabel()
{
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(QString, after);
    setText(before);
    presenter->insertAfterLabel("<Tone>", value);
    QCOMPARE(text(), after);
}

// Takes the fixture through the text and back. Some fields do not return as they went in: the name
// gains the given file name in brackets, the description gains the headings, and the product block
// arrives as long text.
void TestODWizardFormats::textBackToFormat()
{
    presenter->fillFromFormat(fixture());
    const PerfumeFormat back = presenter->formatFromText("rose");
    QCOMPARE(back.name(), QString("Rose Garden (rose)"));
    QCOMPARE(back.family(), QString("Floral"));
    QCOMPARE(back.gender(), Gender(Gender::Female));
    QCOMPARE(back.companyPerfumer(), QString("Maison Test A. Perfumer"));
    // The fixture's list ended in a line break; trimming the section has removed it.
    QCOMPARE(back.description(), QString(headings + "ROSE\nGERANIOL"));
    QCOMPARE(back.shortText(), QString("Soft and warm"));
    QCOMPARE(back.longText(), productBlock.trimmed());
    QCOMPARE(back.notes(), QString("First note"));
    QCOMPARE(back.launch(), QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
    // The profile comes back as scaled in the grid, 20 rather than the fixture's 2.
    QCOMPARE(back.profile()[0], 20.0);
    QCOMPARE(back.profile()[4], 50.0);

    // Filled again, the headings the list carries are not added twice.
    presenter->fillFromFormat(back);
    for (const char *heading : { "1. List", "2. Then", "3. Then" })
        QCOMPARE(text().count(heading), 1);

    // Missing labels give the fallbacks; without "<Tone>" the tone is empty.
    setText("nothing of the template");
    const PerfumeFormat bare = presenter->formatFromText("x");
    QCOMPARE(bare.name(), QString("Untitled (x)"));
    QCOMPARE(bare.family(), QString("Untitled family"));
    QCOMPARE(bare.companyPerfumer(), QString("The User"));
    // The headings and the product block are fallbacks here, so they keep their trailing line
    // break and blanks, unlike the trimmed sections above.
    QCOMPARE(bare.description(), headings);
    QCOMPARE(bare.longText(), productBlock);
    QCOMPARE(bare.shortText(), QString());
    QCOMPARE(bare.notes(), QString());
    // Without a date in the text the launch becomes 1 January of the current year.
    QCOMPARE(bare.launch().date(), QDate(QDate::currentDate().year(), 1, 1));
}

void TestODWizardFormats::launchReadBack_data()
{
    QTest::addColumn<QDateTime>("launch");
    QTest::newRow("year alone") << QDateTime(QDate(2007, 1, 1), QTime(0, 0));
    QTest::newRow("date-time text") << QDateTime(QDate(2011, 6, 15), QTime(14, 5));
}

void TestODWizardFormats::launchReadBack()
{
    // The launch shown in the text is the launch saved, not year 0.
    QFETCH(QDateTime, launch);
    PerfumeFormat format = fixture();
    format.setLaunch(launch);
    presenter->fillFromFormat(format);
    // Only the day survives the round trip: 15 June 2011 at 14:05 returns as midnight of that day.
    QCOMPARE(presenter->formatFromText("x").launch(), QDateTime(launch.date(), QTime(0, 0)));
}

void TestODWizardFormats::on100_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("scaled");
    QTest::newRow("2 3 5") << QList<double> { 2, 3, 5 } << QList<double> { 20, 30, 50 };
    // A sum of zero leaves nothing to scale by; the values must stay zero.
    QTest::newRow("all zero") << QList<double> { 0, 0, 0 } << QList<double> { 0, 0, 0 };
}

void TestODWizardFormats::on100()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, scaled);
    // Rows 0, 10 and 25, so the first and last letters are covered along with one between them.
    const int letters[] = { 0, 'K' - 'A', 'Z' - 'A' };
    Odosets profile;
    for (int i = 0; i < 3; ++i)
        profile[letters[i]] = values.at(i);
    grid()->setOdosets(profile);
    // Created after setOdosets() so that only changes made by the command are counted.
    QSignalSpy modified(grid(), &GODGridModel::modified);
    presenter->command("100")->execute();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(grid()->rowData(letters[i]), scaled.at(i));
    // A first value of zero occurs only in the all-zero row. That row must send no modified
    // signal, while the other must send at least one.
    QCOMPARE(modified.isEmpty(), values.at(0) == 0);
}

void TestODWizardFormats::clearButtons()
{
    presenter->fillFromFormat(fixture());
    presenter->command("ClearOdosets")->execute();
    QVERIFY(grid()->odosets().isNull());
    // Clearing the grid must leave the text alone; the text returns to the template only with the
    // second command.
    QCOMPARE(text(), fixtureText());
    presenter->command("ClearDescriptors")->execute();
    QCOMPARE(text(), emptyTemplate());
}

void TestODWizardFormats::selectedFormat()
{
    auto *model = qobject_cast<PerfumeModel *>(presenter->model("PerfumeDB"));
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(presenter->model("PerfumeDBProxy"));
    PerfumeFormat other;
    other.setName("Amber Night");
    other.setFamily("Amber");
    model->setFormats({ fixture(), other });
    // The fixture is row 0 of the source model but row 1 of the proxy, because Amber sorts before
    // it. Selecting proxy row 1 thus shows that the index is mapped back: the same row number in
    // the source would be Amber Night.
    QCOMPARE(proxy->index(1, 1).data().toString(), QString("Rose Garden"));

    // Anything but a model index of the list changes nothing.
    *presenter->value("SelectedFormat") = QStringLiteral("Rose");
    *presenter->value("SelectedFormat") = QModelIndex();
    QCOMPARE(text(), emptyTemplate());

    *presenter->value("SelectedFormat") = proxy->index(1, 1);
    // Format puts the family first and Status the name. The save command takes its proposal from
    // Format when the text has no name.
    QCOMPARE(global("Format")->toString(), QString("Floral : Rose Garden"));
    QCOMPARE(global("Status")->toString(), QString("Rose Garden : Floral"));
    QCOMPARE(text(), fixtureText());
    QCOMPARE(grid()->rowData(2), 30.0);
    // Selecting a format must not switch the page.
    QCOMPARE(presenter->value("PageIndex")->toString(), QString());
}

// The proposal is the trimmed part of the caption before its colon, so " Floral : Rose" gives
// "Floral". A colon at the very start leaves nothing before it, and the whole caption is used. A
// name in the text takes precedence over either.
void TestODWizardFormats::saveProposal_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("caption up to its colon") << " Floral : Rose" << false << "Floral";
    QTest::newRow("caption without colon")
        << " Amber Night (amber.brv) " << false << "Amber Night (amber.brv)";
    QTest::newRow("caption starting with a colon") << ": x" << false << ": x";
    QTest::newRow("the name in the text wins") << "Floral : Rose" << true << "Rose Garden";
}

void TestODWizardFormats::saveProposal()
{
    QFETCH(QString, format);
    QFETCH(bool, named);
    QFETCH(QString, proposal);
    if (named)
        presenter->fillFromFormat(fixture());
    *global("Format") = format;
    // textAnswer is still invalid, so the name request is rejected. Exactly one request and no
    // file anywhere in the temporary folder are the expected result.
    presenter->command("SaveFormat")->execute();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).first, QString("Save Wizard Format"));
    QCOMPARE(asked.at(0).second.toString(), proposal);
    QVERIFY(filesBelow(dir->path()).isEmpty());
}

// The suffix is added unless the typed name already ends in it, in upper or lower case; the typed
// spelling is kept. A .kvc in the middle of the name does not count as a suffix.
void TestODWizardFormats::saveWritesTheFormat_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::newRow("rose") << "rose"
                          << "rose.kvc";
    QTest::newRow("rose.KVC") << "rose.KVC"
                              << "rose.KVC";
    QTest::newRow(".kvc inside the name") << "my.kvc.old"
                                          << "my.kvc.old.kvc";
}

void TestODWizardFormats::saveWritesTheFormat()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    presenter->fillFromFormat(fixture());
    // Changes the grid after the fill, so the saved profile matches only if it is taken from the
    // grid at the time of saving and not from the filled format.
    grid()->setData('R' - 'A', 100.0);
    textAnswer = typed;
    presenter->command("SaveFormat")->execute();
    QCOMPARE(global("Message")->toString(), QString("Format saved"));
    // Lists the whole folder, so a leftover file beside the saved one would fail the test.
    QCOMPARE(filesBelow(formats()), QStringList { file });
    const PerfumeFormat saved(formats() + "/" + file, 1);
    // The name carries the text as typed, without the suffix that was added for the file.
    QCOMPARE(saved.name(), QString("Rose Garden (%1)").arg(typed));
    QCOMPARE(saved.family(), QString("Floral"));
    QCOMPARE(saved.shortText(), QString("Soft and warm"));
    QCOMPARE(saved.launchDate().year(), 2019);
    for (int i = 0; i < Odosets::count(); ++i)
        QCOMPARE(saved.profile()[i], grid()->rowData(i));
    QCOMPARE(asked.size(), 1); // no overwrite question for a new file
}

void TestODWizardFormats::existingFileAsksFirst()
{
    QVERIFY(QDir().mkpath(formats()));
    const QString path = formats() + "/rose.kvc";
    PerfumeFormat earlier;
    earlier.setName("Earlier");
    QVERIFY(PerfumeFormat::save(path, earlier));
    // Compared byte by byte after the refused overwrite, which also catches a rewrite with equal
    // content fields.
    const QByteArray before = fileBytes(path);

    presenter->fillFromFormat(fixture());
    textAnswer = "rose";
    yes = false;
    presenter->command("SaveFormat")->execute();
    // The name request comes first, then the overwrite question, which is rejected here.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).first, QString("File already exists"));
    QCOMPARE(questionText,
             QString("A format with this name already exists.\nDo you want to "
                     "overwrite it?\nIf so, click Yes"));
    QCOMPARE(fileBytes(path), before);

    yes = true;
    presenter->command("SaveFormat")->execute();
    // Two more requests on top of the two from the refused attempt.
    QCOMPARE(asked.size(), 4);
    QCOMPARE(global("Message")->toString(), QString("Format saved"));
    QCOMPARE(PerfumeFormat(path, 1).name(), QString("Rose Garden (rose)"));
    QCOMPARE(filesBelow(formats()), QStringList { "rose.kvc" });

    // The kept name of the question saves under the same file.
    presenter->fillFromFormat(earlier);
    // The int slot takes the answer to the overwrite question: 0 writes nothing, 1 saves the
    // current text. The remembered name includes the suffix, so the format is now called "Earlier
    // (rose.kvc)" instead of ending in "(rose)".
    QVERIFY(invoke("saveFormat", Q_ARG(int, 0)));
    QCOMPARE(PerfumeFormat(path, 1).name(), QString("Rose Garden (rose)"));
    QVERIFY(invoke("saveFormat", Q_ARG(int, 1)));
    QCOMPARE(PerfumeFormat(path, 1).name(), QString("Earlier (rose.kvc)"));
}

// Names with a slash or a backslash are refused on any platform. An empty name has its own
// message, as there is nothing to save under.
void TestODWizardFormats::unsafeNamesWriteNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("parent folder") << "../x"
                                   << "Error saving format";
    QTest::newRow("sub-folder") << "a/b"
                                << "Error saving format";
    QTest::newRow("backslash") << "a\\b"
                               << "Error saving format";
    QTest::newRow("empty") << ""
                           << "No name to save file as. Try again.";
}

void TestODWizardFormats::unsafeNamesWriteNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Creates the folder that "a/b" points into. Otherwise that save could fail merely because the
    // folder is missing, and the row would not show that the name itself is refused.
    QVERIFY(QDir().mkpath(formats() + "/a"));
    presenter->fillFromFormat(fixture());
    // Covers the whole temporary folder, not just the formats folder, because "../x" would land
    // one level above it.
    const QStringList before = filesBelow(dir->path());
    LogCapture log;
    textAnswer = typed;
    presenter->command("SaveFormat")->execute();
    QCOMPARE(global("Message")->toString(), message);
    QCOMPARE(filesBelow(dir->path()), before);
    // Checked before the direct call below, so the single log entry comes from the command alone.
    if (!typed.isEmpty())
        QCOMPARE(log.containing("saveFormat: refused file name").size(), 1);
    // The unchecked save refuses the same names.
    QVERIFY(invoke("saveFormat", Q_ARG(QString, typed)));
    QCOMPARE(global("Message")->toString(), QString("Error saving format"));
    QCOMPARE(filesBelow(dir->path()), before);
}

// Puts a plain file where the formats folder belongs, so a save cannot create or enter the folder.
// This fails whatever rights the user running the test has, which a read-only folder would not
// ensure.
void TestODWizardFormats::unwritableFolder()
{
    QVERIFY(QDir(formats()).removeRecursively());
    QFile plain(formats());
    // Opening for writing creates the file but no folders, so the parent folder must exist by now.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a folder");
    plain.close();
    presenter->fillFromFormat(fixture());
    textAnswer = "rose";
    presenter->command("SaveFormat")->execute();
    QCOMPARE(global("Message")->toString(), QString("Error saving format"));
    // The failed save must not replace or alter the file standing in its way.
    QCOMPARE(fileBytes(formats()), QByteArray("not a folder"));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header; it has to come after the class.
BRELVIK_TEST_CORE_MAIN(TestODWizardFormats)
#include "tst_odwizardformats.moc"
