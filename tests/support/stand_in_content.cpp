/*
 * Serves manual content to tests: an index of seasons, a manifest for each name and PDFs by year,
 * stored as files in the simulation's content under the paths built here. The static builders make
 * the JSON documents, and the setters store them or raw bytes under the matching path.
 * RawResponder stands apart from the simulation and writes fixed bytes to a socket, for replies
 * that a proper server would not give.
 */
#include "stand_in_content.h"

#include "backend_sim/content.h"
#include "backend_sim/demo_manual/numbered_pdf.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTcpSocket>

namespace quorvel::test {

StandInContent::StandInContent(StandInBackend &backend)
    : backend_(backend)
{
    backend_.setRecording(true);
}

QUrl StandInContent::contentBase() const
{
    // Just the path is replaced; scheme, host and port come from the running backend, so start it
    // first.
    QUrl base = backend_.baseUrl();
    base.setPath(QStringLiteral("/content"));
    return base;
}

QString StandInContent::indexPath() { return sim::Content::manifestsPath + QStringLiteral("/index.json"); }
QString StandInContent::manifestPath(const QString &name)
{
    return sim::Content::manifestsPath + QLatin1Char('/') + name + QStringLiteral(".json");
}
QString StandInContent::pdfPath(int year) { return sim::Content::manualsPath + QStringLiteral("/%1.pdf").arg(year); }

QUrl StandInContent::pdfUrl(int year) const
{
    QUrl url = backend_.baseUrl();
    url.setPath(pdfPath(year));
    return url;
}

void StandInContent::setIndex(const QJsonArray &seasons)
{
    setIndexText(QJsonDocument(QJsonObject{{"seasons", seasons}}).toJson(QJsonDocument::Compact));
}

// The text is stored unparsed, which lets a test serve an index that is not valid JSON.
void StandInContent::setIndexText(const QByteArray &text)
{
    backend_.sim().content().setFile(indexPath(), text, "application/json");
}

void StandInContent::setManifest(const QString &name, const QJsonObject &manifest)
{
    backend_.sim().content().setFile(manifestPath(name), QJsonDocument(manifest).toJson(QJsonDocument::Compact),
                                     "application/json");
}

// The bytes are not checked, so they need not form a PDF although they are served as one.
void StandInContent::setPdf(int year, const QByteArray &bytes)
{
    backend_.sim().content().setFile(pdfPath(year), bytes, "application/pdf");
}

QJsonObject StandInContent::season(int year, const QString &title, const QString &manifestUrl)
{
    return QJsonObject{{"year", year}, {"title", title}, {"manifestUrl", manifestUrl}};
}

// The sections keep the order of the list, and neither that order nor the start pages are checked.
QJsonObject StandInContent::manifest(const QUrl &pdfUrl, const QList<std::tuple<QString, QString, int>> &sections)
{
    QJsonArray list;
    for (const auto &[slug, title, start] : sections)
        list.append(QJsonObject{{"slug", slug}, {"title", title}, {"startPage", start}});
    return QJsonObject{{"pdfUrl", pdfUrl.toString()}, {"sections", list}};
}

QByteArray numberedPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    sim::writeNumberedPdf(buffer, pages);
    return buffer.data();
}

RawResponder::RawResponder(QObject *parent)
    : QObject(parent)
{
    // Each connection gets the bytes once, as soon as the first part of a request arrives, without
    // waiting for its end.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                // A request can arrive in several pieces, each raising readyRead. The mark sits on
                // the socket, so a second piece is dropped while a new connection still gets its
                // answer.
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write(bytes_);
                socket->flush();
                // disconnectFromHost sends what is still waiting before it closes. When stalling,
                // the socket stays open, so a client that was promised more bytes keeps waiting
                // for them.
                if (!stall_)
                    socket->disconnectFromHost();
            });
        }
    });
}

bool RawResponder::start() { return server_.listen(QHostAddress::LocalHost, 0); }

// The path follows the port directly and so must begin with "/".
QUrl RawResponder::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

} // namespace quorvel::test
