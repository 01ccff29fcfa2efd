#pragma once

#include <QList>
#include <QString>

class PerfumeFormat;

// One few-shot example of the AI prompt: an odour description with its
// descriptor list, its 26-class profile as text, its sex, family and name.
struct CorpusExample
{
    QString brief;  // the descriptor list, one descriptor per line
    QString target; // the profile, "A=10 D=70 H=20 "
    QString sex;    // "Unisex", "Male", "Female" or "Unknown"
    QString family;
    QString name;

    static CorpusExample fromFormat(const PerfumeFormat &format);
    // The description of the odour description file at `path` (its first
    // record); an example with all five texts empty when it cannot be read.
    static CorpusExample fromFile(const QString &path);
};

// The built-in examples (the description files under ":/ai/examples/", then
// its formats database "FormatDB.DAT"), read once per process and then
// copied from the cache. Safe to call from several threads.
QList<CorpusExample> builtinExampleCorpus();
// How often this process has built the built-in examples: 0 before the
// first call, then 1 for good.
int builtinExampleCorpusBuilds();

// The examples of the user's formats folder: its ".brv" and ".kvc" files in
// file-name order (case-sensitive) that carry a profile or descriptors, then
// the records of its "FormatDB.DAT". Read anew on every call.
QList<CorpusExample> userExampleCorpus(const QString &folder);

// Appends the records of the formats database at `path` that carry a
// profile, descriptors or a name, without its title record; stops at the
// first record that cannot be read.
void appendFormatDatabaseExamples(const QString &path, QList<CorpusExample> &list);

// The examples of a prompt: the built-in ones, then the user's own when the
// endpoint is local or the user allowed them.
QList<CorpusExample> loadExampleCorpus(bool localEndpoint, bool includeUserFiles,
                                       const QString &formatsDirectory);
