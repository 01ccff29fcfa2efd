#pragma once

#include <QMetaType>
#include <QVector>

// One index range [begin, end) of a list: the unit of work of the parallel
// scans over materials and formulas.
struct Task
{
    int begin = 0;
    int end = 0;

    // Cuts the indices 0 .. count-1 into at most `threads` ranges of
    // count / threads + 1 indices, the last one ending at count. Every index
    // lies in exactly one range; an empty list gives no range. A thread count
    // below 1 counts as 1.
    static QVector<Task> split(int count, int threads);
};

inline bool operator==(const Task &a, const Task &b)
{
    return a.begin == b.begin && a.end == b.end;
}

Q_DECLARE_TYPEINFO(Task, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Task)
