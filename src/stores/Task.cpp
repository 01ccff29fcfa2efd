/*
 * Cuts an index range into consecutive chunks for parallel work.
 */
#include "Task.h"

#include <algorithm>

QVector<Task> Task::split(int count, int threads)
{
    threads = std::max(threads, 1);
    // The + 1 keeps the step above zero: 10 indices over 4 threads give 3, 3, 3 and 1.
    const int chunk = count / threads + 1;
    QVector<Task> tasks;
    for (int begin = 0; begin < count; begin += chunk)
        tasks.append(Task { begin, std::min(begin + chunk, count) });
    return tasks;
}
