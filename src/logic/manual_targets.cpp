/*
 * Finds the manual section or page that a page number or a text target leads to. SectionNavigator
 * prepares a sorted list of running highest start pages once, so a page lookup is a binary search.
 * The free functions work on text: target and section names are normalized alike, sections are
 * tried first, and only then is the target read as a page number.
 */
#include "logic/manual_targets.h"

#include <algorithm>

namespace quorvel {

SectionNavigator::SectionNavigator(QList<ManualSection> sections)
    : sections_(std::move(sections))
{
    highestStart_.reserve(sections_.size());
    // Starts 1, 10, 5, 20 become 1, 10, 10, 20. Both lists have the same length, so an index found
    // in one is valid in the other.
    for (const ManualSection &section : sections_)
        highestStart_.append(highestStart_.isEmpty() ? section.startPage
                                                     : std::max(highestStart_.constLast(), section.startPage));
}

std::optional<ManualSection> SectionNavigator::sectionForPage(int page) const
{
    const std::optional<qsizetype> index = indexForPage(page);
    if (!index)
        return std::nullopt;
    return sections_.at(*index);
}

std::optional<qsizetype> SectionNavigator::indexForPage(int page) const
{
    // With running starts 1, 10, 10, 20, page 12 stops at index 3 and yields index 2; page 0 stops
    // at the beginning and has no section.
    const auto stop = std::upper_bound(highestStart_.cbegin(), highestStart_.cend(), page);
    if (stop == highestStart_.cbegin())
        return std::nullopt;
    return stop - highestStart_.cbegin() - 1;
}

QString manual_target::normalize(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text.toLower()) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (kept) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += QLatin1Char('_');
            inRun = true;
        }
    }
    if (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    return out;
}

std::optional<ManualSection> manual_target::resolveSection(const QList<ManualSection> &sections, const QString &target)
{
    if (sections.isEmpty())
        return std::nullopt;
    const QString t = normalize(target);
    QList<QPair<QString, QString>> forms;
    forms.reserve(sections.size());
    for (const ManualSection &s : sections)
        forms.append({normalize(s.slug), normalize(s.title)});
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (forms[i].first == t || forms[i].second == t)
            return sections[i];
    // Partial matches get their own pass, so an early section that merely contains the target
    // cannot win over a later exact one.
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (forms[i].first.contains(t) || forms[i].second.contains(t))
            return sections[i];
    return std::nullopt;
}

std::optional<int> manual_target::pageForTarget(const QList<ManualSection> &sections, const QString &target)
{
    if (const auto section = resolveSection(sections, target))
        return section->startPage;
    bool ok = false;
    const int page = target.trimmed().toInt(&ok);
    if (ok && page > 0)
        return page;
    return std::nullopt;
}

std::optional<int> manual_target::pageIndexWithin(int page, int pageCount)
{
    if (pageCount <= 0)
        return std::nullopt;
    // Page 50 of 40 gives index 39, and page 0 gives index 0.
    return std::clamp(page, 1, pageCount) - 1;
}

} // namespace quorvel
