#pragma once

#include <QList>
#include <QString>

namespace quorvel::sim::demo_manual {

// The demo game manual: its pages and the sections the demo manifests list. The PDF is drawn
// from this table at build time, so the pages and the manifests agree.
struct Section {
    const char *slug;
    const char *title;
    int startPage;
};

inline constexpr int pageCount = 24;

inline const QList<Section> &sections()
{
    static const QList<Section> list{
        {"introduction", "Introduction", 1},
        {"game-overview", "Game Overview", 3},
        {"arena", "Arena", 6},
        {"auto-period", "Autonomous Period", 10},
        {"teleop", "Teleoperated Period", 13},
        {"robot-rules", "Robot Rules", 17},
        {"tournaments", "Tournaments", 21},
    };
    return list;
}

// The title of the section a page belongs to.
inline QString sectionTitleOf(int page)
{
    QString title;
    for (const Section &s : sections())
        if (s.startPage <= page)
            title = QString::fromUtf8(s.title);
    return title;
}

} // namespace quorvel::sim::demo_manual
