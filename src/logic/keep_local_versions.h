#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvel {

// The fetched list with the local version of every kept report in place of the server's
// (appended when the server has none) and without the kept reports that are gone locally.
template<typename Report>
QList<Report> keepLocalVersions(const QList<Report> &fetched, const QList<Report> &local, const QStringList &keptIds)
{
    if (keptIds.isEmpty())
        return fetched;
    const QSet<QString> kept(keptIds.cbegin(), keptIds.cend());
    QHash<QString, const Report *> localById;
    for (const Report &report : local)
        if (kept.contains(report.id) && !localById.contains(report.id))
            localById.insert(report.id, &report);

    QList<Report> result;
    result.reserve(fetched.size() + localById.size());
    QSet<QString> placed;
    for (const Report &report : fetched) {
        if (!kept.contains(report.id)) {
            result.append(report);
            continue;
        }
        const auto it = localById.constFind(report.id);
        if (it != localById.cend() && !placed.contains(report.id)) {
            result.append(**it);
            placed.insert(report.id);
        }
    }
    for (const QString &id : keptIds) {
        const auto it = localById.constFind(id);
        if (it != localById.cend() && !placed.contains(id)) {
            result.append(**it);
            placed.insert(id);
        }
    }
    return result;
}

// The list without the reports of these ids; the very list (shared, not copied) when none is there.
template<typename Report>
QList<Report> withoutReports(const QList<Report> &list, const QStringList &ids)
{
    if (ids.isEmpty())
        return list;
    const QSet<QString> left(ids.cbegin(), ids.cend());
    QList<Report> result;
    result.reserve(list.size());
    for (const Report &report : list)
        if (!left.contains(report.id))
            result.append(report);
    return result.size() == list.size() ? list : result;
}

} // namespace quorvel
