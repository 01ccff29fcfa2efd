#include "RunFiles.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "FileUtils.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr qint32 BinaryMagic = 0x41475254; // "AGRT"
constexpr qint32 BinaryVersion = 1;
constexpr int JsonVersion = 2;
// A run records prompts and answers; anything far larger is not a run file.
constexpr qint64 MaxRunFileSize = 64 * 1024 * 1024;
constexpr QDataStream::Version BinaryStreamVersion = QDataStream::Qt_5_12;

const QString SchemaName = QStringLiteral("brelvik/agent-run");

// A year that ISO's four digits cannot hold (before the year 1 or after
// 9999; a run file of the binary version 1 may carry one) is written in ISO
// 8601's expanded form: a sign and the astronomical year of four digits or
// more (0 is the year 1 BC, -1 the year 2 BC), then the rest as usual:
// "+10000-01-02T03:04:05.006", "-0500-01-02T03:04:05.006".
const QRegularExpression &expandedYearTime()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-])(\\d{4,9})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,3}))?$"));
    return pattern;
}

// ISO 8601 with milliseconds, no zone: run times are local times.
QString timeText(const QDateTime &time)
{
    if (time.isNull())
        return QString();
    const QDateTime local = time.toLocalTime();
    const int year = local.date().year();
    if (!local.isValid() || (year >= 1 && year <= 9999))
        return local.toString(Qt::ISODateWithMs);
    const qint64 astronomical = year < 0 ? qint64(year) + 1 : qint64(year);
    return QStringLiteral("%1%2-%3")
        .arg(astronomical < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(astronomical), 4, 10, QLatin1Char('0'))
        .arg(local.toString(QStringLiteral("MM-dd'T'HH:mm:ss.zzz")));
}

// The time of a match of expandedYearTime(); invalid when it names no day
// or clock time, or a day no time can hold.
QDateTime timeOfExpandedYear(const QRegularExpressionMatch &match)
{
    // Nine digits at most: the year fits an int.
    int astronomical = match.captured(2).toInt();
    if (match.captured(1) == QLatin1String("-"))
        astronomical = -astronomical;
    const int year = astronomical <= 0 ? astronomical - 1 : astronomical;
    const QDate date(year, match.captured(3).toInt(), match.captured(4).toInt());
    const QString fraction = match.captured(8);
    const int msecs = fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0')).toInt();
    const QTime clock(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt(),
                      msecs);
    if (!date.isValid() || !clock.isValid())
        return QDateTime();
    // A day a few hundred million years away is valid, but no time holds
    // it: made into one, it comes back as another day.
    const QDateTime time(date, clock, Qt::LocalTime);
    return time.date() == date ? time : QDateTime();
}

QDateTime parseTime(const QString &text)
{
    if (text.isEmpty())
        return QDateTime();
    const QRegularExpressionMatch expanded = expandedYearTime().match(text);
    if (expanded.hasMatch())
        return timeOfExpandedYear(expanded);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return QDateTime();
    return time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
}

QJsonObject mapToJson(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return object;
}

QVariantMap mapFromJson(const QJsonValue &value);

// As QJsonValue::toVariant, except that every number comes back as a double,
// also one written without a fraction: numbers read the same whatever their
// text looks like.
QVariant variantFromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Object:
        return mapFromJson(value);
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &entry : array)
            list.append(variantFromJson(entry));
        return list;
    }
    default:
        return value.toVariant();
    }
}

QVariantMap mapFromJson(const QJsonValue &value)
{
    QVariantMap map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), variantFromJson(it.value()));
    return map;
}

QJsonObject stepToJson(const AgentStep &step)
{
    QJsonObject object {
        {QStringLiteral("name"), step.name},
        {QStringLiteral("status"), step.status},
        {QStringLiteral("modelId"), step.modelId},
        {QStringLiteral("startedAt"), timeText(step.startedAt)},
        {QStringLiteral("finishedAt"), timeText(step.finishedAt)},
        {QStringLiteral("input"), mapToJson(step.input)},
        {QStringLiteral("output"), mapToJson(step.output)},
    };
    if (!step.error.isEmpty())
        object.insert(QStringLiteral("error"), step.error);
    return object;
}

