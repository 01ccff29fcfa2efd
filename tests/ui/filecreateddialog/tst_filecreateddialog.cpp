// The dialog that reports a written file: what it shows, which buttons it
// offers, and which file or folder the open buttons hand to the desktop.

#include "FileCreatedDialog.h"
#include "RequiredChild.h"
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes a file of one byte, or empties and rewrites one that exists; the destructor of QFile
// closes it. The folder must be there already, since QFile creates none: the result is then false,
// as it is when the byte cannot be written.
bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestFileCreatedDialog : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void withoutArguments();
    void missingPathDisablesOpening();
    void doubleSlashesShownSingle();
    void openButtonsOpenThePathAsGiven_data();
    void openButtonsOpenThePathAsGiven();
    void closeDoesNotAccept();

private:
    // One folder serves the whole run and is removed with the test object. Cases share it, so
    // their file names must not clash: missingPathDisablesOpening() relies on no other case
    // writing never-written.csv.
    QTemporaryDir m_dir;
};

void TestFileCreatedDialog::form()
{
    FileCreatedDialog dialog("Summary written:", QString());
    QCOMPARE(dialog.objectName(), QString("FileCreatedDialog"));
    QCOMPARE(dialog.size(), QSize(545, 142));
    QCOMPARE(dialog.windowTitle(), QString("Dialog"));
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblMessage")->text(), QString("Summary written:"));
    QCOMPARE(requiredChild<QPushButton>(&dialog, "btnOpenFile")->text(), QString("&Open file..."));
    QCOMPARE(requiredChild<QPushButton>(&dialog, "btnOpenFolder")->text(),
             QString("Open &containing folder..."));
    QCOMPARE(requiredChild<QPushButton>(&dialog, "btnClose")->text(), QString("&Close"));
}

void TestFileCreatedDialog::withoutArguments()
{
    // The defaults are a standard message and an empty path, and with an empty path there is
    // nothing to open.
    FileCreatedDialog dialog;
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblMessage")->text(), QString("Created file:"));
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblFilePath")->text(), QString());
    QVERIFY(!requiredChild<QPushButton>(&dialog, "btnOpenFile")->isEnabled());
    QVERIFY(!requiredChild<QPushButton>(&dialog, "btnOpenFolder")->isEnabled());

    // A later path turns the buttons on.
    const QString path = m_dir.filePath("later.txt");
    // The file has to exist before setFilePath() is called, because a path without a file leaves
    // both buttons off, as missingPathDisablesOpening() shows.
    QVERIFY(makeFile(path));
    dialog.setMessage("Written:");
    dialog.setFilePath(path);
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblMessage")->text(), QString("Written:"));
    QVERIFY(requiredChild<QPushButton>(&dialog, "btnOpenFile")->isEnabled());
    QVERIFY(requiredChild<QPushButton>(&dialog, "btnOpenFolder")->isEnabled());
}

