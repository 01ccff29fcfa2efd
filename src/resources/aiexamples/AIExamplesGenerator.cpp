// Build tool: writes the built-in example fragrances of the AI prompt from
// their text table into the odour description files, the saved description
// and the formats database that the program embeds under ":/ai/examples/",
// with the resource list naming them.
//
//     ai_examples_generator <examples.txt> <output folder> <resource list.qrc>
//
// Every file goes through the program's own description writer, so the
// examples are laid out exactly as the reader reads them. A line that the
// layout cannot hold (a title, a word or a list too long, a sex in a file
// that has no room for one, a profile that is not letter and value pairs)
// stops the build with its line number.

#include "AtomicFile.h"
#include "FileUtils.h"
#include "PerfumeFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

struct Example
{
    int line = 0;
    QString kind; // "brv", "kvc" or "db"
    QString name;
    QString family;
    QString sex;
    QStringList descriptors;
    QString profile;
};

// The widths of the odour description file: "name/family" in 30 bytes,
// at most 20 words of 15 bytes.
constexpr int BrvTitleBytes = 30;
constexpr int BrvWords = 20;
constexpr int BrvWordBytes = 15;

[[noreturn]] void stop(const QString &message)
{
    std::fprintf(stderr, "ai_examples_generator: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

[[noreturn]] void stopAt(const Example &example, const QString &message)
{
    stop(QStringLiteral("line %1 (%2): %3").arg(example.line).arg(example.name, message));
}

QList<Example> readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        stop(QStringLiteral("cannot read %1").arg(path));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression profilePattern(QStringLiteral("^([A-Z]=\\d+)( [A-Z]=\\d+)*$"));

    QList<Example> examples;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        Example example;
        example.line = i + 1;
        if (fields.size() != 6)
            stopAt(example, QStringLiteral("six fields expected, found %1").arg(fields.size()));
        example.kind = fields.at(0).trimmed();
        example.name = fields.at(1).trimmed();
        example.family = fields.at(2).trimmed();
        example.sex = fields.at(3).trimmed();
        for (const QString &word : fields.at(4).split(QLatin1Char(','))) {
            if (!word.trimmed().isEmpty())
                example.descriptors << word.trimmed();
        }
        example.profile = fields.at(5).simplified();

        if (example.kind != QLatin1String("brv") && example.kind != QLatin1String("kvc")
            && example.kind != QLatin1String("db"))
            stopAt(example, QStringLiteral("unknown kind '%1'").arg(example.kind));
        if (example.name.isEmpty() || example.descriptors.isEmpty())
            stopAt(example, QStringLiteral("a name and descriptors are needed"));
        if (!QStringList({ "Male", "Female", "Unisex" }).contains(example.sex))
            stopAt(example, QStringLiteral("sex '%1' is none of Male, Female, Unisex").arg(example.sex));
        if (!profilePattern.match(example.profile).hasMatch())
            stopAt(example, QStringLiteral("profile '%1' is not letter=value pairs").arg(example.profile));
        if (example.kind == QLatin1String("brv")) {
            if ((example.name + QLatin1Char('/') + example.family).toUtf8().size() > BrvTitleBytes)
                stopAt(example, QStringLiteral("name/family longer than %1 bytes").arg(BrvTitleBytes));
            if (example.descriptors.size() > BrvWords)
                stopAt(example, QStringLiteral("more than %1 descriptors").arg(BrvWords));
            for (const QString &word : example.descriptors) {
                if (word.toUtf8().size() > BrvWordBytes)
                    stopAt(example, QStringLiteral("descriptor '%1' longer than %2 bytes")
                                        .arg(word).arg(BrvWordBytes));
            }
            if (example.sex != QLatin1String("Unisex"))
                stopAt(example, QStringLiteral("an odour description file has no sex: use Unisex"));
        }
        examples << example;
    }
    return examples;
}

PerfumeFormat formatOf(const Example &example)
{
    PerfumeFormat format;
    format.setName(example.name);
    format.setFamily(example.family);
    format.setGender(Gender::fromString(example.sex));
    format.setCompanyPerfumer(QString());
    for (const QString &word : example.descriptors)
        format.addDescriptor(word);
    format.setShortText(QString());
    format.setLongText(QString());
    format.setNotes(QString());
    // A fixed launch keeps the built files the same from build to build.
    format.setLaunch(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    format.setProfile(Odosets::fromString(example.profile, false));
    return format;
}

// The title record that heads every formats database.
PerfumeFormat titleRecord()
{
    PerfumeFormat format;
    format.setName(QStringLiteral("Perfume Name"));
    format.setFamily(QStringLiteral("Family"));
    format.setGender(Gender(Gender::Unknown));
    format.setCompanyPerfumer(QStringLiteral("Company Perfumer"));
    format.setDescription(QStringLiteral("Description"));
    format.setShortText(QString());
    format.setLongText(QString());
    format.setNotes(QString());
    format.setLaunch(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    format.setProfile(Odosets());
    return format;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    AtomicFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        stop(QStringLiteral("cannot write %1").arg(path));
}

// "Kelp Lantern" as "KelpLantern": letters and digits only.
QString fileStem(const QString &name)
{
    QString stem;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            stem += c;
    }
    return stem;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        stop(QStringLiteral("usage: ai_examples_generator <examples.txt> <output folder> <list.qrc>"));
    const QString folder = arguments.at(2);
    const QList<Example> examples = readTable(arguments.at(1));

    QStringList files;
    QByteArray database = PerfumeFormat::recordBytes(titleRecord(), 1);
    int records = 1;
    for (const Example &example : examples) {
        const PerfumeFormat format = formatOf(example);
        if (example.kind == QLatin1String("db")) {
            database += QByteArray(PerfumeFormat::SlotSize - PerfumeFormat::RecordSize, '\0');
            database += PerfumeFormat::recordBytes(format, ++records);
            continue;
        }
        // The number in front keeps the table's order in the sorted listing.
        const bool single = example.kind == QLatin1String("brv");
        const QString name = QStringLiteral("%1_%2.%3")
                                 .arg(files.size() + 1)
                                 .arg(fileStem(example.name), QString::fromLatin1(single ? "BRV" : "KVC"));
        writeFile(joinPath(folder, name),
                  single ? PerfumeFormat::brvBytes(format) : PerfumeFormat::recordBytes(format));
        files << name;
    }
    if (files.size() > 9)
        stop(QStringLiteral("more than nine example files do not sort by their number"));
    writeFile(joinPath(folder, QStringLiteral("FormatDB.DAT")), database);
    files << QStringLiteral("FormatDB.DAT");

    QByteArray qrc("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/ai/examples\">\n");
    for (const QString &name : files)
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    writeFile(arguments.at(3), qrc);
    return 0;
}
