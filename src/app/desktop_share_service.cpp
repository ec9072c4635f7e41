/*
 * Sets the clipboard text, and shares by opening a mailto address with whatever program the
 * desktop has for it.
 */
#include "app/desktop_share_service.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace quorvel {

void DesktopShareService::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool DesktopShareService::share(const QString &subject, const QString &text)
{
    // Encoding keeps an & in the text from starting another mail field: "a&b" becomes "a%26b".
    const QByteArray address = "mailto:?subject=" + QUrl::toPercentEncoding(subject) +
                               "&body=" + QUrl::toPercentEncoding(text);
    return QDesktopServices::openUrl(QUrl::fromEncoded(address, QUrl::StrictMode));
}

} // namespace quorvel
