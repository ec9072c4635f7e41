/*
 * Takes in issue reports and draws map tiles on request. The constructor registers both routes;
 * accepted reports collect in issueReports_, while tiles keep no state and are computed anew for
 * each request. A tile request has its three path segments checked against the zoom's grid, then
 * generatedTilePng paints the pixels row by row and wraps them in the chunks a PNG needs.
 */
#include "maker_site.h"

#include <QtEndian>
#include <cstdlib>
#include <QJsonValue>
#include <array>

namespace quorvel::sim {

namespace {

constexpr int kTile = 256;
constexpr int kMaxZoom = 19;

// Works a byte at a time through a table built on the first call. The register starts with all
// bits set and is inverted at the end, as the PNG checksum requires.
quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian(png, quint32(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined first.
    const QByteArray typed = QByteArray(type, 4) + data;
    png += typed;
    appendBigEndian(png, crc32(typed));
}

// The ground colour of a tile: a few calm tints, chosen by position.
std::array<quint8, 3> groundOf(int x, int y)
{
    static const std::array<std::array<quint8, 3>, 4> tints{{{0xE8, 0xEE, 0xD8}, {0xDD, 0xEA, 0xD0}, {0xD4, 0xE4, 0xF0},
                                                              {0xEC, 0xE6, 0xD8}}};
    // The mask keeps the index within 0 to 3: x = 1, y = 2 gives 7 + 26 = 33, and 33 & 3 = 1, the
    // second tint.
    return tints[size_t((x * 7 + y * 13) & 3)];
}

// "-1" parses as a number but is still refused, so callers can shift and compare without negative
// values.
bool parseIndex(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

} // namespace

QByteArray generatedTilePng(int z, int x, int y)
{
    const auto ground = groundOf(x, y);
    QByteArray raw;
    // Each row is one filter byte and 256 pixels of 3 bytes, 769 bytes, so the picture takes
    // 196864.
    raw.reserve((kTile * 3 + 1) * kTile);
    for (int row = 0; row < kTile; ++row) {
        raw.append('\0'); // no filter
        for (int col = 0; col < kTile; ++col) {
            const bool edge = row == 0 || col == 0;
            const bool grid = row % 64 == 0 || col % 64 == 0;
            // A road across the tile, its direction by zoom.
            const bool road = std::abs((z % 2 ? col : kTile - col) - row) < 3;
            // The edge wins over the road and the road over the grid. The smallest ground
            // component is 0xD0, so taking off 0x18 cannot wrap around.
            std::array<quint8, 3> px = ground;
            if (edge)
                px = {0xA0, 0xA8, 0xB0};
            else if (road)
                px = {0xFF, 0xFF, 0xFF};
            else if (grid)
                px = {quint8(ground[0] - 0x18), quint8(ground[1] - 0x18), quint8(ground[2] - 0x18)};
            raw.append(char(px[0])).append(char(px[1])).append(char(px[2]));
        }
    }
    QByteArray header;
    appendBigEndian(header, kTile);
    appendBigEndian(header, kTile);
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGB

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw, 6).mid(4)); // qCompress puts the length before the zlib stream
    appendChunk(png, "IEND", QByteArray());
    return png;
}

MakerSite::MakerSite(Router &router)
{
    // The handler keeps this, so the MakerSite must outlive the router's use of the route.
    router.add("POST", QStringLiteral("/issue-reports"), [this](const Request &r) { return receiveIssueReport(r); });
    router.add("GET", QStringLiteral("/tiles/{}/{}/{}"), [](const Request &r) { return tile(r); });
}

Reply MakerSite::receiveIssueReport(const Request &request)
{
    const std::optional<QJsonObject> report = request.jsonObject();
    if (!report || !report->value(QStringLiteral("issue_type")).isString() ||
        report->value(QStringLiteral("description")).toString().trimmed().isEmpty())
        return Reply::detail(422, QStringLiteral("An issue report needs a type and a description"));
    issueReports_.append(*report);
    return Reply::json(201, QJsonObject{{QStringLiteral("status"), QStringLiteral("received")}});
}

Reply MakerSite::tile(const Request &request)
{
    int z = 0, x = 0, y = 0;
    QString last = request.args.value(2);
    if (!last.endsWith(QLatin1String(".png")))
        return Reply::detail(404, QStringLiteral("Not found"));
    last.chop(4);
    // The order matters: z is known to lie within 0 to 19 before it is used as a shift. At zoom 2
    // the valid x and y are 0 to 3.
    if (!parseIndex(request.args.value(0), z) || !parseIndex(request.args.value(1), x) || !parseIndex(last, y) ||
        z > kMaxZoom || x >= (1 << z) || y >= (1 << z))
        return Reply::detail(404, QStringLiteral("Not found"));
    Reply reply = Reply::text(200, generatedTilePng(z, x, y), "image/png");
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=86400")));
    return reply;
}

} // namespace quorvel::sim
