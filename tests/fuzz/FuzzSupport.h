#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets. Each target defines LLVMFuzzerTestOneInput and
// writeSeeds; this file gives them a Qt application without output, a private
// scratch folder and the seed corpus: when BRELVIK_FUZZ_SEEDS names a folder,
// writeSeeds fills it from the program's own writers before fuzzing starts.
namespace Fuzz {

// The private scratch folder of this process, ending without a separator.
QString scratch();
// scratch() + "/" + name, written with the bytes (folders made as needed).
QString writeScratch(const QString &name, const QByteArray &bytes);
// A file of the seed folder.
void addSeed(const QString &dir, const QString &name, const QByteArray &bytes);
// The bytes of a file, empty when it cannot be read.
QByteArray readFile(const QString &path);
// Removes everything in the scratch folder.
void clearScratch();

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Two inputs in one: the parts before and after the first 0xFF byte (a byte
// that no UTF-8 text and no INI file holds).
struct Pair
{
    QByteArray first;
    QByteArray second;
};
Pair split(const QByteArray &input);
QByteArray join(const QByteArray &first, const QByteArray &second);

} // namespace Fuzz

// Defined by each target: writes its seeds into `dir`.
void writeSeeds(const QString &dir);
