#pragma once

#include "router.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace quorvel::sim {

// The content and documents hosts under the backend's own address: the game-manual index,
// manifests and PDFs below "/content/files/", and the terms of service at
// "/docs/files/docs/boarding.html". Files are raw bytes with a content type. A file's text may
// name "{origin}", which is served as the address the request came to (http://<Host>), so a
// manifest can give its PDF's full address.
class Content {
public:
    static inline const QString termsPath = QStringLiteral("/docs/files/docs/boarding.html");
    static inline const QString manifestsPath = QStringLiteral("/content/files/manifests/frc");
    static inline const QString manualsPath = QStringLiteral("/content/files/manuals");

    explicit Content(Router &router);

    // Serves these bytes at the path (status 200 unless given); replaces what was there.
    void setFile(const QString &path, const QByteArray &body, const QByteArray &contentType, int status = 200);
    void removeFile(const QString &path);

    // The demo manuals: an index of this year's and last year's seasons, a manifest for each and
    // the demo PDF for both.
    void seedDemo(int year);

    // The terms page every simulation starts with: short made-up text.
    static QByteArray demoTermsPage();
    // The demo PDF carried in the library.
    static QByteArray demoManualPdf();

private:
    struct File {
        QByteArray body;
        QByteArray contentType;
        int status = 200;
    };
    Reply serve(const Request &request) const;

    QHash<QString, File> files_;
};

} // namespace quorvel::sim
