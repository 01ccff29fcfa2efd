#include "BenchSupport.h"

#include "MaterialRecord.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void writeMaterialsFile(const QString &path, int records,
                        const std::function<RawMaterial(int)> &material)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create %s", qPrintable(path));
    QByteArray chunk;
    chunk.reserve(1000 * MaterialRecord::Size);
    QByteArray record(MaterialRecord::Size, '\0');
    for (int n = 1; n <= records; ++n) {
        encodeRecord(record.data(), material(n));
        chunk += record;
        if (chunk.size() >= 1000 * MaterialRecord::Size || n == records) {
            if (file.write(chunk) != chunk.size())
                qFatal("cannot write %s", qPrintable(path));
            chunk.clear();
        }
    }
}

double processMemoryMB(const char *key)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kb = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, keyLength) == 0)
            kb = std::atof(line + keyLength + 1);
    }
    std::fclose(status);
    return kb / 1024.0;
}

void resetPeakMemory()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
