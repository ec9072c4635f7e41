// The roster page follows every notification of the application state (each sync starts and
// ends one) but makes widgets only for what changed: the same roster makes none, a changed
// member gets a new card in its place, and the other cards stay as they were.
#include "roster_world.h"

#include "theme/app_theme.h"
#include "keyboard_walk.h"
#include "widgets/kit/keyboard_focus.h"

#include <QSet>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QList<RosterMember> teammates()
{
    return {teammate(QStringLiteral("u2"), QStringLiteral("Bea"), AppRole::scout, QStringLiteral("Design")),
            teammate(QStringLiteral("u3"), QStringLiteral("Cy"), AppRole::scout, QStringLiteral("Programming")),
            teammate(QStringLiteral("u4"), QStringLiteral("Dee"), AppRole::analyst),
            teammate(QStringLiteral("u5"), QStringLiteral("Oz"), AppRole::owner)};
}

// Every widget of the page, once what waits to be deleted is gone.
QSet<QWidget *> widgetsOf(QWidget *page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> all = page->findChildren<QWidget *>();
    return QSet<QWidget *>(all.cbegin(), all.cend());
}

// The widgets made since `before` was taken, by class and name, and how many went.
QString madeSince(const QSet<QWidget *> &before, const QSet<QWidget *> &now)
{
    QStringList made;
    for (QWidget *w : now)
        if (!before.contains(w))
            made.append(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName());
    made.sort();
    return QStringLiteral("made: [%1], gone: %2")
        .arg(made.join(QStringLiteral(", ")))
        .arg(before.size() + made.size() - now.size());
}

