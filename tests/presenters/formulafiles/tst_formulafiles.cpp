/*
 * Runs formula export, import and file drops through a started presenter and checks what reaches
 * the disk, the grid and the global texts. One presenter and two fixture files, written once at
 * the start, serve all the tests, while the grid, the undo stack, the recorded questions and the
 * globals are reset before each one. A test puts its answers into the scripted requests before it
 * triggers a command or presenter slot, because the questions are answered in that order while the
 * call runs. Afterwards it compares the recorded captions, defaults and limits, and then the
 * outcome.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include "KVFileFormulasService.h"
#include "UndoStack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The callers use the result unchecked, so the name has to be a registered command. The digit at
// its end selects the formula column: ExportFormulaCSV3 exports what putFormula placed in column
// 3.
Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

RawMaterial material(qint64 id, const char *name, double price)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QString::fromLatin1(name);
    m.ArtPrice = price;
    return m;
}

// Null when the registered service is of another type; initTestCase checks this once, before the
// other functions use the pointer.
KVFileFormulasService *formulaStore()
{
    return dynamic_cast<KVFileFormulasService *>(formulasService());
}

// True only if all bytes were taken. Without the Text flag line endings stay as given, and the
// file is closed when the function returns, so the caller can have it read at once.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Exporting a formula column to a CSV or mobile formula file, importing such
// a file into a free column, and files dropped on the main window. The
// fixtures are written into a temporary folder; the test answers the
// presenter's questions.
class TestFormulaFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void exportAddsTheMissingSuffix_data();
    void exportAddsTheMissingSuffix();
    void exportSuggestsAFileName_data();
    void exportSuggestsAFileName();
    void exportThatCannotBeWritten_data();
    void exportThatCannotBeWritten();
    void importIntoAChosenColumn();
    void importIntoAnOccupiedColumn();
    void importWithEveryColumnFull();
    void importOfAnUnreadableFile();
    void droppedFormulaFilesInOrder();
    void droppedMaterialsCsvAsksToUpdate();
    void droppedFileOfAnotherKind();

private:
    BrelvikPresenter *presenter() const { return m_app.presenter(); }
    FormulaGridModel *grid() const { return m_app.grid(); }
    ScriptedRequests &asked() const { return *m_app.requests; }
    // Column c holds a formula of that name and code with quantities of the
    // stored materials 1 and 2.
    QString path(const QString &name) const { return m_files.filePath(name); }

    StartedPresenter m_app;
    QTemporaryDir m_files;
    // A mobile formula file of LAVENDER, a formula CSV export of MINT.
    QString m_kvo;
    QString m_csv;
};

// The materials are stored first because the formulas hold quantities of them. A failed check here
// stops the whole run, so the tests can rely on both fixture files.
void TestFormulaFiles::initTestCase()
{
    m_app.start();
    m_app.store({ material(1, "ROSE ABSOLUTE", 2.0), material(2, "GERANIUM OIL", 0.5) });
    QVERIFY(m_files.isValid());
    QVERIFY(formulaStore());

    // The two amounts make a total of 10 + 20 = 30, which the import test looks for; MINT below
    // gives 3 + 4 = 7.
    m_app.putFormula(1, "LAVENDER", "LAV00001", 10, 20);
    // The suffix is in capitals on purpose: each test that imports this file also shows that the
    // suffix is matched without regard to case.
    m_kvo = path("lavender.KVO");
    QVERIFY(formulaStore()->writeKvoFile(grid()->formula(1), m_kvo));
    m_app.putFormula(2, "MINT", "MIN00001", 3, 4);
    m_csv = path("mint.csv");
    QVERIFY(formulaStore()->exportCsvFile(grid()->formula(2), m_csv));
}

// Runs before each test function and before each data row, so no row sees the columns or messages
// of the one before.
void TestFormulaFiles::init()
{
    grid()->clearAll();
    // Emptied after the grid, so that the counts in the tests start at zero whatever clearing the
    // grid has recorded.
    grid()->undoStack()->clear();
    asked().reset();
    // Several tests expect an empty ErrorCaption as the sign of success, so a text left by an
    // earlier test would make them fail.
    for (const char *name : { "ErrorCaption", "Error", "InfoCaption", "Info", "LastImportDirectory" })
        global(name) = QString();
}

// A suffix is added only where the typed name has none: "plain" becomes "plain.csv", while
// "named.txt" stays as typed even for a CSV export. The typed names differ from row to row because
// the rows share one folder.
void TestFormulaFiles::exportAddsTheMissingSuffix_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    const QString csvCaption = "Save Formula THYME (THY00001) to CSV File";
    const QString kvoCaption = "Save Formula THYME (THY00001) to mobile File";
    QTest::newRow("csv without suffix") << "ExportFormulaCSV3" << "plain" << "plain.csv" << csvCaption
                                        << "CSV Files (*.csv)";
    QTest::newRow("csv with a suffix") << "ExportFormulaCSV3" << "named.txt" << "named.txt" << csvCaption
                                       << "CSV Files (*.csv)";
    QTest::newRow("kvo without suffix") << "ExportFormulaKVO3" << "mobile" << "mobile.kvo" << kvoCaption
                                        << "KV Mobile Files (*.kvo)";
    QTest::newRow("kvo with a suffix") << "ExportFormulaKVO3" << "mobile.dat" << "mobile.dat" << kvoCaption
                                       << "KV Mobile Files (*.kvo)";
}

void TestFormulaFiles::exportAddsTheMissingSuffix()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    m_app.putFormula(3, "THYME", "THY00001", 1, 2);
    QDir folder(path("export"));
    QVERIFY(folder.mkpath("."));

    asked().answers = { folder.filePath(typed) };
    globalCommand(command)->execute();
    QCOMPARE(asked().captions, QStringList { caption });
    QCOMPARE(asked().defaults.value(0).toString(), QString("./THYME"));
    // For a file question the requests record the name filter in the place where a number question
    // has its minimum.
    QCOMPARE(asked().minimums.value(0).toString(), filter);
    QVERIFY2(QFileInfo(folder.filePath(written)).isFile(), qPrintable(written));
    // Where a suffix was added, nothing may be left under the bare name as typed.
    if (written != typed)
        QVERIFY(!QFileInfo::exists(folder.filePath(typed)));
    QCOMPARE(globalText("LastImportDirectory"), folder.absolutePath());
    QCOMPARE(globalText("ErrorCaption"), QString());

    // What was written reads back as the column's formula.
    const Formula back = formulaStore()->readKvoFile(folder.filePath(written));
    QCOMPARE(QString(back.Name), QString("THYME"));
    QCOMPARE(back.totalAmount(), 3.0);
}

// The proposed name must stay a single file name inside the folder. Each slash or backslash turns
// into a hyphen, so "../../x" becomes "..-..-x". A name of dots alone has no separator to replace
// and would still mean a folder, so the formula's code takes its place.
void TestFormulaFiles::exportSuggestsAFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("plain") << "THYME" << "./THYME";
    QTest::newRow("slash") << "Rose/Oud" << "./Rose-Oud";
    QTest::newRow("backslash") << "Rose\\Oud" << "./Rose-Oud";
    QTest::newRow("climbing") << "../../x" << "./..-..-x";
    QTest::newRow("dots") << ".." << "./THY00001";
}

void TestFormulaFiles::exportSuggestsAFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, suggested);
    m_app.putFormula(3, name, "THY00001", 1, 2);
    QTemporaryDir out;
    asked().answers = { out.filePath("exported") };
    globalCommand("ExportFormulaKVO3")->execute();
    QCOMPARE(asked().defaults.value(0).toString(), suggested);
}

void TestFormulaFiles::exportThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("csv") << "ExportFormulaCSV1" << ".csv";
    QTest::newRow("kvo") << "ExportFormulaKVO1" << ".kvo";
}

// The target folder does not exist, so the write has to fail. The error names the full path with
// the suffix already added, and the folder is remembered even though the export failed.
void TestFormulaFiles::exportThatCannotBeWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, suffix);
    m_app.putFormula(1, "SAGE", "SAG00001", 1, 2);
    const QString missing = path("no such folder");
    asked().answers = { missing + "/sage" };
    globalCommand(command)->execute();
    QCOMPARE(globalText("ErrorCaption"), QString("Couldn't export formula"));
    QCOMPARE(globalText("Error"), missing + "/sage" + suffix);
    QCOMPARE(globalText("LastImportDirectory"), missing);
    // The export must not create the missing folder by itself.
    QVERIFY(!QFileInfo::exists(missing));
}

void TestFormulaFiles::importIntoAChosenColumn()
{
    // Set to a known folder to show that the file question starts there; the import then replaces
    // it with the folder of the chosen file.
    global("LastImportDirectory") = QDir::homePath();
    // The first answer is the file, the second the column. Column 4 differs from the proposed 2,
    // so the test can tell the answer from the default.
    asked().answers = { m_kvo, 4 };
    presenter()->onImportFormulaKVO();
    QCOMPARE(asked().captions,
             (QStringList { "Open a Formula from a standalone File", "Open formula: LAVENDER" }));
    QCOMPARE(asked().defaults.value(0).toString(), QDir::homePath());
    QCOMPARE(asked().minimums.value(0).toString(),
             QString("Standalone Formulas (*.kvo *.csv) ;;KV Mobile Files (*.kvo);;Comma Separated Values "
                     "Files (*.csv)"));
    // The first free column is proposed, out of 1 to 10.
    QCOMPARE(asked().defaults.value(1).toInt(), 2);
    QCOMPARE(asked().minimums.value(1).toInt(), 1);
    QCOMPARE(asked().maximums.value(1).toInt(), 10);
    QVERIFY(asked().texts.value(1).contains("Enter '1' to '10'"));
    QCOMPARE(grid()->formulaName(4), QString("LAVENDER"));
    QCOMPARE(grid()->total(4), 30.0);
    // The whole import is one undo step, so a single undo is enough to free the column.
    QCOMPARE(grid()->undoStack()->count(), 1);
    QCOMPARE(globalText("LastImportDirectory"), m_files.path());

    // Undone, the column is free again.
    grid()->undoStack()->undo();
    QVERIFY(grid()->isColumnFree(4));
}

// The caption shows that the file is read before the column is asked for. The chosen column is
// checked after the answer, and a refusal leaves both its formula and the undo stack as they were.
void TestFormulaFiles::importIntoAnOccupiedColumn()
{
    m_app.putFormula(2, "TAKEN", "TAK00001", 1, 1);
    asked().answers = { 2 };
    presenter()->onDroppedFile(m_csv);
    QCOMPARE(asked().captions, QStringList { "Open formula: MINT" });
    QCOMPARE(globalText("ErrorCaption"), QString("Warning"));
    QCOMPARE(globalText("Error"), QString("Formula Column '2' is not empty\nPlease clear first"));
    QCOMPARE(grid()->formulaName(2), QString("TAKEN"));
    QCOMPARE(grid()->undoStack()->count(), 0);
}

// With no free column there is nothing to choose, so the column question is left out and only the
// warning appears. The codes are padded to eight characters, from F0000001 to F0000010.
void TestFormulaFiles::importWithEveryColumnFull()
{
    for (int c = 1; c <= 10; ++c)
        m_app.putFormula(c, QString("F%1").arg(c), QString("F%1").arg(c, 7, 10, QLatin1Char('0')), 1, 1);
    presenter()->onDroppedFile(m_kvo);
    QVERIFY(asked().captions.isEmpty());
    QCOMPARE(globalText("ErrorCaption"), QString("Warning!"));
    QCOMPARE(globalText("Error"), QString("All formula columns is not empty\nPlease clear first"));
    QCOMPARE(grid()->undoStack()->count(), 0);
}

void TestFormulaFiles::importOfAnUnreadableFile()
{
    const QString broken = path("broken.kvo");
    QVERIFY(writeText(broken, "neither an archive\nnor a formula export\n"));
    // The text of the exception is taken from a direct read first, so the presenter's message can
    // be compared with it without repeating its wording here. If nothing is thrown the text stays
    // empty and the check below fails.
    std::string message;
    try {
        formulaStore()->readKvoFile(broken);
    } catch (const std::exception &error) {
        message = error.what();
    }
    QVERIFY(!message.empty());

    asked().answers = { broken };
    presenter()->onImportFormulaKVO();
    // Only the file question is asked: reading fails before a column would be needed.
    QCOMPARE(asked().captions, QStringList { "Open a Formula from a standalone File" });
    QCOMPARE(globalText("ErrorCaption"), QString("Couldn't import a formula"));
    QCOMPARE(globalText("Error"), QString::fromStdString(message));
    QVERIFY(globalText("Error").contains(broken));
    QCOMPARE(grid()->undoStack()->count(), 0);
}

void TestFormulaFiles::droppedFormulaFilesInOrder()
{
    // A "file:" URL in capitals with an upper-case suffix, a missing file, a
    // plain path and an empty trailing part.
    const QString url = QUrl::fromLocalFile(m_kvo).toString().replace("file:", "FILE:");
    // The text splits at the line breaks into four parts: the URL, the missing file, the path with
    // blanks around it, and an empty rest. Two of them lead to a question, so two answers are
    // enough.
    const QString dropped = url + "\r\n" + path("gone.kvo") + "\r\n " + m_csv + " \r\n";
    asked().answers = { 3, 5 };
    presenter()->onDroppedFile(dropped);
    QCOMPARE(asked().captions, (QStringList { "Open formula: LAVENDER", "Open formula: MINT" }));
    QCOMPARE(grid()->formulaName(3), QString("LAVENDER"));
    QCOMPARE(grid()->formulaName(5), QString("MINT"));
    QCOMPARE(grid()->total(5), 7.0);
    // The missing file and the empty part are passed over without an error.
    QCOMPARE(globalText("ErrorCaption"), QString());
    // After LAVENDER took column 3, column 2 is still the first free one.
    QCOMPARE(asked().defaults.value(1).toInt(), 2);
}

void TestFormulaFiles::droppedMaterialsCsvAsksToUpdate()
{
    const QString materials = path("Materials.CSV");
    QVERIFY(writeText(materials, "\"id\",\"Reference\",\"Synonym\",\"Class2\",\"Class_0\",\"Perfume_0\","
                                 "\"Flavour_0\"\n1,R1,,Rf,0,0,0\n"));
    // Declining must leave no message at all, neither an error nor an info text.
    asked().answers = { false };
    presenter()->onDroppedFile(materials);
    QCOMPARE(asked().captions, QStringList { "Update materials" });
    QCOMPARE(asked().texts.value(0), QString("Import / update raw materials from\nMaterials.CSV?"));
    QCOMPARE(globalText("ErrorCaption"), QString());
    QCOMPARE(globalText("InfoCaption"), QString());

    // Accepted, the materials panel merges it and reports either way.
    asked().answers = { true };
    presenter()->onDroppedFile(materials);
    QVERIFY(globalText("InfoCaption") == "Materials updated" || globalText("ErrorCaption") == "Update failed");
    QCOMPARE(grid()->undoStack()->count(), 0);
}

// The message gives the file name without its folder. An unsupported file does not end the drop,
// so the formula after it still gets its column question; no answer is prepared, and only the
// question is checked.
void TestFormulaFiles::droppedFileOfAnotherKind()
{
    const QString notes = path("x.txt");
    QVERIFY(writeText(notes, "a note\n"));
    presenter()->onDroppedFile(notes + "\r\n" + m_kvo);
    QCOMPARE(globalText("ErrorCaption"), QString("Unsupported file"));
    QCOMPARE(globalText("Error"), QString("Dropped file x.txt has an unsupported extension."));
    // The next file is handled all the same.
    QCOMPARE(asked().captions, QStringList { "Open formula: LAVENDER" });
}

// The class is declared in this source file, so its moc output has to be included here, after the
// class.
BRELVIK_TEST_MAIN(TestFormulaFiles)
#include "tst_formulafiles.moc"
