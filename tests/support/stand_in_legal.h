#pragma once

#include "stand_in_backend.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvel::test {

// The documents host on a stand-in: the terms of service at "<base>/files/docs/boarding.html",
// where the base is the backend's address with a path of its own ("/docs"), so the documents
// share the port with the REST routes without sharing their paths.
class StandInLegal {
public:
    explicit StandInLegal(StandInBackend &backend, QString basePath = QStringLiteral("/docs"));

    // What to point the documents host at.
    QUrl documentsBase() const;
    QString termsPath() const { return basePath_ + QStringLiteral("/files/docs/boarding.html"); }

    // Serves this page (status and body) from now on; the default is defaultTermsPage() with 200.
    void setTermsPage(const QByteArray &html, int status = 200);
    int requestCount() const { return backend_.countOf("GET", termsPath()); }

    // A small terms page with a heading, a paragraph, a link, a picture from elsewhere and a
    // script that would write into the page if anything ran it.
    static QByteArray defaultTermsPage();
    static QString headingText() { return QStringLiteral("Quorvel Terms of Service"); }
    static QString scriptMarker() { return QStringLiteral("SCRIPT-RAN"); }

private:
    StandInBackend &backend_;
    QString basePath_;
};

} // namespace quorvel::test
