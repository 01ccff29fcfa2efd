/*
 * Compares wear-test records and moves lists of them to and from a versioned binary file. Saving
 * and loading share the constants below and the two stream operators, so a change on one side
 * needs the same change on the other.
 */
#include "TestResult.h"

#include "AtomicFile.h"

#include <QDataStream>
#include <QFile>
#include <QtGlobal>

namespace {

constexpr qint32 Magic = 0x54525354; // "TRST"
constexpr qint32 Version = 1;
// Pinned so that strings and dates keep the same encoding whichever Qt the program is built with.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_5_12;

} // namespace

// qFuzzyCompare() is relative and useless next to zero; adding 1.0 gives it a base, so 0 and 1e-15
// hours count as equal.
bool TestResult::operator==(const TestResult &other) const
{
    return text1 == other.text1 && text2 == other.text2 && date == other.date
           && qFuzzyCompare(1.0 + wearHours, 1.0 + other.wearHours) && discoloured == other.discoloured
           && rating == other.rating && text3 == other.text3 && text4 == other.text4;
}

QDataStream &operator<<(QDataStream &out, const TestResult &result)
{
    out << result.text1 << result.text2 << result.date << result.wearHours << result.discoloured << result.rating
        << result.text3 << result.text4;
    return out;
}

QDataStream &operator>>(QDataStream &in, TestResult &result)
{
    in >> result.text1 >> result.text2 >> result.date >> result.wearHours >> result.discoloured >> result.rating
        >> result.text3 >> result.text4;
    return in;
}

bool saveTestResults(const QString &path, const TestResultList &results)
{
    // The list is encoded in memory first, so a stream error returns before the file is touched.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << Version << qint32(results.size());
    for (const TestResult &result : results)
        out << result;
    if (out.status() != QDataStream::Ok)
        return false;
    return AtomicFile::save(path, bytes);
}

TestResultList loadTestResults(const QString &path)
{
    TestResultList results;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return results;
    QDataStream in(&file);
    in.setVersion(StreamVersion);
    qint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    // A file too short for the header leaves zeros in these variables, which fail the magic test.
    if (magic != Magic || version != Version || count <= 0)
        return results;
    // One record after the other: the count only bounds the loop, so a
    // damaged count ends at the end of the file.
    for (qint32 i = 0; i < count; ++i) {
        TestResult result;
        in >> result;
        // Tested before appending, so a half-read record is dropped: a count of 5 over 3 whole
        // records gives 3.
        if (in.status() != QDataStream::Ok)
            break;
        results.append(result);
    }
    return results;
}
