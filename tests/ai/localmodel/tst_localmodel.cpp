/*
 * Runs the listing and lookup of model files against a real temporary folder used as the data
 * directory. A typical test writes files with create(), lets listLocalModels() fill a list and
 * compares names, paths and sizes with the expected ones. The models folder is deleted before each
 * test function and data row, so every test makes the files it needs. The list behind
 * localModelList() outlives a single test and is not reset here; programList() expects it empty,
 * so no other test may fill it.
 */
#include "DataDirectoryValue.h"
#include "LocalModel.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestLocalModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;

    QString models() const { return m_data.path() + "/models/"; }

    // Creates the entries under the models folder: a name ending in "/" is a
    // folder, any other a file of as many bytes as the name has characters.
    void create(const QStringList &entries)
    {
        // A failed QVERIFY here returns from create() only. The failure is recorded, but the
        // calling test runs on with the entries made so far.
        for (const QString &entry : entries) {
            const QString path = models() + entry;
            if (entry.endsWith('/')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                // A nested entry such as "sub/deep.onnx" needs its parent folder first. For
                // "top.onnx" the parent is the models folder itself, so callers need not create
                // that.
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
                writeBytes(path, entry.toUtf8());
            }
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        useDataDirectory(m_data.path());
    }

    // Qt Test calls this before every test function and data row. It leaves no models folder at
    // all, which missingFolder() relies on.
    void init() { QDir(models()).removeRecursively(); }

    void folderFollowsTheDataFolder() { QCOMPARE(localModelsDirectory(), m_data.path() + "/models/"); }

    void listing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("files"); // listed, in order
        QTest::addColumn<QStringList>("names");
        QTest::newRow("both kinds, any case, text ignored")
            << QStringList {"notes.txt", "b.GGUF", "a.onnx"} << QStringList {"a.onnx", "b.GGUF"}
            << QStringList {"a", "b"};
        QTest::newRow("only the last extension goes")
            << QStringList {"tiny.model.onnx", "model.q4.gguf"} << QStringList {"model.q4.gguf", "tiny.model.onnx"}
            << QStringList {"model.q4", "tiny.model"};
        // A folder is left out even when its name ends in a model extension, and the listing does
        // not descend: "sub/deep.onnx" is missing from the result.
        QTest::newRow("folders and their content left out")
            << QStringList {"x.gguf/", "x.gguf/inner.gguf", "sub/deep.onnx", "top.onnx"} << QStringList {"top.onnx"}
            << QStringList {"top"};
        QTest::newRow("one name, two kinds") << QStringList {"m.onnx", "m.gguf"} << QStringList {"m.gguf", "m.onnx"}
                                             << QStringList {"m", "m"};
        // The order is by character code, not by alphabet: 'B' is 66 and 'a' is 97, so "B.onnx"
        // comes before "a.onnx".
        QTest::newRow("capitals sort first") << QStringList {"b.onnx", "B.onnx", "a.onnx"}
                                             << QStringList {"B.onnx", "a.onnx", "b.onnx"}
                                             << QStringList {"B", "a", "b"};
        QTest::newRow("hidden files and near misses")
            << QStringList {".secret.gguf", "model.gguf.part", "model.onnx.txt", "onnx", "weights.ggml"}
            << QStringList {} << QStringList {};
        QTest::newRow("nothing there") << QStringList {} << QStringList {} << QStringList {};
    }

    void listing()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        // The row without entries creates nothing in create(), so the folder is made here. That
        // row then covers an existing but empty folder.
        QVERIFY(QDir().mkpath(models()));
        create(entries);
        // The list starts with one entry to show that a listing replaces the content. If it
        // appended, the row without entries would end with 1 record instead of 0.
        LocalModelList list {{"left over", "/nowhere", 1}};
        listLocalModels(list, localModelsDirectory());
        // QCOMPARE leaves the test on failure, so this check also keeps the indexes in the loop
        // within the list.
        QCOMPARE(list.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(list[i].name, names[i]);
            QCOMPARE(list[i].path, QFileInfo(models() + files[i]).absoluteFilePath());
            QVERIFY(QFileInfo(list[i].path).isAbsolute());
            QCOMPARE(list[i].size, qint64(files[i].toUtf8().size()));
        }
    }

    void relativeFolderGivesAbsolutePaths()
    {
        create({"r.onnx"});
        // The current folder belongs to the whole process. It is restored before the comparisons,
        // because a failing one would return early and leave later tests in the wrong folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_data.path()));
        LocalModelList list;
        listLocalModels(list, "models");
        QDir::setCurrent(previous);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].path, QFileInfo(models() + "r.onnx").absoluteFilePath());
    }

    void missingFolder()
    {
        LocalModelList list {{"left over", "/nowhere", 1}};
        listLocalModels(list, localModelsDirectory());
        QVERIFY(list.isEmpty());
        // Listing a missing folder empties the list but must not create the folder.
        QVERIFY(!QFileInfo::exists(models()));
    }

    void find_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // empty: the empty record
        // create() writes "m.onnx" first, but the list is sorted, so the lookup meets "m.gguf"
        // first and stops there.
        QTest::newRow("first of two with one name") << "m" << "m.gguf";
        QTest::newRow("other letter case") << "M" << "";
        QTest::newRow("with extension") << "m.gguf" << "";
        QTest::newRow("dotted name") << "tiny.model" << "tiny.model.onnx";
        QTest::newRow("empty name") << "" << "";
    }

    void find()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        create({"m.onnx", "m.gguf", "tiny.model.onnx"});
        LocalModelList list;
        listLocalModels(list, localModelsDirectory());
        const LocalModel found = findLocalModel(list, name);
        if (file.isEmpty()) {
            QCOMPARE(found, LocalModel());
            // Checks the fields one by one as well, so that equality with a default record really
            // means empty strings and size 0.
            QVERIFY(found.name.isEmpty() && found.path.isEmpty() && found.size == 0);
        } else {
            QCOMPARE(found.path, QFileInfo(models() + file).absoluteFilePath());
            QCOMPARE(found.name, name);
        }
        QCOMPARE(findLocalModel(LocalModelList(), name), LocalModel());
    }

    void programList()
    {
        create({"start.gguf"});
        QVERIFY(localModelList().isEmpty());
        listLocalModels(localModelList(), localModelsDirectory());
        QCOMPARE(findLocalModel(localModelList(), "start").size, qint64(10));
        // Listed once and kept: a model gone from the folder since is still
        // known, one added since is not.
        QVERIFY(QFile::remove(models() + "start.gguf"));
        create({"later.onnx"});
        QCOMPARE(findLocalModel(localModelList(), "start").size, qint64(10));
        QVERIFY(findLocalModel(localModelList(), "later").name.isEmpty());
    }
};

BRELVIK_TEST_MAIN(TestLocalModel)
#include "tst_localmodel.moc"
