#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

class QDataStream;

// How a compounded formula behaved in a wear test. Which free texts hold the
// formula and the notes is up to whoever fills the record; the field order is
// that of the stream form and must not change.
struct TestResult
{
    QString text1;
    QString text2;
    QDateTime date;
    double wearHours = 0.0;
    bool discoloured = false;
    qint32 rating = 0; // not limited here
    QString text3;
    QString text4;

    // Wear hours compare within relative precision (of 1 + the hours), so
    // sums like 0.1 + 0.2 equal 0.3.
    bool operator==(const TestResult &other) const;
    bool operator!=(const TestResult &other) const { return !(*this == other); }
};

using TestResultList = QVector<TestResult>;

// The eight fields in order, each in the data-stream encoding of its type.
QDataStream &operator<<(QDataStream &out, const TestResult &result);
QDataStream &operator>>(QDataStream &in, TestResult &result);

// The test-result list file: magic "TRST", version 1, the record count (all
// 32-bit signed, big-endian), then the records at stream version 18. Written
// through the atomic-save helper; false when it cannot be.
bool saveTestResults(const QString &path, const TestResultList &results);
// The records of a list file, read one by one up to the announced count and
// ending before the first damaged one; empty for a missing file or one of
// another kind or version.
TestResultList loadTestResults(const QString &path);
