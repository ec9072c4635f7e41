#pragma once

// What the Alliance and Predict tab tests share: a member of "team-1" (number 9999) and a tab
// shown alone in the scope's window, fed inputs by hand as the analytics page feeds them.

#include "../scouting/scouting_world.h"
#include "screens/analytics/analytics_tab.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::test {

inline TeamStats statsOf(const QString &number, const QString &role, double defense, double skill, qint64 climb,
                         double teleop, double expected, QList<AutoProgram> programs = TeamStats::defaultAutoPrograms())
{
    TeamStats t;
    t.teamNumber = number;
    t.preferredRole = role;
    t.avgDefense = defense;
    t.avgDriverSkill = skill;
    t.maxClimbLevel = climb;
    t.avgTeleopFuel = teleop;
    t.expectedScore = expected;
    t.matchCount = 3;
    t.autoPrograms = std::move(programs);
    return t;
}

inline AutoProgram programAt(qint64 position, const QString &target, const QString &alliance = QStringLiteral("red"))
{
    AutoProgram p;
    p.alliance = alliance;
    p.startingPosition = position;
    p.target = target;
    return p;
}

class AnalyticsTabWorld : public ScoutingWorld {
public:
    AnalyticsTabWorld() { restored(); }

    template<typename Tab>
    Tab *showTab(AnalyticsTab *(*make)(AppScope &, QWidget *), const AnalyticsInputs &inputs,
                 QSize size = QSize(560, 900))
    {
        auto *tab = dynamic_cast<Tab *>(make(scope(), nullptr));
        tab->setInputs(inputs);
        return show(tab, size);
    }

    // The tab as the analytics page holds it, for walks by Tab: a control above it, and one below
    // it made before the tab (so the tab's own controls come last in the window's Tab chain).
    template<typename Tab>
    Tab *showTabBetweenControls(AnalyticsTab *(*make)(AppScope &, QWidget *), const AnalyticsInputs &inputs,
                                QSize size = QSize(560, 900))
    {
        auto *holder = new QWidget;
        auto *above = new QPushButton(QStringLiteral("above"), holder);
        auto *below = new QPushButton(QStringLiteral("below"), holder);
        below->setObjectName(QStringLiteral("controlBelow"));
        auto *tab = dynamic_cast<Tab *>(make(scope(), nullptr));
        tab->setInputs(inputs);
        auto *column = new QVBoxLayout(holder);
        column->addWidget(above);
        column->addWidget(tab, 1);
        column->addWidget(below);
        show(holder, size);
        return tab;
    }
};

inline QStringList labelsIn(QWidget *root, const QString &name = QString())
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        if (l->isVisibleTo(root))
            out.append(l->text());
    return out;
}

} // namespace quorvel::test
