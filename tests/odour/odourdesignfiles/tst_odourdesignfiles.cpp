/*
 * Drives the real odour design page through its dialogs: loads a .kvc and a .brv format, tries a
 * broken file, and saves with and without overwriting. initTestCase writes the sample files into a
 * temporary directory and builds one page that the tests share, so a test starts from the state
 * the one before left behind. The helpers arrange the answer to a modal dialog first and then
 * click the button that leads to it. Results are read from the global values, the presenter, the
 * grid model and the widgets, with retrying checks where a result may arrive later.
 */
#include "AutoConnector.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "ModalAnswer.h"
#include "OdourDesign.h"
#include "ODWizardPresenter.h"
#include "PerfumeFormat.h"
#include "RecordUtils.h"
#include "RequiredChild.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// An odour description file as the older program wrote it: the title
// (name/family), two descriptor words and a profile.
QByteArray brvFile()
{
    // Bytes not written below stay zero. The profile holds one little-endian qint64 per letter
    // from offset 369, so V, letter 21, lands at 369 + 8 * 21 = 537 and Q, letter 16, at 497. The
    // weights 3 and 1 add up to 4, which openBrv expects to see as 75 and 25 percent.
    QByteArray bytes(PerfumeFormat::BrvSize, '\0');
    writeFixedText("Amber Night/Amber", bytes.data(), 30);
    writeFixedText("amber", bytes.data() + 61, 15);
    writeFixedText("vanilla", bytes.data() + 76, 15);
    writeLittleEndian<qint64>(3, bytes.data() + 369 + 8 * ('V' - 'A'));
    writeLittleEndian<qint64>(1, bytes.data() + 369 + 8 * ('Q' - 'A'));
    return bytes;
}

} // namespace

class TestOdourDesignFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<QWidget> page;

    QString formats() const { return dir.filePath("Formats"); }
    template<class T> T *child(const char *name) const { return requiredChild<T>(page.get(), name); }
    ODWizardPresenter *presenter() const
    {
        return qobject_cast<ODWizardPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("ODWizardPresenter"));
    }
    GODGridModel *grid() const
    {
        return qobject_cast<GODGridModel *>(presenter()->model("GrdGODClass"));
    }
    QString shownText() const { return child<QTextEdit>("textEdit")->toPlainText(); }
    int page_() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    void open(const QString &path)
    {
        // The answer has to be arranged before the click, because a modal dialog that runs its own
        // event loop holds the click up until it is closed. A failed QVERIFY in here leaves only
        // the lambda, not the test.
        whenModal([path](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            files->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        });
        child<QPushButton>("btnOpenFormat")->click();
    }
    void save(const QString &name, QMessageBox::StandardButton overwrite = QMessageBox::NoButton)
    {
        whenModal([name, overwrite](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(input);
            input->setTextValue(name);
            // NoButton means that no overwrite question is expected. Otherwise its answer is
            // arranged before the name is accepted, since accepting is what leads to the question.
            if (overwrite != QMessageBox::NoButton) {
                whenModal([overwrite](QWidget *question) {
                    auto *box = qobject_cast<QMessageBox *>(question);
                    QVERIFY(box);
                    QCOMPARE(box->windowTitle(), QString("File already exists"));
                    box->button(overwrite)->click();
                });
            }
            input->accept();
        });
        child<QStackedWidget>("stackedWidget")->setCurrentIndex(5);
        child<QPushButton>("pushButton_17")->click();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void openKvc();
    void openBrv();
    void unreadableFileKeepsTheText();
    void saveAndOverwrite();
};

