#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Whole records written in place into a file of fixed-size records, safe
// against a crash at any moment.
//
// The records first go into a journal beside the file (the file's name
// with ".journal" after it): a header (a tag, the record size and the number
// of records), then each record's number, its bytes and a checksum of both,
// then a checksum of everything before. The journal is synced to the disk;
// only then are the records written in place and the file synced; then the
// journal goes. A journal found complete (after a crash, or after a write in
// place that failed) is written into the file once more: the same bytes
// again, which changes nothing where they had arrived already. A torn journal
// (short, or with a checksum that does not match) comes from a write that
// never reached the file, and is dropped.
//
// Writes and their failures go through the atomic-save helper's write
// function, so tests can fill the disk for the journal and the file alike.
class MaterialsJournal
{
public:
    struct Record
    {
        qint64 number = 0; // from 1: the record lies at (number - 1) * its size
        QByteArray bytes;  // all records of one write have the same size
    };

    enum class Result {
        Ok,
        // The file cannot be opened for writing, or a journal left from
        // before cannot be settled: nothing written.
        OpenFailed,
        // A record number below 1 (or one whose place lies past what a file
        // can hold) or records of unequal sizes: nothing written.
        SeekFailed,
        // The journal cannot be written (a full disk): nothing written.
        JournalFailed,
        // More records than one journal can count (its header holds the
        // count in 32 bits): nothing written.
        TooMany,
        // The journal is complete but the records did not all reach the file;
        // the journal stays, and the next recover() writes them.
        WriteFailed,
    };

    static QString journalPath(const QString &filePath);
    // The bytes of the journal of `count` records of `recordSize` bytes each.
    // The journal is written and read a part at a time, so it may be far
    // larger than any one buffer.
    static qint64 journalSize(int recordSize, qint64 count);

    // Writes the records into the file at `filePath` (created when missing;
    // a record past its end grows it, a gap reads as zero bytes). A journal
    // left beside the file is recovered first.
    static Result write(const QString &filePath, const std::vector<Record> &records);

    enum class Recovery {
        Nothing,  // no journal
        Replayed, // a complete journal was written into the file and removed
        Dropped,  // a torn journal was removed
        Failed,   // a complete journal could not be written into the file; it stays
    };
    // Settles a journal beside the file; logs what it found and did.
    static Recovery recover(const QString &filePath);

    // Removes the journal beside the file unread: for a file that was just
    // replaced as a whole, to which the journal no longer belongs.
    static void discard(const QString &filePath);
};
