/*
 * Downloads one document and shows it in a text browser that fetches nothing itself. The
 * constructor builds the view and starts load(), which sends the request, decodes the body,
 * removes scripts from markup and reports through one of two callbacks. Clicked links reach
 * openLink, which scrolls within the document or hands web addresses to the system. The documents'
 * base address is shared by the whole process: an override if one is set, else the build setting.
 */
#include "widgets/legal_web_content.h"

#include "base/api_config.h"
#include "services/plain_http_client.h"

#include <QDesktopServices>
#include <QImage>
#include <QTextDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace quorvel {

Q_LOGGING_CATEGORY(lcLegal, "quorvel.legal")

namespace {

const QString kTermsPath = QStringLiteral("/files/docs/boarding.html");

// Empty means the build setting applies. A function-local static is constructed on first use, so
// it does not depend on the order in which files initialize their globals.
std::optional<QUrl> &documentsOverride()
{
    static std::optional<QUrl> base;
    return base;
}

QString decodeBody(const HttpResponse &response)
{
    const QByteArray type = response.header("Content-Type").value_or(QByteArray()).toLower();
    // The header is lower-cased before matching, so "text/html; charset=ISO-8859-1" captures
    // "iso-8859-1". A missing charset, or one Qt has no decoder for, falls through to UTF-8.
    static const QRegularExpression charsetPattern(QStringLiteral("charset=\"?([a-z0-9._:-]+)"));
    const auto match = charsetPattern.match(QString::fromLatin1(type));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(response.body);
    }
    return QString::fromUtf8(response.body);
}

// The declared type decides first, and only an undecided one leads to a look at the text. Without
// a header, "  <p>Terms" counts as markup because its first character after trimming is "<".
bool isMarkup(const HttpResponse &response, const QString &text)
{
    const QByteArray type = response.header("Content-Type").value_or(QByteArray()).toLower();
    if (type.contains("html"))
        return true;
    if (type.startsWith("text/plain"))
        return false;
    return text.trimmed().startsWith(QLatin1Char('<'));
}

// Script and style blocks would otherwise show their source as text; nothing of them runs here.
QString withoutScripts(QString html)
{
    // The back-reference requires the closing tag to match the opening one, and the lazy match
    // stops at the first such tag, so text between two scripts survives.
    static const QRegularExpression blocks(QStringLiteral("<(script|noscript|template)\\b[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression loose(QStringLiteral("<script\\b[^>]*>.*"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // Closed blocks have to go first: the second pattern runs to the end of the text and would
    // otherwise cut everything after the first script, closed or not.
    html.remove(blocks);
    html.remove(loose); // an unclosed script swallows the rest, as a browser would
    return html;
}

} // namespace

DocumentBrowser::DocumentBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    // Clicks then only emit anchorClicked and the browser does not navigate by itself; openLink
    // decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant DocumentBrowser::loadResource(int type, const QUrl &)
{
    // An empty picture instead of the "missing picture" mark: the page reads as if it had none.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        // A new QImage has uninitialized pixels, which could show up as a coloured dot.
        blank.fill(Qt::transparent);
        return blank;
    }
    return QVariant();
}

LegalWebContent::LegalWebContent(const QUrl &url, std::function<void()> onLoaded, std::function<void()> onError,
                                 QWidget *parent)
    : QWidget(parent)
    , url_(url)
    , onLoaded_(std::move(onLoaded))
    , onError_(std::move(onError))
{
    setObjectName(QStringLiteral("legalWebContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new DocumentBrowser(this);
    browser_->setObjectName(QStringLiteral("legalDocument"));
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setStyleSheet(
        QStringLiteral("QTextBrowser#legalDocument { border: none; border-radius: 0; padding: 0; }"));
    browser_->document()->setDocumentMargin(16);
    layout->addWidget(browser_);
    http_ = new PlainHttpClient(this);
    connect(browser_, &QTextBrowser::anchorClicked, this, &LegalWebContent::openLink);
    // Comes last because the coroutine starts running at once and needs the browser and the HTTP
    // client.
    load();
}

QCoro::Task<void> LegalWebContent::load()
{
    // The widget may be destroyed while the request is under way. After the wait no member may be
    // touched until this pointer has been tested.
    QPointer<LegalWebContent> self(this);
    HttpRequest request;
    request.url = url_;
    request.setHeader("Accept", "text/html, text/plain;q=0.9");
    HttpResult result = HttpResult::failed(QStringLiteral("not sent"));
    try {
        result = co_await http_->send(request);
    } catch (const std::exception &e) {
        // An exception becomes a failed result, so it takes the same path as any other failure
        // below.
        result = HttpResult::failed(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // A reply alone is not enough: a 404 arrives as a response, yet it counts as a failure and is
    // logged by its status code.
    const bool ok = result.ok() && result.statusCode() >= 200 && result.statusCode() < 300;
    if (!ok) {
        qCWarning(lcLegal).noquote() << QStringLiteral("LegalWebContent: failed to load %1: %2")
                                            .arg(url_.toString(),
                                                 result.ok() ? QString::number(result.statusCode()) : result.error());
        // Called through a local copy, so the function stays alive even if it destroys this widget
        // and the member with it. The same holds for onLoaded_ below.
        if (const auto failed = onError_)
            failed();
        co_return;
    }
    const QString text = decodeBody(result.response());
    if (isMarkup(result.response(), text))
        browser_->setHtml(withoutScripts(text));
    else
        browser_->setPlainText(text);
    if (const auto loaded = onLoaded_)
        loaded();
}

void LegalWebContent::openLink(const QUrl &url)
{
    // In-page anchors move within the document; other addresses go to the browser when they are web pages.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        browser_->scrollToAnchor(url.fragment());
        return;
    }
    // A relative link such as "privacy.html" replaces the last part of this document's path.
    // "other.html#fees" comes here as well, since it has a path; only a bare "#fees" scrolls.
    const QUrl absolute = url_.resolved(url);
    if (isOpenableLink(absolute))
        QDesktopServices::openUrl(absolute);
}

bool LegalWebContent::isOpenableLink(const QUrl &url)
{
    // A mailto link fails for want of a host, a file link by its scheme.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QUrl LegalWebContent::termsUrl()
{
    QUrl url = documentsBase();
    QString path = url.path();
    // The appended path begins with a slash, so those at the end of the base go first: "/app/"
    // gives "/app/files/docs/boarding.html", and "/" gives "/files/docs/boarding.html".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + kTermsPath);
    return url;
}

QUrl LegalWebContent::documentsBase()
{
    if (documentsOverride())
        return *documentsOverride();
    return QUrl(QStringLiteral(QUORVEL_DOCUMENTS_URL));
}

bool LegalWebContent::setDocumentsBase(const QUrl &base)
{
    if (!ApiConfig::isAllowedBase(base))
        return false;
    documentsOverride() = base;
    return true;
}

void LegalWebContent::resetDocumentsBase() { documentsOverride().reset(); }

} // namespace quorvel
