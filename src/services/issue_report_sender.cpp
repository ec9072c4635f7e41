/*
 * Turns a member's report into a compact JSON document and posts it once to the issue-report host.
 * Sending first derives the endpoint from the base address, and a base that is not allowed stops
 * it before a request is built. Every failure ends as false with a warning in the log, so the
 * caller learns only whether the report was accepted.
 */
#include "services/issue_report_sender.h"

#include "base/api_config.h"
#include "base/log.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/plain_http_client.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel {

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const QStringList &issueTypeLabels()
{
    static const QStringList labels{QStringLiteral("Aesthetic Issue"), QStringLiteral("Scouting Issue"),
                                    QStringLiteral("Network Issue"), QStringLiteral("Other Functionality Issue"),
                                    QStringLiteral("Feature Request")};
    return labels;
}

// Absent data is replaced by fixed words, so the four keys about the reporter are present in every
// report.
QByteArray issueReportBody(const IssueReport &report)
{
    // A team named "Robots" with number 12 is sent as "Robots (#12)"; without a team the texts are
    // "No team" and "N/A".
    const QJsonObject by{
        {QStringLiteral("name"), report.username},
        {QStringLiteral("uuid"), report.accountId.value_or(QStringLiteral("unknown"))},
        {QStringLiteral("team"), report.team ? report.team->name + QStringLiteral(" (#") + report.team->teamNumber +
                                                   QLatin1Char(')')
                                             : QStringLiteral("No team")},
        {QStringLiteral("team_code"), report.team ? report.team->teamCode : QStringLiteral("N/A")},
    };
    const QJsonObject document{
        {QStringLiteral("issue_type"), report.issueType},
        {QStringLiteral("description"), report.description.trimmed()},
        {QStringLiteral("reported_by"), by},
        {QStringLiteral("reported_at"), Clock::instance().nowUtc().toIsoString()},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

IssueReportSender::IssueReportSender(QUrl base, QObject *parent)
    : QObject(parent)
    , base_(std::move(base))
    , http_(new PlainHttpClient(this))
{
}

IssueReportSender::~IssueReportSender() = default;

QUrl IssueReportSender::defaultBase() { return QUrl(QStringLiteral(QUORVEL_ISSUE_REPORT_URL)); }

// Built from the base on each call; the empty QUrl returned for a refused base is what send()
// recognises as invalid.
QUrl IssueReportSender::endpoint() const
{
    if (!ApiConfig::isAllowedBase(base_))
        return {};
    QUrl url = base_;
    QString path = url.path();
    // Trailing slashes go first, so that the joined path has a single one: "/api//" gives
    // "/api/issue-reports", and "/" gives "/issue-reports".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/issue-reports"));
    return url;
}

// The report is taken by value, so it stays valid in the coroutine while the caller goes on.
QCoro::Task<bool> IssueReportSender::send(IssueReport report)
{
    const QUrl url = endpoint();
    if (!url.isValid()) {
        qCWarning(lcNet).noquote() << QStringLiteral("IssueReportSender: the issue-report host is not allowed");
        co_return false;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = issueReportBody(report);
    QPointer<PlainHttpClient> http = http_;
    const HttpResult result = co_await http->send(request, Timings::current().issueReportTimeout);
    // Not ok means that the exchange itself failed; an answer with an error status passes here and
    // is judged by the range below.
    if (!result.ok()) {
        qCWarning(lcNet).noquote() << QStringLiteral("IssueReportSender: ") + result.error();
        co_return false;
    }
    const int status = result.statusCode();
    // Only 200 to 299 counts as accepted: 204 gives true, while 302 and 500 are logged and give
    // false.
    if (status < 200 || status > 299)
        qCWarning(lcNet).noquote() << QStringLiteral("IssueReportSender: status %1").arg(status);
    co_return status >= 200 && status <= 299;
}

} // namespace quorvel
