// The small settings files: units, currency, odour-design definitions and
// the engine's variables and synonyms, database names, backups and update
// options, all read from the same INI input.
#include "BrelvikConfig.h"
#include "Currency.h"
#include "FuzzSupport.h"
#include "KVFileDatabase.h"
#include "KVFileRMService.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QFile>

#include <cmath>

void writeSeeds(const QString &dir)
{
    const QString ini = Fuzz::scratch() + QStringLiteral("/seed.ini");
    KVFileDatabase db(ini, QString(), ini, ini);
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    db.readMeasureUnits(units); // no file: writes the default units
    Fuzz::addSeed(dir, QStringLiteral("units"), Fuzz::readFile(ini));
    QFile::remove(ini);
    Currency *currency = Singleton<Currency>::instance();
    currency->setDisplayedSign(QStringLiteral("€"));
    currency->setExchangeRate(0.92);
    db.writeCurrencySettings(currency);
    Odosets weights;
    weights['A'] = 20;
    weights['M'] = 0.5;
    db.saveGodDefinition(QStringLiteral("Rose Oud"), weights);
    Fuzz::addSeed(dir, QStringLiteral("currency-and-definitions"), Fuzz::readFile(ini));
    // Stored variants, which Qt's reader decodes with list counts of their own:
    // a short string list, a list in a list (quoted, second in a list), a
    // date-time.
    const QByteArray variants("[GODVariables]\nWords=@Variant(\\0\\0\\0\\v\\0\\0\\0\\x1"
                             "\\0\\0\\0\\x2\\0x)\n"
                             "Nested=x, \"@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\v"
                             "\\0\\0\\0\\0)\"\n"
                             "When=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8e"
                             "\\xd0\\x4\\xea\\t\\xa0\\0)\n");
    Fuzz::addSeed(dir, QStringLiteral("variants"), variants);
    // After a UTF-8 byte order mark the reader takes plain bytes as UTF-8.
    Fuzz::addSeed(dir, QStringLiteral("variants-utf8"),
                  QByteArray("\xef\xbb\xbf") + variants + "Name=Ros\xc3\xa9\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString ini = Fuzz::writeScratch(QStringLiteral("settings.ini"), Fuzz::bytes(data, size));
    KVFileDatabase db(ini, QString(), ini, ini);
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    db.readMeasureUnits(units);
    for (const MeasureUnit &unit : units->units()) {
        const double c = unit.coefficient();
        if (c != 0.0 && !(std::isfinite(c) && c > 0))
            __builtin_trap(); // a unit that would break every conversion
    }
    Fuzz::writeScratch(QStringLiteral("settings.ini"), Fuzz::bytes(data, size));
    db.readCurrencySettings(Singleton<Currency>::instance());
    for (const QString &name : db.godDefinitionNames())
        db.readGodDefinition(name);

    // The settings store finds both files in the data directory.
    static const bool directory = [] {
        auto *value = new Value(Fuzz::scratch() + QLatin1Char('/'));
        value->setObjectName(QStringLiteral("Directory"));
        Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), value);
        return true;
    }();
    Q_UNUSED(directory);
    const BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    Fuzz::writeScratch(config->wizardIni(), Fuzz::bytes(data, size));
    Fuzz::writeScratch(config->databaseNamesIni(), Fuzz::bytes(data, size));
    config->databaseNames();
    config->nextBackupNumber();
    config->godVariable(QStringLiteral("Depth"), 1.0);
    QStringList words = { QStringLiteral("fresh"), QStringLiteral("soft") };
    config->applyGodSynonyms(words);

    KVFileRMService store(QString(), QString(), Fuzz::scratch(), ini, ini);
    store.listBackups();
    unsigned int options = 0;
    store.customOptions(options);
    return 0;
}
