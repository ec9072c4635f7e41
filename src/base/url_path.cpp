/*
 * Builds URL paths, escaping each variable argument before it is joined, so an argument's own
 * slashes cannot add segments.
 */
#include "base/url_path.h"

#include <QUrl>

namespace quorvel {

QString encodePathSegment(const QString &segment)
{
    // Non-ASCII text becomes percent-encoded UTF-8, so the result is plain ASCII and Latin-1 loses
    // nothing.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // "." and ".." would still be read as dot segments; encode their dots.
    if (encoded == QLatin1String(".") || encoded == QLatin1String(".."))
        encoded.replace(QLatin1Char('.'), QLatin1String("%2E"));
    return encoded;
}

QString apiPath(const QStringList &fixedParts, const QStringList &arguments)
{
    QString path;
    for (const QString &part : fixedParts)
        path += QLatin1Char('/') + part;
    // An empty argument still adds its slash: {"a"} with {""} gives "/a/".
    for (const QString &argument : arguments)
        path += QLatin1Char('/') + encodePathSegment(argument);
    return path;
}

} // namespace quorvel
