/*
 * Works out a team's module list after one switch is flipped, and turns module ids into readable
 * names.
 */
#include "logic/module_switches.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace quorvel {

std::optional<QStringList> enabledModulesAfterSwitch(const QStringList &enabled, const QStringList &defaultOn,
                                                     const QString &moduleId, bool on)
{
    const QStringList &start = enabled.isEmpty() ? defaultOn : enabled;
    // A set makes switching on an enabled module, or off a disabled one, change nothing.
    QSet<QString> ids(start.cbegin(), start.cend());
    if (on)
        ids.insert(moduleId);
    else
        ids.remove(moduleId);
    if (ids.isEmpty())
        return std::nullopt;
    // QSet has no fixed order, so sorting makes equal sets give equal lists.
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QString moduleName(const QString &moduleId)
{
    QStringList words = moduleId.split(QRegularExpression(QStringLiteral("[_\\-\\s]+")), Qt::SkipEmptyParts);
    // An id made up of separators alone has no words and is shown unchanged.
    if (words.isEmpty())
        return moduleId;
    for (QString &word : words)
        word[0] = word.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace quorvel