// The widget of that name on screen: a replaced part waits hidden to be deleted.
QWidget *shown(QWidget *page, const QString &name)
{
    for (QWidget *w : page->findChildren<QWidget *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

QStringList idsOf(const QList<MemberCard *> &cards)
{
    QStringList ids;
    for (const MemberCard *c : cards)
        ids.append(c->member().id);
    return ids;
}

} // namespace

class TstRosterRebuild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    // A sync's start and end, a notification of any other change: not one widget made or deleted,
    // an open card stays open.
    void sameRosterMakesNothing()
    {
        RosterPageWorld w(teammates());
        RosterPage &page = w.open();
        w.card(QStringLiteral("u2"))->setExpanded(true);
        const QSet<QWidget *> before = widgetsOf(&page);
        for (int i = 0; i < 3; ++i)
            Q_EMIT w.controller->changed();
        w.change(w.card(QStringLiteral("u3"))->member()); // a sync brings the entry as it was
        QCOMPARE(madeSince(before, widgetsOf(&page)), QStringLiteral("made: [], gone: 0"));
        QVERIFY(w.card(QStringLiteral("u2"))->isExpanded());
    }

    // One member changed: that card alone is made again (open if it was); the header only when
    // the counts change; cards keep their widgets when the order or the grouping moves them.
    void changedMemberGetsANewCardAlone()
    {
        RosterPageWorld w(teammates());
        RosterPage &page = w.open();
        const QList<MemberCard *> first = w.cards();
        QCOMPARE(idsOf(first), (QStringList{"u5", "u1", "u4", "u2", "u3"}));
        QWidget *header = shown(&page, QStringLiteral("rosterHeader"));
        QWidget *own = shown(&page, QStringLiteral("yourCard"));
        w.card(QStringLiteral("u2"))->setExpanded(true);

        RosterMember bea = w.card(QStringLiteral("u2"))->member();
        bea.bio = QStringLiteral("Draws the robot.");
        w.change(bea);
        MemberCard *newBea = w.card(QStringLiteral("u2"));
        QVERIFY(newBea && !first.contains(newBea));
        QVERIFY(newBea->isExpanded());
        QCOMPARE(newBea->member().bio, bea.bio);
        for (MemberCard *c : first)
            if (c->member().id != QLatin1String("u2"))
                QCOMPARE(w.card(c->member().id), c);
        QCOMPARE(shown(&page, QStringLiteral("rosterHeader")), header);
        QCOMPARE(shown(&page, QStringLiteral("yourCard")), own);

        // Cy becomes an admin: the counts change, Cy moves up, the others keep their cards.
        w.change(teammate(QStringLiteral("u3"), QStringLiteral("Cy"), AppRole::admin, QStringLiteral("Programming")));
        QCOMPARE(idsOf(w.cards()), (QStringList{"u5", "u1", "u3", "u4", "u2"}));
        QVERIFY(!first.contains(w.card(QStringLiteral("u3"))));
        QCOMPARE(w.card(QStringLiteral("u4")), first.at(2));
        QCOMPARE(w.card(QStringLiteral("u2")), newBea);
        QVERIFY(shown(&page, QStringLiteral("rosterHeader")) != header);

        // Grouped by subteam: group headers come, the cards stay.
        const QList<MemberCard *> flat = w.cards();
        page.setGroupMode(roster::GroupMode::bySubteam);
        const QList<MemberCard *> grouped = w.cards();
        QCOMPARE(QSet<MemberCard *>(grouped.cbegin(), grouped.cend()), QSet<MemberCard *>(flat.cbegin(), flat.cend()));
        QCOMPARE(idsOf(grouped), (QStringList{"u2", "u3", "u5", "u1", "u4"}));
        QCoreApplication::processEvents(); // new headers show on the next turn
        QStringList groups;
        for (QWidget *g : page.findChildren<QWidget *>(QStringLiteral("groupHeader")))
            if (g->isVisible())
                groups.append(g->property("group").toString());
        QCOMPARE(groups, (QStringList{"Design", "Programming", "Unassigned"}));
    }
    // A roster made over several turns (a few cards at a time), a member in the middle changed
    // (a new card made last), then regrouped: Tab goes from card to card in the order they show,
    // each time.
    void cardsMadeOverTurnsComeInTabOrder()
    {
        QList<RosterMember> many;
        for (int i = 2; i <= 13; ++i)
            many.append(teammate(QStringLiteral("u%1").arg(i), QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0')),
                                 i % 3 ? AppRole::scout : AppRole::analyst,
                                 i % 2 ? QStringLiteral("Design") : QStringLiteral("Programming")));
        RosterPageWorld w(many);
        RosterPage &page = w.open();
        for (int step = 0; step < 3; ++step) {
            if (step == 1) {
                RosterMember changed = w.card(QStringLiteral("u7"))->member();
                changed.bio = QStringLiteral("Wires the robot.");
                w.change(changed);
            }
            if (step == 2)
                page.setGroupMode(roster::GroupMode::bySubteam);
            QTRY_COMPARE(w.cards().size(), 13);
            QCoreApplication::processEvents();
            const QList<MemberCard *> shownOrder = w.cards();
            TabWalk walk = walkTabs(shownOrder.first(), page.findChild<QWidget *>(QStringLiteral("rosterList")));
            QList<MemberCard *> reached{shownOrder.first()};
            for (QWidget *stop : std::as_const(walk.stops))
                if (auto *card = qobject_cast<MemberCard *>(stop))
                    reached.append(card);
            QCOMPARE(idsOf(reached), idsOf(shownOrder));
        }
    }

    // The role filter cleared by a key on its chip: the chip goes, and the focus goes to the
    // button before it, with its ring around it where the button now stands.
    void clearedFilterLeavesTheFocusBeside()
    {
        installKeyboardFocus(*qApp);
        RosterPageWorld w(teammates());
        RosterPage &page = w.open();
        page.toggleRoleFilter(AppRole::scout);
        QWidget *chip = shown(&page, QStringLiteral("filterChip"));
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        QTRY_VERIFY(!shown(&page, QStringLiteral("filterChip")));
        QWidget *groupBy = page.findChild<QWidget *>(QStringLiteral("groupByButton"));
        QCOMPARE(QApplication::focusWidget(), groupBy);
        QCOMPARE(focusRingTarget(), groupBy);
        QWidget *ring = nullptr;
        for (QWidget *r : page.window()->findChildren<QWidget *>(QStringLiteral("focusRing")))
            ring = r->isVisible() ? r : ring;
        QVERIFY(ring);
        const QRect around(ring->mapTo(page.window(), QPoint()), ring->size());
        QVERIFY(around.contains(QRect(groupBy->mapTo(page.window(), QPoint()), groupBy->size())));
    }
};

QTEST_MAIN(TstRosterRebuild)
#include "tst_roster_rebuild.moc"
