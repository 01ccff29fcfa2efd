/*
 * Holds the contents of one sample order and turns them into the named text parts of a form post.
 * The constructor copies its arguments into public members, and formParts() builds the list from
 * their current values on each call. Nothing is checked here, so empty texts are passed on as they
 * are.
 */
#include "SampleOrder.h"

// The ten test flags stand side by side as plain bools, so two swapped arguments still compile and
// would order the wrong sample kind. Callers have to keep exactly this order.
SampleOrder::SampleOrder(const QString &name, const QString &email, const QString &addressPhone,
                         const QString &projectName, const QString &formula, int quantity,
                         bool modification, const QString &objectives, bool testCologne,
                         bool testPerfume, bool testCream, bool testLotion, bool testShower,
                         bool testShampoo, bool testConditioner, bool testSoapBar,
                         bool testSodiumSoap, bool testOther, const QString &otherInfo)
    : name(name)
    , email(email)
    , addressPhone(addressPhone)
    , projectName(projectName)
    , formula(formula)
    , quantity(quantity)
    , modification(modification)
    , objectives(objectives)
    , testCologne(testCologne)
    , testPerfume(testPerfume)
    , testCream(testCream)
    , testLotion(testLotion)
    , testShower(testShower)
    , testShampoo(testShampoo)
    , testConditioner(testConditioner)
    , testSoapBar(testSoapBar)
    , testSodiumSoap(testSodiumSoap)
    , testOther(testOther)
    , otherInfo(otherInfo)
{
}

QVector<QPair<QString, QString>> SampleOrder::formParts() const
{
    // These six parts are present in each order, even when their text is empty. The quantity goes
    // out as bare digits, without its unit.
    QVector<QPair<QString, QString>> parts {
        { QStringLiteral("custName"), name },
        { QStringLiteral("custEmail"), email },
        { QStringLiteral("custAddress"), addressPhone },
        { QStringLiteral("custProject"), projectName },
        { QStringLiteral("custFormula"), formula },
        { QStringLiteral("custSample"), QString::number(quantity) },
    };
    // The leading and trailing blanks belong to the texts the order form expects.
    const struct
    {
        // A row ties a flag to its part name and text, and the row order is the posting order.
        // Part names do not always follow the members: testConditioner posts as chbHair and
        // testSoapBar as chbSoap.
        bool chosen;
        const char *part;
        const char *text;
    } kinds[] = {
        { testCologne, "chbCologne", " Cologne 7 cc - 5% perfume in alcohol and water " },
        { testPerfume, "chbPerfume", " Perfume 7 cc - 25% perfume in alcohol " },
        { testCream, "chbCream", " Cream 25 gram - 0.50% perfume in moisturising cream base" },
        { testLotion, "chbLotion", " Lotion 25 grams - 0.50% perfume in light lotion base " },
        { testShower, "chbShower",
          " Shower Gel 30 grams - 1% perfume in clear surfactant shower gel " },
        { testShampoo, "chbShampoo",
          " Shampoo 30 grams - 1% perfume in clear surfactant based shampoo" },
        { testConditioner, "chbHair",
          " Hair Conditioner 30 grams - 1% perfume in cationic surfactant base" },
        { testSoapBar, "chbSoap", " Soap Bar - 50 grams 1.5% perfume in clear melt and pour type" },
        { testSodiumSoap, "chbSodiumSoap",
          " Sodium Soap - 50 grams 1.5% perfume in soft sodium soap solution" },
        { testOther, "chbOthers",
          " Other Applications - include your requirements in the remarks section below" },
    };
    // A kind that is not chosen has no part at all, rather than an empty one. With only cream and
    // lotion chosen and no modification, the list has 6 + 2 + 2 = 10 parts.
    for (const auto &kind : kinds)
        if (kind.chosen)
            parts.append({ QString::fromLatin1(kind.part), QString::fromLatin1(kind.text) });
    if (modification)
        parts.append({ QStringLiteral("chbModification"), QStringLiteral("Perfumers Modification") });
    parts.append({ QStringLiteral("custObjective"), objectives });
    parts.append({ QStringLiteral("custRemarks"), otherInfo });
    return parts;
}
