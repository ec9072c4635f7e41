#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace quorvel::paging {

// Long lists (events, teams, matches) show pages of this many items.
inline constexpr int kPerPage = 20;

// ceil(count / perPage); 0 for an empty list.
int pageCount(qsizetype count, int perPage = kPerPage);

// The items of one zero-based page: skip page × perPage, take at most perPage.
template<typename T>
QList<T> pageSlice(const QList<T> &items, int page, int perPage = kPerPage)
{
    const qsizetype from = qsizetype(std::max(page, 0)) * perPage;
    if (from >= items.size())
        return {};
    return items.mid(from, std::min<qsizetype>(perPage, items.size() - from));
}

// "41–57 of 57": the shown range (en dash, no spaces) and the total.
QString rangeText(int page, qsizetype totalCount, int perPage = kPerPage);
// "3 / 3".
QString pageText(int page, int pageCount);

} // namespace quorvel::paging
