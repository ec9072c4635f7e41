#include "app/desktop_share_service.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>

namespace quorvel {

void DesktopShareService::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool DesktopShareService::share(const QString &subject, const QString &text)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    QUrl mail(QStringLiteral("mailto:"));
    mail.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return QDesktopServices::openUrl(mail);
}

} // namespace quorvel