void TestFileCreatedDialog::missingPathDisablesOpening()
{
    // filePath() just joins folder and name; it creates nothing on disk.
    const QString path = m_dir.filePath("never-written.csv");
    FileCreatedDialog dialog("Created file:", path);
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblFilePath")->text(), path);
    QVERIFY(!requiredChild<QPushButton>(&dialog, "btnOpenFile")->isEnabled());
    QVERIFY(!requiredChild<QPushButton>(&dialog, "btnOpenFolder")->isEnabled());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // With both open buttons off, Close must still end the dialog.
    QTest::mouseClick(requiredChild<QPushButton>(&dialog, "btnClose"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestFileCreatedDialog::doubleSlashesShownSingle()
{
    // The folder comes first, as makeFile() cannot create it.
    QVERIFY(QDir(m_dir.path()).mkpath("a"));
    QVERIFY(makeFile(m_dir.filePath("a/b.txt")));

    // "//" collapsed for reading; the existence test takes the path as given.
    FileCreatedDialog shown("Created file:", m_dir.path() + "/a//b.txt");
    // The given path ends in "a//b.txt" and the label in "a/b.txt". The button is on because the
    // file system takes the doubled slash for a single one and finds the file.
    QCOMPARE(requiredChild<QLabel>(&shown, "lblFilePath")->text(), m_dir.path() + "/a/b.txt");
    QVERIFY(requiredChild<QPushButton>(&shown, "btnOpenFile")->isEnabled());


    // One pass from the left: three slashes read as two.
    FileCreatedDialog tripled("Created file:", m_dir.path() + "/a///b.txt");
    QCOMPARE(requiredChild<QLabel>(&tripled, "lblFilePath")->text(), m_dir.path() + "/a//b.txt");
}

void TestFileCreatedDialog::openButtonsOpenThePathAsGiven_data()
{
    // "button" holds the object name of the button to click, which also decides whether the file
    // or its folder is the expected address.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("button");

    QTest::newRow("plain, file") << "plain" << "summary.csv" << "btnOpenFile";
    // In an address "#" starts the fragment. A path pasted in as address text would lose
    // everything from there on: "summary#1.csv" would become "summary".
    QTest::newRow("hash, file") << "stock #2" << "summary#1.csv" << "btnOpenFile";
    QTest::newRow("hash, folder") << "stock #2" << "summary#1.csv" << "btnOpenFolder";
    QTest::newRow("blank, file") << "my stock" << "summary 1.csv" << "btnOpenFile";
    QTest::newRow("blank, folder") << "my stock" << "summary 1.csv" << "btnOpenFolder";
    // "?" would start a query and "%20" would be read as a blank, so "a%20b?.csv" would end up as
    // "a b". Both have to come back literally.
    QTest::newRow("question and percent, file") << "q?50%" << "a%20b?.csv" << "btnOpenFile";
    QTest::newRow("question and percent, folder") << "q?50%" << "a%20b?.csv" << "btnOpenFolder";
    // The address keeps the path as it was given, not the shown text.
    QTest::newRow("double slash, file") << "twice" << "/b.csv" << "btnOpenFile";
}

void TestFileCreatedDialog::openButtonsOpenThePathAsGiven()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, button);

    const QString folderPath = m_dir.filePath(folder);
    QVERIFY(QDir().mkpath(folderPath));
    // For the double-slash row this gives "twice//b.csv": one slash from here, one from the file
    // column. The same string goes to the dialog and into the expected result.
    const QString path = folderPath + "/" + file;
    QVERIFY(makeFile(path));

    // Set up before the click, whose address is then read from its list.
    UrlRecorder desktop;
    FileCreatedDialog dialog("Created file:", path);
    QCOMPARE(requiredChild<QLabel>(&dialog, "lblFilePath")->text(), QString(path).replace("//", "/"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The spy must be connected before the click, or it would miss the signal it has to count.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(requiredChild<QPushButton>(&dialog, button.toLatin1().constData()), Qt::LeftButton);

    // A failed comparison leaves the slot, so first() below is not reached with an empty list.
    QCOMPARE(desktop.opened.size(), 1);
    const QUrl url = desktop.opened.first();
    QVERIFY(url.isLocalFile());
    // toLocalFile() gives the path back undecoded and uncut, with a doubled slash still doubled.
    // The folder button hands over the folder without a slash at its end.
    QCOMPARE(url.toLocalFile(), button == "btnOpenFile" ? path : folderPath);
    QCOMPARE(finished.count(), 1);
    // Opening also ends the dialog, once and as accepted; closeDoesNotAccept() is the counterpart.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestFileCreatedDialog::closeDoesNotAccept()
{
    const QString path = m_dir.filePath("kept.csv");
    QVERIFY(makeFile(path));
    UrlRecorder desktop;
    FileCreatedDialog dialog("Created file:", path);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // exec() does not return until the dialog ends, so the click is queued beforehand and comes
    // when the dialog's own event loop runs. Naming the dialog as context drops the click if the
    // dialog has gone by then.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(requiredChild<QPushButton>(&dialog, "btnClose"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(finished.count(), 1);
    // Close must not hand anything to the desktop, although the file exists and could be opened.
    QVERIFY(desktop.opened.isEmpty());
}

BRELVIK_TEST_MAIN(TestFileCreatedDialog)
#include "tst_filecreateddialog.moc"
