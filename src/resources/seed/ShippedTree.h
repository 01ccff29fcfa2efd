#pragma once

#include <QString>
#include <QStringList>

class KVFileRMService;
struct MaterialsTable;

// Makes the program's shared folder from the seed files: the materials
// database "User/USR1/" (materials file, loop file, an empty formulas folder)
// merged from "brelvik.csv" the way a dropped materials CSV is (each
// material's odour description then taken from its descriptors), the wizard's
// definitions "godwizard.ini", the formats database "Formats/FormatDB.DAT"
// with one description per row of "families.csv", the advertisement pictures
// "pic/1.ADS" to "pic/3.ADS" (drawn here, see ShippedPictures), and the folders
// "Stock/" and "Translations/", empty: the seed has no stock, and the program
// no message catalogues of its own yet.
//
// The tree is built beside the target folder and put in its place only when
// every step succeeded and every seed row reads back from the store as it
// stands in its file, so a failed build leaves no half-made tree behind.
class ShippedTree
{
public:
    ShippedTree(const QString &seedFolder, const QString &treeFolder);

    bool build();
    // Why build() failed, naming the seed file and row where one is at fault.
    QString error() const { return m_error; }
    // Notes for the build's output (names shortened to the record's width).
    QStringList notes() const { return m_notes; }

private:
    bool fail(const QString &text);
    bool makeDatabase(const QString &tree, const QString &scratch);
    bool fillOdourDescriptions(KVFileRMService &store, const MaterialsTable &table);
    bool checkDatabase(const QString &tree, const QString &scratch);
    bool makeFormats(const QString &tree);

    QString m_seed;
    QString m_tree;
    QString m_error;
    QStringList m_notes;
};
