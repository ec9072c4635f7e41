#include "stand_in_legal.h"

namespace quorvel::test {

StandInLegal::StandInLegal(StandInBackend &backend, QString basePath)
    : backend_(backend)
    , basePath_(std::move(basePath))
{
    setTermsPage(defaultTermsPage());
}

QUrl StandInLegal::documentsBase() const
{
    QUrl base = backend_.baseUrl();
    base.setPath(basePath_);
    return base;
}

void StandInLegal::setTermsPage(const QByteArray &html, int status)
{
    backend_.setReply("GET", termsPath(), ScriptedReply::text(status, html, "text/html; charset=utf-8"));
}

QByteArray StandInLegal::defaultTermsPage()
{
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
