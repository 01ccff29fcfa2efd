#include "CorpusExample.h"

#include "FileUtils.h"
#include "PerfumeFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <exception>

// The examples live in a static library; naming their registration here
// keeps them linked in. (Q_INIT_RESOURCE must not stand in a namespace.)
static void registerBuiltinExamples()
{
    Q_INIT_RESOURCE(ai_examples);
}

namespace {

const char builtinFolder[] = ":/ai/examples/";
const char databaseName[] = "FormatDB.DAT";

// A record the reader could make nothing of is skipped.
bool carriesSomething(const CorpusExample &example)
{
    return !example.target.isEmpty() || !example.brief.isEmpty() || !example.name.isEmpty();
}

// The files of `folder` with one of the (lower-case) suffixes, sorted by
// file name as plain text.
QStringList descriptionFiles(const QString &folder, const QStringList &suffixes)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList names;
    for (const QFileInfo &entry : entries)
        if (suffixes.contains(entry.suffix().toLower()))
            names.append(entry.fileName());
    std::sort(names.begin(), names.end());
    return names;
}

struct BuiltinCorpus
{
    QMutex mutex;
    bool built = false;
    int builds = 0;
    QList<CorpusExample> examples;
};

BuiltinCorpus &builtinCorpus()
{
    static BuiltinCorpus corpus;
    return corpus;
}

} // namespace

CorpusExample CorpusExample::fromFormat(const PerfumeFormat &format)
{
    CorpusExample example;
    example.brief = format.description();
    example.target = format.profile().toString();
    example.sex = format.gender().toString();
    example.family = format.family();
    example.name = format.name();
    return example;
}

CorpusExample CorpusExample::fromFile(const QString &path)
{
    try {
        return fromFormat(PerfumeFormat(path, 1));
    } catch (const std::exception &) {
        return CorpusExample();
    }
}

void appendFormatDatabaseExamples(const QString &path, QList<CorpusExample> &list)
{
    // The reader answers a default description for a file it does not take
    // for a database, so the records it offers bound the walk.
    const qint64 records = PerfumeFormat::databaseRecordCount(path);
    for (qint64 record = 1; record <= records; ++record) {
        CorpusExample example;
        try {
            example = CorpusExample::fromFormat(PerfumeFormat(path, int(record)));
        } catch (const std::exception &) {
            return;
        }
        const bool title = example.family == QLatin1String("Family")
            && example.name == QLatin1String("Perfume Name") && example.target.isEmpty();
        if (title || !carriesSomething(example))
            continue;
        list.append(example);
    }
}

QList<CorpusExample> builtinExampleCorpus()
{
    BuiltinCorpus &corpus = builtinCorpus();
    QMutexLocker lock(&corpus.mutex);
    if (!corpus.built) {
        registerBuiltinExamples();
        const QString folder = QLatin1String(builtinFolder);
        // The single descriptions first, then the saved one.
        QStringList files = descriptionFiles(folder, { QStringLiteral("brv") });
        files += descriptionFiles(folder, { QStringLiteral("kvc") });
        for (const QString &file : files) {
            const CorpusExample example = CorpusExample::fromFile(folder + file);
            if (carriesSomething(example))
                corpus.examples.append(example);
        }
        appendFormatDatabaseExamples(folder + QLatin1String(databaseName), corpus.examples);
        corpus.built = true;
        ++corpus.builds;
    }
    return corpus.examples;
}

int builtinExampleCorpusBuilds()
{
    BuiltinCorpus &corpus = builtinCorpus();
    QMutexLocker lock(&corpus.mutex);
    return corpus.builds;
}

QList<CorpusExample> userExampleCorpus(const QString &folder)
{
    QList<CorpusExample> examples;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return examples;
    for (const QString &file :
         descriptionFiles(folder, { QStringLiteral("brv"), QStringLiteral("kvc") })) {
        const CorpusExample example = CorpusExample::fromFile(joinPath(folder, file));
        // A name alone does not make an example.
        if (!example.target.isEmpty() || !example.brief.isEmpty())
            examples.append(example);
    }
    const QString database = joinPath(folder, QLatin1String(databaseName));
    if (QFileInfo(database).isFile())
        appendFormatDatabaseExamples(database, examples);
    return examples;
}

QList<CorpusExample> loadExampleCorpus(bool localEndpoint, bool includeUserFiles,
                                       const QString &formatsDirectory)
{
    QList<CorpusExample> examples = builtinExampleCorpus();
    if (localEndpoint || includeUserFiles)
        examples += userExampleCorpus(formatsDirectory);
    return examples;
}
