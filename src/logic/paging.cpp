/*
 * Does the page arithmetic and label text for paged lists.
 */
#include "logic/paging.h"

namespace quorvel::paging {

int pageCount(qsizetype count, int perPage)
{
    if (count <= 0 || perPage <= 0)
        return 0;
    // Rounds up in integers: 41 items at 20 per page give 60 / 20 = 3.
    return int((count + perPage - 1) / perPage);
}

QString rangeText(int page, qsizetype totalCount, int perPage)
{
    const qsizetype from = qsizetype(page) * perPage + 1;
    // Page 2 of 57 items would end at 60, so it is clamped to 57.
    const qsizetype to = std::clamp<qsizetype>(qsizetype(page + 1) * perPage, 0, std::max<qsizetype>(totalCount, 0));
    return QStringLiteral("%1\u2013%2 of %3").arg(from).arg(to).arg(totalCount);
}

QString pageText(int page, int pageCount) { return QStringLiteral("%1 / %2").arg(page + 1).arg(pageCount); }

} // namespace quorvel::paging