AgentStep stepFromJson(const QJsonObject &object)
{
    AgentStep step;
    step.name = object.value(QStringLiteral("name")).toString();
    step.status = object.value(QStringLiteral("status")).toString();
    step.modelId = object.value(QStringLiteral("modelId")).toString();
    step.startedAt = parseTime(object.value(QStringLiteral("startedAt")).toString());
    step.finishedAt = parseTime(object.value(QStringLiteral("finishedAt")).toString());
    step.input = mapFromJson(object.value(QStringLiteral("input")));
    step.output = mapFromJson(object.value(QStringLiteral("output")));
    step.error = object.value(QStringLiteral("error")).toString();
    return step;
}

QByteArray runToJson(const AgentRun &run)
{
    QJsonArray steps;
    for (const AgentStep &step : run.steps)
        steps.append(stepToJson(step));
    const QJsonObject object {
        {QStringLiteral("$schema"), SchemaName},
        {QStringLiteral("version"), JsonVersion},
        {QStringLiteral("id"), run.id},
        {QStringLiteral("kind"), run.kind},
        {QStringLiteral("userBrief"), run.userBrief},
        {QStringLiteral("status"), run.status},
        {QStringLiteral("startedAt"), timeText(run.startedAt)},
        {QStringLiteral("finishedAt"), timeText(run.finishedAt)},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("finalOutput"), mapToJson(run.finalOutput)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

AgentRun runFromJson(const QJsonObject &object)
{
    if (object.value(QStringLiteral("version")).toInt(0) != JsonVersion)
        return AgentRun();
    AgentRun run;
    run.id = object.value(QStringLiteral("id")).toString();
    run.kind = object.value(QStringLiteral("kind")).toString();
    run.userBrief = object.value(QStringLiteral("userBrief")).toString();
    run.status = object.value(QStringLiteral("status")).toString();
    run.startedAt = parseTime(object.value(QStringLiteral("startedAt")).toString());
    run.finishedAt = parseTime(object.value(QStringLiteral("finishedAt")).toString());
    const QJsonArray steps = object.value(QStringLiteral("steps")).toArray();
    for (const QJsonValue &step : steps)
        run.steps.append(stepFromJson(step.toObject()));
    run.finalOutput = mapFromJson(object.value(QStringLiteral("finalOutput")));
    return run;
}

AgentRun runFromBinary(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(BinaryStreamVersion);
    qint32 magic = 0;
    qint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != BinaryMagic || version != BinaryVersion)
        return AgentRun();
    AgentRun run;
    in >> run;
    return in.status() == QDataStream::Ok ? run : AgentRun();
}

} // namespace

QString runsDirectory()
{
    return dataDirectory() + QStringLiteral("runs/");
}

QString runFilePath(const AgentRun &run)
{
    return runFilePath(run, runsDirectory());
}

QString runFilePath(const AgentRun &run, const QString &runsFolder)
{
    const QDate day = !run.startedAt.isValid() ? QDate::currentDate() : run.startedAt.toLocalTime().date();
    return runsFolder + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/') + run.id
           + QStringLiteral(".run");
}

QStringList listRunFiles()
{
    return listRunFiles(runsDirectory());
}

QStringList listRunFiles(const QString &runsFolder)
{
    QStringList paths;
    // Hidden folders and symbolic links to folders are not entered.
    QDirIterator it(runsFolder, {QStringLiteral("*.run")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool writeRunFile(const AgentRun &run)
{
    return writeRunFile(run, runsDirectory());
}

bool writeRunFile(const AgentRun &run, const QString &runsFolder)
{
    // The id comes back from files when a run is resumed: it must stay one
    // plain name inside its day folder.
    if (!isPlainPathComponent(run.id))
        return false;
    const QString path = runFilePath(run, runsFolder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::save(path, runToJson(run));
}

AgentRun readRunFile(const QString &path)
{
    if (path.isEmpty())
        return AgentRun();
    const FileContent content = readFile(path, MaxRunFileSize);
    if (!content.ok()) {
        if (content.status != FileContent::Missing)
            qWarning() << "Run file not read:" << path << content.reason();
        return AgentRun();
    }
    const QByteArray &bytes = content.bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return runFromJson(document.object());
    return runFromBinary(bytes);
}

QByteArray binaryRunFile(const AgentRun &run)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(BinaryStreamVersion);
    out << BinaryMagic << BinaryVersion << run;
    return bytes;
}
