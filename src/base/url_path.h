#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Percent-encodes one path segment so that "/", "?", "#", "%" and dot segments lose their meaning.
QString encodePathSegment(const QString &segment);

// Joins fixed path parts and encoded arguments: apiPath({"api", "reports", "match"}, {id}) gives
// "/api/reports/match/<id encoded>". Fixed parts are taken as they are.
QString apiPath(const QStringList &fixedParts, const QStringList &arguments = {});

} // namespace quorvel
