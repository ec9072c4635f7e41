#include "stand_in_pages.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace quorvel::test {

namespace {

ScriptedReply html(const QByteArray &body) { return ScriptedReply::text(200, body, "text/html; charset=utf-8"); }

} // namespace

QByteArray samplePng()
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    // A one-pixel line at half height (row 18 of 36) keeps the picture from being a single flat
    // colour.
    for (int x = 0; x < 64; ++x)
        image.setPixelColor(x, 18, QColor(250, 200, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing; the buffer then fills bytes directly.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void installStandInPages(StandInBackend &backend)
{
    // The title holds an entity and the description holds markup, so a reader has to decode the
    // one and deal with the other. The image address is relative and needs the page's address to
    // resolve.
    backend.setReply("GET", "/pages/article",
                     html(R"(<html><head><title>Ignored</title>)"
                          R"(<meta property="og:title" content="Tom &amp; Jerry">)"
                          R"(<meta name="twitter:description" content="<b>Cat</b> and mouse">)"
                          R"(<meta property="og:image" content="/img/a.png">)"
                          R"(<meta property="og:site_name" content="Cartoons"></head><body>x</body></html>)"));
    backend.setReply("GET", "/pages/titled",
                     html("<html><head><title>Build Season Notes</title>"
                          "<meta name=\"description\" content=\"What we learned\"></head></html>"));
    backend.setReply("GET", "/pages/site-only", html(R"(<meta property="og:site_name" content="Nothing else">)"));
    backend.setReply("GET", "/pages/missing", ScriptedReply::detail(404, "Not Found"));
    // The body has a usable og:title, so the content type alone tells this reply from a page.
    backend.setReply("GET", "/pages/plain",
                     ScriptedReply::text(200, R"(<meta property="og:title" content="Not a page">)", "text/plain"));
    QByteArray big = R"(<html><head><meta property="og:title" content="Big page">)";
    // The tag comes before 5,242,880 bytes of filler, so a reader that stops early can still find
    // the title.
    big += QByteArray(5 * 1024 * 1024, 'x');
    backend.setReply("GET", "/pages/big", html(big));
    ScriptedReply cookie = html("<title>Cookie page</title>");
    cookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=secret; Path=/")));
    backend.setReply("GET", "/pages/cookie", cookie);
    backend.setReply("GET", "/img/a.png", ScriptedReply::text(200, samplePng(), "image/png"));
    backend.setReply("GET", "/img/broken.png", ScriptedReply::text(200, "not a picture", "image/png"));
    // The data starts as a valid PNG and the zero bytes after it add 22,020,096 bytes, so it is
    // the size that stands out, not a bad header.
    backend.setReply("GET", "/img/huge.png",
                     ScriptedReply::text(200, samplePng() + QByteArray(21 * 1024 * 1024, '\0'), "image/png"));
}

void setRedirect(StandInBackend &backend, const QString &target)
{
    ScriptedReply moved = ScriptedReply::text(302, QByteArray());
    moved.headers.append(qMakePair(QByteArray("Location"), target.toUtf8()));
    backend.setReply("GET", "/pages/redirect", moved);
}

QString pageUrl(StandInBackend &backend, const QString &name)
{
    return backend.baseUrl().toString() + QStringLiteral("/pages/") + name;
}

QString imageUrl(StandInBackend &backend, const QString &name)
{
    return backend.baseUrl().toString() + QStringLiteral("/img/") + name;
}

} // namespace quorvel::test
