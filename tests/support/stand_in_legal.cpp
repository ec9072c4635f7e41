/*
 * Puts one terms-of-service page on the backend simulation and works out the base address that
 * leads to it. Constructing the object installs the default page; setTermsPage can replace its
 * body and status later at the same path.
 */
#include "stand_in_legal.h"

#include "backend_sim/content.h"

namespace quorvel::test {

StandInLegal::StandInLegal(StandInBackend &backend)
    : backend_(backend)
{
    setTermsPage(defaultTermsPage());
}

QUrl StandInLegal::documentsBase() const
{
    QUrl base = backend_.baseUrl();
    // Keeps what stands before the first "/files/": "/docs/files/docs/boarding.html" gives the
    // base path "/docs".
    base.setPath(termsPath().section(QStringLiteral("/files/"), 0, 0));
    return base;
}

QString StandInLegal::termsPath() const { return sim::Content::termsPath; }

void StandInLegal::setTermsPage(const QByteArray &html, int status)
{
    backend_.sim().content().setFile(termsPath(), html, "text/html; charset=utf-8", status);
}

QByteArray StandInLegal::defaultTermsPage()
{
    // headingText and scriptMarker repeat words of this page, so they must change together with
    // it.
    return QByteArrayLiteral("<!DOCTYPE html><html><head><title>Terms</title>"
                             "<script>document.write('SCRIPT-RAN');</script></head><body>"
                             "<h1>Quorvel Terms of Service</h1>"
                             "<p>By using Quorvel you agree to scout fairly and share data with your team.</p>"
                             "<p><img src=\"http://127.0.0.1:9/tracker.png\" alt=\"\">"
                             "Questions? <a href=\"https://quorvel.app/contact\">Contact us</a>.</p>"
                             "<script type=\"text/javascript\">alert('SCRIPT-RAN')</script>"
                             "</body></html>");
}

} // namespace quorvel::test
