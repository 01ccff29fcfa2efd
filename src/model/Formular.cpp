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

Formular::Formular()
    : BRELVIK_HEADER_PROPERTIES
    , d(new FormularData)
{
}

Formular::Formular(const QString &name, const QString &code, const QString &memo, double price,
                   const QDateTime &created, int rating, qint64 id, int artical, bool hidden)
    : Formular()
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
