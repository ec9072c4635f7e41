#pragma once

// What the Matches tab tests share: a controller with a team, the selected event "EV" and its
// matches served by the stand-in, the tab in a window of its own, and readers for what it shows.

#include "screens/event/event_matches_cards.h"
#include "screens/event/event_matches_tab.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"

#include "json_fixtures.h"
#include "screenshots.h"
#include "../shell/shell_world.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace quorvel::test {

// The tab as the application shows it: themed, in Central European time.
inline void prepareMatchesTests()
{
    useCentralEuropeanTime();
    AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
}

inline const QString kEvent = QStringLiteral("EV");
inline const QString kSubmit = QStringLiteral("submit_match_report");

inline FrcMatch qual(qint64 number, std::optional<qint64> red = std::nullopt, std::optional<qint64> blue = std::nullopt)
{
    FrcMatch m;
    m.matchKey = QStringLiteral("EV_qm") + QString::number(number);
    m.compLevel = QStringLiteral("qm");
    m.matchNumber = number;
    m.redTeams = {101, 102, 103};
    m.blueTeams = {201, 202, 203};
    m.redScore = red;
    m.blueScore = blue;
    return m;
}

inline ScoutingReport teamReport(qint64 team, qint64 matchNumber, const QString &alliance,
                                 const QString &teamId = QStringLiteral("team-1"), const QString &event = kEvent)
{
    ScoutingReport r;
    r.id = QStringLiteral("r-%1-%2-%3").arg(teamId).arg(matchNumber).arg(team);
    r.teamId = teamId;
    r.teamNumber = QString::number(team);
    r.matchNumber = QString::number(matchNumber);
    r.alliance = alliance;
    r.eventCode = event;
    return r;
}

// Reports of the member's team on every robot of a match.
inline QList<ScoutingReport> coverage(const FrcMatch &m)
{
    QList<ScoutingReport> reports;
    for (const qint64 t : m.redTeams)
        reports.append(teamReport(t, m.matchNumber, QStringLiteral("red")));
    for (const qint64 t : m.blueTeams)
        reports.append(teamReport(t, m.matchNumber, QStringLiteral("blue")));
    return reports;
}

class MatchesWorld : public ShellWorld {
public:
    std::unique_ptr<QWidget> window;
    QPointer<EventMatchesTab> tab;
    int goToEvents = 0;

    explicit MatchesWorld(QStringList permissions = kAllViews + QStringList{kSubmit}, bool withEvent = true)
    {
        seedMember(permissions, sampleTeam());
        if (withEvent)
            prefs.setString(QStringLiteral("selectedEventCode"), kEvent);
        serveMatches({});
    }

    // What the server answers for the event's matches of every level.
    void serveMatches(const QList<FrcMatch> &matches)
    {
        backend().setReply("GET", QStringLiteral("/api/events/EV/matches"),
                           ScriptedReply::json(200, QJsonDocument(matchesJson(matches))));
    }
    static QJsonObject matchesJson(const QList<FrcMatch> &matches)
    {
        QJsonArray list;
        for (const FrcMatch &m : matches)
            list.append(m.toJson());
        return QJsonObject{{"matches", list}};
    }
    void storeReports(const QList<ScoutingReport> &reports)
    {
        storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(reports));
    }
    // Official details of one alliance of one match.
    void serveDetails(qint64 matchNumber, const QString &alliance, const QJsonObject &details)
    {
        backend().setReply("GET", detailsPath(matchNumber, alliance), ScriptedReply::json(200, QJsonDocument(details)));
    }
    static QString detailsPath(qint64 matchNumber, const QString &alliance)
    {
        return QStringLiteral("/api/events/EV/match_details/%1/%2").arg(matchNumber).arg(alliance);
    }
    int detailsRequests() const
    {
        int n = 0;
        for (const RecordedRequest &r : auth.backend.requests())
            n += r.path.contains(QLatin1String("/match_details/")) ? 1 : 0;
        return n;
    }

    // The controller from the stored state, the tab on it, and its first refresh over.
    EventMatchesTab &open(QSize size = QSize(640, 900))
    {
        restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new EventMatchesTab(
            scope(), [this] { ++goToEvents; }, window.get());
        layout->addWidget(tab);
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the tab was not shown");
        settle();
        return *tab;
    }
    // Until no refresh runs and the requests it caused are answered.
    void settle()
    {
        QTest::qWait(1); // the first refresh starts after the first frame
        if (!QTest::qWaitFor([this] { return !tab || !tab->isLoading(); }, 5000))
            throw std::runtime_error("the refresh did not end");
        QCoreApplication::processEvents();
    }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    template<typename T = QWidget>
    QList<T *> visible(const QString &name) const
    {
        QList<T *> shown;
        for (T *w : window->findChildren<T *>(name))
            if (w->isVisibleTo(window.get()))
                shown.append(w);
        return shown;
    }

    // The widget of that name on screen: a rebuild leaves its predecessor hidden until deleted.
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        const QList<T *> all = visible<T>(name);
        return all.isEmpty() ? nullptr : all.first();
    }

    // The list as shown: "[Title n]" for a header, the label for a match card.
    QStringList listed() const
    {
        QStringList out;
        QWidget *content = shown(QStringLiteral("matchListContent"));
        if (!content)
            return out;
        for (QWidget *w : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->objectName() == QLatin1String("sectionHeader"))
                out.append(
                    QStringLiteral("[%1 %2]").arg(w->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text(),
                                                  w->findChild<QLabel *>(QStringLiteral("sectionCount"))->text()));
            else if (auto *label = w->findChild<QLabel *>(QStringLiteral("matchLabel")))
                out.append(label->text());
        }
        return out;
    }
    Card *card(const QString &label) const
    {
        QWidget *content = shown(QStringLiteral("matchListContent"));
        if (!content)
            return nullptr;
        for (Card *c : content->findChildren<Card *>())
            if (c->findChild<QLabel *>(QStringLiteral("matchLabel"))->text() == label)
                return c;
        return nullptr;
    }
    void clickCard(const QString &label) const
    {
        Card *c = card(label);
        QVERIFY2(c, qPrintable(label));
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(20, c->height() / 2));
    }

    BottomSheet *sheet() const
    {
        for (BottomSheet *s : window->findChildren<BottomSheet *>())
            if (!s->isFinished())
                return s;
        return nullptr;
    }
    QString sheetName() const { return sheet() && sheet()->content() ? sheet()->content()->objectName() : QString(); }
    QString snackText() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        return host && host->current() ? host->current()->text() : QString();
    }
};

} // namespace quorvel::test
