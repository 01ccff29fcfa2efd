/*
 * Generates the data the benchmarks run on and reads the process's memory figures. Materials come
 * in two forms: records encoded one by one into a file for benchmarks that load a store, and an
 * in-memory hash by guid that stands in as the process's materials service while benchmarks run.
 * Numbered materials depend only on their number, so repeated runs see the same data; random texts
 * and profiles draw from the caller's generator, whose seed decides whether they repeat.
 */
#include "BenchSupport.h"

#include "LookupMaterials.h"
#include "MaterialRecord.h"
#include "ServicePointers.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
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
        // Writes after each 1,000 records and after the last one: 2,500 records go out as 1,000,
        // 1,000 and 500. With 0 records the loop is skipped and the file stays empty.
        if (chunk.size() >= 1000 * MaterialRecord::Size || n == records) {
            if (file.write(chunk) != chunk.size())
                qFatal("cannot write %s", qPrintable(path));
            chunk.clear();
        }
    }
}

RawMaterial materialsStoreSample(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Material number %1 absolute").arg(n);
    // The number is padded to six digits: 12 gives 0RM000012, and 14, a multiple of 7, gives
    // 0RM000014*.
    m.StockRef6 = QStringLiteral("0RM%1%2").arg(n, 6, 10, QLatin1Char('0')).arg(n % 7 ? "" : "*");
    m.Hidden = n % 50 == 0;
    m.CLass2 = "RM";
    m.ClassSubClass = "Rose, honeyed";
    m.BriefDescription = "A rich rose note with honeyed depth";
    m.Synonyms = QStringLiteral("Synonym %1; other name %1").arg(n);
    m.Contains = "phenylethyl alcohol, citronellol, geraniol";
    m.Suppliers = "Acme Aromatics; Example Naturals";
    m.OdourDescription = QString(200, 'o');
    m.PerfumeUses = QString(150, 'p');
    m.FlavourUses = QString(80, 'f');
    m.OccursIn = "rose, geranium";
    m.BlendsWith = "sandalwood, musk, amber";
    m.TherapyUses = "calming";
    m.CasNo = "60-12-8";
    m.FEMA = "2858";
    m.Safty = "Avoid contact with eyes";
    m.Refer = "Own notes";
    m.ArtPrice = 12.5 + n % 100;
    Odosets profile;
    // The two classes lie three apart modulo 26 and so never coincide: n = 25 fills classes 25 and
    // 2.
    profile[n % 26] = 40;
    profile[(n + 3) % 26] = 25;
    m.Class = profile;
    // Every third remark is filled, at 0, 3 up to 18, seven in all; the others stay null strings.
    QVector<QString> remarks(21);
    for (int i = 0; i < 21; i += 3)
        remarks[i] = QStringLiteral("ok %1").arg(i);
    m.RemarkFra = remarks;
    return m;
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
        // The key includes its colon, and the + 1 steps over the separator after it; atof skips
        // further blanks and stops at the unit. A line of 204800 kB gives 200 MB, and a key that
        // is not found leaves 0.
        if (std::strncmp(line, key, keyLength) == 0)
            kb = std::atof(line + keyLength + 1);
    }
    std::fclose(status);
    return kb / 1024.0;
}

void resetPeakMemory()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        // Writing 5 asks the Linux kernel to reset the peak resident size. Where the file cannot
        // be opened, the peak silently stays as it was.
        std::fputs("5", f);
        std::fclose(f);
    }
}

const QStringList &odourVocabulary()
{
    static const QStringList words = [] {
        QStringList list = { "rose",      "woody",  "amber",   "fresh",    "citrus", "green",
                             "powdery",   "musky",  "floral",  "spicy",    "sweet",  "balsamic",
                             "herbal",    "fruity", "earthy",  "leathery", "smoky",  "animal",
                             "aldehydic", "waxy",   "honeyed", "resinous", "marine", "mossy" };
        // The listed words fill indices 0 to 23, so each made-up word carries its own index as its
        // number. The list is built on the first call and shared from then on.
        for (int i = list.size(); i < 1000; ++i)
            list << QStringLiteral("note%1").arg(i);
        return list;
    }();
    return words;
}

QString randomWords(QRandomGenerator &random, const QStringList &words, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << words.at(random.bounded(words.size()));
    return parts.join(QLatin1Char(' '));
}

QString odourSentence(QRandomGenerator &random, int words, int commonWords)
{
    const QStringList &vocabulary = odourVocabulary();
    QStringList parts;
    for (int i = 0; i < words; ++i) {
        // Even positions use the common range: with 5 words and commonWords 24, words 0, 2 and 4
        // come from the first 24 entries, and words 1 and 3 from all 1,000. The minimum keeps a
        // larger commonWords inside the list.
        const int range = commonWords > 0 && i % 2 == 0 ? std::min(commonWords, int(vocabulary.size()))
                                                        : int(vocabulary.size());
        parts << vocabulary.at(random.bounded(range));
    }
    return parts.join(QLatin1Char(' '));
}

QHash<RawMaterial::GUID, RawMaterial> gridMaterials(int count)
{
    QHash<RawMaterial::GUID, RawMaterial> byGuid;
    for (int i = 0; i < count; ++i) {
        RawMaterial m;
        m.Id = i + 1;
        m.Name = QStringLiteral("Material %1").arg(i + 1);
        m.StockRef6 = QStringLiteral("RM%1").arg(i + 1);
        m.ArtPrice = 0.25 * (i % 17);
        // The record carries the same guid as its key in the hash, computed from the 0-based i
        // although the Id is i + 1.
        m.guid = gridMaterialGuid(i);
        byGuid.insert(gridMaterialGuid(i), m);
    }
    return byGuid;
}

void runWithGridMaterials(int &argc, char **argv, int count)
{
    QHash<RawMaterial::GUID, RawMaterial> byGuid = gridMaterials(count);
    // The lookup is given the address of the local hash, so the hash is declared first and
    // outlives it; the service is cleared before both go out of scope.
    LookupMaterials materials(nullptr, &byGuid);
    setRmService(&materials);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setRmService(nullptr);
}

Odosets randomProfile(QRandomGenerator &random)
{
    Odosets classes;
    const int present = 2 + random.bounded(5);
    for (int k = 0; k < present; ++k)
        classes[random.bounded(26)] += 5 + random.bounded(60);
    classes.normalize();
    return classes;
}
