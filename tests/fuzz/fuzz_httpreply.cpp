// A reply of the maker's servers as the network service reads it: the test
// of each request kind's body (the catalogue files parsed as tables, web
// pages and cut replies refused) and the JSON answers.
#include "FuzzSupport.h"
#include "HttpService.h"

namespace {

const QByteArray catalogue("id,sku,name,description,image,price\n"
                           "12,3RM00012,Rose oxide,\"fresh, green\",img/ro.png,12.50\n");
const QByteArray materials("id,Reference,Artical,Synonym\n12,3RM00012,Rose oxide,\"laevo\"\n");

} // namespace

void writeSeeds(const QString &dir)
{
    // The first byte picks the request kind, the rest is the body.
    auto seed = [&dir](const char *name, int action, const QByteArray &body) {
        Fuzz::addSeed(dir, QString::fromLatin1(name), char(action) + body);
    };
    seed("catalogue", HttpService::CatalogCsv, catalogue);
    seed("materials", HttpService::BrelvikCsv, materials);
    seed("dates", HttpService::CsvDates,
         R"({"catalog.csv":"2026-11-02 10:00:00","brelvik.csv":"2026-12-01 08:30:00"})");
    seed("login", HttpService::GetToken, R"({"statusCode":"000","access_token":"abc"} x)");
    seed("page", HttpService::PictureFile, "<!DOCTYPE html><html><body>gone</body></html>");
    seed("number", HttpService::LatestVersionNumber, "20261205\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int action = data[0] % (HttpService::SendItem + 1);
    const QByteArray body = Fuzz::bytes(data + 1, size - 1);
    HttpService::replyRefusal(action, 200, body, -1, QString());
    HttpService::replyRefusal(action, 200, body, body.size(), QStringLiteral("text/csv"));
    HttpService::parseJson(body);
    return 0;
}
