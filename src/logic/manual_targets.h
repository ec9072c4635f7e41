#pragma once

#include "models/manual_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// The section in which a page falls, over a manual's sections in manifest order.
class SectionNavigator {
public:
    explicit SectionNavigator(QList<ManualSection> sections = {});

    // Walking the sections in order, the last one passed before the first that starts after the
    // page; none when the first section starts after it or there are no sections.
    std::optional<ManualSection> sectionForPage(int page) const;
    // The same section's place in the list.
    std::optional<qsizetype> indexForPage(int page) const;

    const QList<ManualSection> &sections() const { return sections_; }

private:
    QList<ManualSection> sections_;
    // The highest start page up to each section: the first section starting after a page is the
    // first whose running highest start does, and that list is sorted, so a lookup is a search.
    QList<int> highestStart_;
};

namespace manual_target {

// Lower case; every run of characters other than a-z and 0-9 becomes one "_"; one "_" at each
// end removed. "Section 7.2 - Robot Rules" gives "section_7_2_robot_rules".
QString normalize(const QString &text);

// The section a target names: an exact match of slug, else title, section by section; then the
// first whose slug, else title, contains it. None when nothing matches.
std::optional<ManualSection> resolveSection(const QList<ManualSection> &sections, const QString &target);

// Where a target leads inside an open manual: a section's start page, or the target read as a
// whole page number above 0. Nothing when it names neither (the target then stays pending).
std::optional<int> pageForTarget(const QList<ManualSection> &sections, const QString &target);

// A 1-based page brought inside a document of pageCount pages, as a 0-based index; nothing when
// the document has no pages.
std::optional<int> pageIndexWithin(int page, int pageCount);

} // namespace manual_target

} // namespace quorvel
