#pragma once

#include "stand_in_backend.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace quorvel::test {

// The content host of a stand-in (sim::Content below "/content"): the manual index, manifests and
// PDFs a test puts there, what the simulation counts per path, and the script layer in front for
// failures (scripted statuses, HTML or broken bodies, silence).
class StandInContent {
public:
    explicit StandInContent(StandInBackend &backend);

    // What to point the content host at: the backend's address + "/content".
    QUrl contentBase() const;
    static QString indexPath();
    static QString manifestPath(const QString &name); // name "2026" gives ".../2026.json"
    static QString pdfPath(int year);
    QUrl pdfUrl(int year) const;

    void setIndex(const QJsonArray &seasons);
    void setIndexText(const QByteArray &text);
    void setManifest(const QString &name, const QJsonObject &manifest);
    void setPdf(int year, const QByteArray &bytes);

    int count(const QString &path) const { return backend_.countOf("GET", path); }

    // A season of the index with its manifest address.
    static QJsonObject season(int year, const QString &title, const QString &manifestUrl);
    // A manifest whose PDF is at pdfUrl, with (slug, title, startPage) sections.
    static QJsonObject manifest(const QUrl &pdfUrl, const QList<std::tuple<QString, QString, int>> &sections);

private:
    StandInBackend &backend_;
};

// A PDF of `pages` pages, "Page k" on page k (needs a QGuiApplication).
QByteArray numberedPdf(int pages);

// A raw HTTP peer: it reads a request and writes the bytes it was given, then closes the
// connection or, when told to stall, keeps it open and silent. For bodies cut short and
// transfers that stop half-way, which a well-behaved server never sends.
class RawResponder : public QObject {
    Q_OBJECT
public:
    explicit RawResponder(QObject *parent = nullptr);
    bool start();
    QUrl url(const QString &path) const;
    void setResponse(const QByteArray &bytes, bool stall) { bytes_ = bytes; stall_ = stall; }
    int connectionCount() const { return connections_; }

private:
    QTcpServer server_;
    QByteArray bytes_;
    bool stall_ = false;
    int connections_ = 0;
};

} // namespace quorvel::test