void TestOdourDesignFiles::initTestCase()
{
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    // Both paths point into the temporary directory, so saved formats stay apart from the user's
    // own and vanish with the directory.
    registerValue("FormatsDirectory", formats());
    registerValue("FormatsFile", dir.filePath("FormatDB.DAT"));
    QVERIFY(QDir().mkpath(formats()));

    PerfumeFormat kvc;
    kvc.setName("Rose Garden");
    kvc.setFamily("Floral");
    kvc.setDescription("ROSE\nGERANIOL\n");
    // The weights 4 and 1 add up to 5, so openKvc expects 80 and 20 percent in the grid.
    Odosets profile;
    profile['R' - 'A'] = 4;
    profile['G' - 'A'] = 1;
    kvc.setProfile(profile);
    QVERIFY(PerfumeFormat::save(dir.filePath("rose.kvc"), kvc));
    QFile brv(dir.filePath("amber.brv"));
    QVERIFY(brv.open(QIODevice::WriteOnly));
    brv.write(brvFile());
    brv.close();
    // Ten bytes that do not form a format, for the failing load in unreadableFileKeepsTheText.
    QFile broken(dir.filePath("broken.kvc"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("0123456789");
    broken.close();

    page.reset(Singleton<Factory<QWidget>>::instance()->create("OdourDesign"));
    QVERIFY(qobject_cast<OdourDesign *>(page.get()));
    page->setProperty("NeedsInputHandler", true);
    Singleton<AutoConnector>::instance()->uiConnector(page.get(), true);
    page->resize(520, 560);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The presenter is looked up in the AutoConnector, so it can be checked only after uiConnector
    // has run for the page.
    QVERIFY(presenter());
}

void TestOdourDesignFiles::cleanupTestCase()
{
    // A widget must not outlive the application object, so the page is destroyed here and not left
    // to the destructor of the test object.
    page.reset();
}

void TestOdourDesignFiles::openKvc()
{
    // Starting from page 0 makes the later check for page 1 show that the load itself turned the
    // page.
    child<QStackedWidget>("stackedWidget")->setCurrentIndex(0);
    open(dir.filePath("rose.kvc"));
    QTRY_COMPARE(global("Format")->toString(), QString("Rose Garden (rose.kvc)"));
    QCOMPARE(page_(), 1);
    QVERIFY(shownText().contains("<Name>Rose Garden     <Date>"));
    // initTestCase sets no gender, so Unisex is what a format without one shows.
    QVERIFY(shownText().contains("<Family>Floral     <Gender>Unisex\n"));
    QVERIFY(shownText().contains("3. Then Base Notes:\nROSE\nGERANIOL\n"));
    QCOMPARE(grid()->rowData('R' - 'A'), 80.0);
    QCOMPARE(grid()->rowData('G' - 'A'), 20.0);
}

void TestOdourDesignFiles::openBrv()
{
    child<QStackedWidget>("stackedWidget")->setCurrentIndex(0);
    open(dir.filePath("amber.brv"));
    QTRY_COMPARE(global("Format")->toString(), QString("Amber Night (amber.brv)"));
    QCOMPARE(page_(), 1);
    QVERIFY(shownText().contains("<Name>Amber Night     <Date>"));
    QVERIFY(shownText().contains("\namber\nvanilla\n"));
    // The page still held the rose format from openKvc; neither its words nor its R share may
    // survive the second load.
    QVERIFY(!shownText().contains("ROSE"));
    QCOMPARE(grid()->rowData('V' - 'A'), 75.0);
    QCOMPARE(grid()->rowData('Q' - 'A'), 25.0);
    QCOMPARE(grid()->rowData('R' - 'A'), 0.0);
}

void TestOdourDesignFiles::unreadableFileKeepsTheText()
{
    open(dir.filePath("rose.kvc"));
    QTRY_COMPARE(global("Format")->toString(), QString("Rose Garden (rose.kvc)"));
    child<QTextEdit>("textEdit")->append("my own words");
    // The typed words reach the presenter's value through the page. The copy below is taken only
    // after that, or it would lack them and the later comparison would mean nothing.
    QTRY_VERIFY(presenter()->value("GODMatsText")->toString().contains("my own words"));
    const QString before = presenter()->value("GODMatsText")->toString();
    const Odosets profile = grid()->odosets();
    *global("Error") = QString();
    child<QStackedWidget>("stackedWidget")->setCurrentIndex(0);

    open(dir.filePath("broken.kvc"));
    QTRY_COMPARE(global("ErrorCaption")->toString(), QString("Load format"));
    QVERIFY(global("Error")->toString().contains("broken.kvc"));
    QCOMPARE(presenter()->value("GODMatsText")->toString(), before);
    QCOMPARE(shownText(), before);
    // A failed load must leave the whole profile alone, so the letters are compared one by one
    // with the copy taken before it.
    for (int i = 0; i < Odosets::count(); ++i)
        QCOMPARE(grid()->rowData(i), profile[i]);
    QCOMPARE(global("Format")->toString(), QString("Rose Garden (rose.kvc)"));
    QCOMPARE(page_(), 0);
}

void TestOdourDesignFiles::saveAndOverwrite()
{
    open(dir.filePath("rose.kvc"));
    QTRY_COMPARE(page_(), 1);
    const QString path = formats() + "/garden.kvc";

    save("garden");
    QTRY_COMPARE(global("Message")->toString(), QString("Format saved"));
    // The dialog got only the bare name: the page adds the folder and the .kvc ending, and the
    // file name goes into the stored format name in brackets.
    QCOMPARE(PerfumeFormat(path, 1).name(), QString("Rose Garden (garden)"));
    const QByteArray first = fileBytes(path);

    // The saved text changes; No to the question leaves the file as it was.
    open(dir.filePath("amber.brv"));
    QTRY_COMPARE(page_(), 1);
    *global("Message") = QString();
    save("garden", QMessageBox::No);
    // Waits until both the question and the name dialog are gone, so that a late write would
    // already show in the file. The message was emptied before, so an old "Format saved" cannot be
    // taken for a new one.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(fileBytes(path), first);
    QCOMPARE(global("Message")->toString(), QString());

    save("garden", QMessageBox::Yes);
    QTRY_COMPARE(global("Message")->toString(), QString("Format saved"));
    const PerfumeFormat replaced(path, 1);
    QCOMPARE(replaced.name(), QString("Amber Night (garden)"));
    // The weights 3 and 1 of the .brv file were turned into percentages on loading, and the
    // percentages are what is saved.
    QCOMPARE(replaced.profile()['V' - 'A'], 75.0);
    // Overwriting reuses the one file and leaves no temporary or backup copy beside it.
    QCOMPARE(QDir(formats()).entryList(QDir::Files), QStringList { "garden.kvc" });
}

BRELVIK_TEST_MAIN(TestOdourDesignFiles)
#include "tst_odourdesignfiles.moc"
