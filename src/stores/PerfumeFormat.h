#pragma once

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

#include "Gender.h"
#include "Odosets.h"

// The values of one odour description.
class PerfumeFormatData : public QSharedData
{
public:
    PerfumeFormatData();
    virtual ~PerfumeFormatData() = default;

    QString name;
    QString family;
    QString gender; // the untranslated word of a Gender
    QString companyPerfumer;
    QString description; // descriptor words, one per line
    QString shortText;
    QString longText;
    QDateTime launch;
    QString notes;
    Odosets profile;
};

// The odour description of one perfume: name, family, gender, maker,
// descriptor words, texts, launch and a 26-class profile.
//
// Three files hold descriptions: an odour description file (".brv", 577
// bytes), a saved description (".kvc", one 3398-byte record) and the formats
// database (".DAT", 3398-byte records in 3400-byte slots, record 1 a title).
//
// Copies share one block explicitly and setters write it, so a change is seen
// through every copy; a format that several threads can reach must not be
// changed. Every read builds a block of its own.
class PerfumeFormat
{
public:
    static constexpr int BrvSize = 577;
    static constexpr int RecordSize = 3398;
    static constexpr int SlotSize = 3400;

    PerfumeFormat();
    // Reads the description of `fileName`; `record` (from 1) counts only in
    // the formats database. Throws std::runtime_error when the file cannot be
    // read, is empty (it is then deleted when writable) or is shorter than the
    // record; a file of another kind or size gives the default format.
    PerfumeFormat(const QString &fileName, int record);
    PerfumeFormat(const PerfumeFormat &other);
    PerfumeFormat(PerfumeFormat &&other) noexcept;
    PerfumeFormat &operator=(const PerfumeFormat &other);
    PerfumeFormat &operator=(PerfumeFormat &&other) noexcept;
    ~PerfumeFormat();

    QString name() const { return d->name; }
    void setName(const QString &name) { d->name = name; }
    QString family() const { return d->family; }
    void setFamily(const QString &family) { d->family = family; }
    Gender gender() const { return Gender::fromString(d->gender); }
    void setGender(const Gender &gender) { d->gender = gender.toString(); }
    QString companyPerfumer() const { return d->companyPerfumer; }
    void setCompanyPerfumer(const QString &text) { d->companyPerfumer = text; }
    QString description() const { return d->description; }
    void setDescription(const QString &description) { d->description = description; }
    // Appends the trimmed word and a line feed; an empty word adds nothing.
    void addDescriptor(const QString &word);
    QString shortText() const { return d->shortText; }
    void setShortText(const QString &text) { d->shortText = text; }
    QString longText() const { return d->longText; }
    void setLongText(const QString &text) { d->longText = text; }
    QDateTime launch() const { return d->launch; }
    QDate launchDate() const { return d->launch.date(); }
    QTime launchTime() const { return d->launch.time(); }
    void setLaunch(const QDateTime &launch) { d->launch = launch; }
    QString notes() const { return d->notes; }
    void setNotes(const QString &notes) { d->notes = notes; }
    Odosets profile() const { return d->profile; }
    void setProfile(const Odosets &profile) { d->profile = profile; }

    // Writes the format as a saved description file (".kvc" is appended when
    // the name lacks it); the file then holds exactly the one record.
    static bool save(const QString &fileName, const PerfumeFormat &format);
    // Writes a formats database: the title record, then one record per format
    // in list order, numbered from 2. The whole file is replaced.
    static bool saveDatabase(const QString &fileName, const QList<PerfumeFormat> &formats);

    // The format as one 3398-byte description record, `number` in its first
    // field: the bytes save() writes, and one record of a formats database.
    static QByteArray recordBytes(const PerfumeFormat &format, qint64 number = 1);
    // The format as a 577-byte odour description file: "name/family" in 30
    // bytes, the first 20 descriptors in 15 bytes each and the profile. The
    // layout has no room for the gender, texts or launch; longer texts are cut.
    static QByteArray brvBytes(const PerfumeFormat &format);

    // How many records `fileName` offers as a formats database; 0 when the
    // reader would not take it for one.
    static qint64 databaseRecordCount(const QString &fileName);

private:
    void readBrv(const QByteArray &bytes);
    void readRecord(const QByteArray &bytes);

    QExplicitlySharedDataPointer<PerfumeFormatData> d;
};
