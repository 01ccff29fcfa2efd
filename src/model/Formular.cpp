#include "Formular.h"

// Each property reads and writes its field of the shared block in place; no
// accessor ever detaches the block.
#define BRELVIK_HEADER_PROPERTY(name)                                                              \
    name(m_properties, QStringLiteral(#name), this,                                                \
         BRELVIK_PROPERTY_ACCESS(Formular, name, d->name))

// clang-format off
#define BRELVIK_HEADER_PROPERTIES                                                                  \
    BRELVIK_HEADER_PROPERTY(Id),                                                                   \
    BRELVIK_HEADER_PROPERTY(Name),                                                                 \
    BRELVIK_HEADER_PROPERTY(Code),                                                                 \
    BRELVIK_HEADER_PROPERTY(Created),                                                              \
    BRELVIK_HEADER_PROPERTY(Price),                                                                \
    BRELVIK_HEADER_PROPERTY(Rating),                                                               \
    BRELVIK_HEADER_PROPERTY(Memo),                                                                 \
    BRELVIK_HEADER_PROPERTY(Artical),                                                              \
    BRELVIK_HEADER_PROPERTY(Hidden)
// clang-format on

namespace {

// A header block for a record whose fields are given at once: a copy of a
// blank one, so that the clock (and the time zone behind a local time) is not
// asked for a creation time that is replaced in the next line. Reading an
// index of ten thousand formulas spent half its time there.
FormularData *newData()
{
    static const FormularData blank;
    return new FormularData(blank);
}

} // namespace

Formular::Formular()
    : BRELVIK_HEADER_PROPERTIES
    , d(new FormularData)
{
}

Formular::Formular(const QString &name, const QString &code, const QString &memo, double price,
                   const QDateTime &created, int rating, qint64 id, int artical, bool hidden)
    : BRELVIK_HEADER_PROPERTIES
    , d(newData())
{
    d->Name = name;
    d->Code = code;
    d->Memo = memo;
    d->Price = price;
    d->Created = created;
    d->Rating = rating;
    d->Id = id;
    d->Artical = artical;
    d->Hidden = hidden;
}

Formular::Formular(const Formular &other)
    : PropertiesOwner()
    , BRELVIK_HEADER_PROPERTIES
    , d(other.d)
{
}

Formular &Formular::operator=(const Formular &other)
{
    // Share the other block; the fields stay bound to this record.
    d = other.d;
    return *this;
}

Formular::~Formular() = default;
