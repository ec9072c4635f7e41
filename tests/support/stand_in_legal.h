#pragma once

#include "stand_in_backend.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvel::test {

// The documents host of the simulation (sim::Content): the terms of service at
// "<base>/files/docs/boarding.html", where the base is the backend's address with the path
// "/docs", so the documents share the port with the REST routes without sharing their paths.
// The tests serve a page of their own there (defaultTermsPage) in place of the demo text.
class StandInLegal {
public:
    explicit StandInLegal(StandInBackend &backend);

    // What to point the documents host at.
    QUrl documentsBase() const;
    QString termsPath() const;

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
};

} // namespace quorvel::test
