/*
 * Keeps a table of files in memory, keyed by full request path, and serves them through three
 * routes. The constructor registers the routes and places the terms page; seedDemo adds an index,
 * manifests and PDFs for two seasons, and setFile or removeFile can change the table at any later
 * time. All replies go through serve, which fills in the request's own address in JSON files, so
 * the stored manifests need not know the host or port.
 */
#include "content.h"

#include "demo_manual/demo_manual.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace quorvel::sim {

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

QJsonObject demoManifest(int year)
{
    QJsonArray sections;
    const auto &list = demo_manual::sections();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A section ends on the page before the next one starts, and the last ends with the
        // manual: Introduction starts at 1 and Game Overview at 3, so it gets pages 1 to 2, while
        // Tournaments gets 21 to 24. This needs the table to be in ascending page order.
        const int end = i + 1 < list.size() ? list[i + 1].startPage - 1 : demo_manual::pageCount;
        sections.append(QJsonObject{{"slug", QString::fromUtf8(list[i].slug)},
                                    {"title", QString::fromUtf8(list[i].title)},
                                    {"startPage", list[i].startPage},
                                    {"endPage", end}});
    }
    return QJsonObject{
        {"schemaVersion", 1},
        {"year", year},
        {"title", QStringLiteral("%1 Demo Game Manual").arg(year)},
        {"pdfUrl", QStringLiteral("{origin}") + Content::manualsPath + QStringLiteral("/%1.pdf").arg(year)},
        {"pdfPageCount", demo_manual::pageCount},
        {"publishedAt", QStringLiteral("%1-01-10T12:00:00Z").arg(year)},
        {"sections", sections},
    };
}

} // namespace

Content::Content(Router &router)
{
    // One handler is enough for all routes, because serve looks the file up by the whole path and
    // not by the part matched by "{}".
    const auto serveFile = [this](const Request &r) { return serve(r); };
    router.add("GET", manifestsPath + QStringLiteral("/{}"), serveFile);
    router.add("GET", manualsPath + QStringLiteral("/{}"), serveFile);
    router.add("GET", termsPath, serveFile);
    setFile(termsPath, demoTermsPage(), "text/html; charset=utf-8");
}

void Content::setFile(const QString &path, const QByteArray &body, const QByteArray &contentType, int status)
{
    files_.insert(path, File{body, contentType, status});
}

void Content::removeFile(const QString &path) { files_.remove(path); }

Reply Content::serve(const Request &request) const
{
    // A path that matches a route but has no entry, such as a year that was not seeded, answers
    // 404.
    const auto it = files_.constFind(request.path);
    if (it == files_.constEnd())
        return Reply::detail(404, QStringLiteral("Not found"));
    // This is a copy, so replacing the placeholder below leaves the stored text intact for
    // requests that come in under another host name.
    QByteArray body = it->body;
    // The prefix test also accepts a type with parameters, such as "application/json;
    // charset=utf-8". PDFs and HTML pages go out unchanged.
    if (it->contentType.startsWith(kJson)) {
        const QByteArray host = request.header("host").isEmpty() ? QByteArray("127.0.0.1") : request.header("host");
        body.replace("{origin}", "http://" + host);
    }
    return Reply::text(it->status, body, it->contentType);
}

void Content::seedDemo(int year)
{
    QJsonArray seasons;
    // For 2025 this makes 2025 "published" and 2024 "archived". Seeding again with another year
    // replaces files at the same paths but leaves those of other years in the table.
    for (const int y : {year, year - 1}) {
        seasons.append(QJsonObject{{"year", y},
                                   {"title", QStringLiteral("%1 Demo Game Manual").arg(y)},
                                   {"status", y == year ? "published" : "archived"},
                                   {"manifestUrl", QString::number(y)}});
        setFile(manifestsPath + QStringLiteral("/%1.json").arg(y),
                QJsonDocument(demoManifest(y)).toJson(QJsonDocument::Compact), kJson);
        // Both years share one PDF, which fits since both manifests are built from the same
        // section table.
        setFile(manualsPath + QStringLiteral("/%1.pdf").arg(y), demoManualPdf(), "application/pdf");
    }
    const QJsonObject index{{"schemaVersion", 1}, {"competition", "frc"}, {"currentSeason", year}, {"seasons", seasons}};
    setFile(manifestsPath + QStringLiteral("/index.json"), QJsonDocument(index).toJson(QJsonDocument::Compact), kJson);
}

QByteArray Content::demoTermsPage()
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Terms</title></head><body>"
                             "<h1>Demo Terms of Service</h1>"
                             "<p>This is made-up text served by the stand-in backend. Quorvel helps your team "
                             "scout matches and share what it sees; be fair to other teams and keep shared data "
                             "inside your team.</p>"
                             "<h2>Privacy</h2>"
                             "<p>The demo keeps your account, team and reports on this machine only. Nothing is "
                             "sent anywhere else.</p>"
                             "</body></html>");
}

QByteArray Content::demoManualPdf()
{
    // The PDF is a resource built into the program, so failing to open it is treated as a broken
    // build and throws.
    QFile file(QStringLiteral(":/backend_sim/demo_manual.pdf"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demo manual is missing from the program");
    return file.readAll();
}

} // namespace quorvel::sim
