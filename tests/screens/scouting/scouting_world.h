/*
 * Sets up the app for one scouting test and gives shortcuts to drive it and read it back. The
 * constructor seeds the member and the preferences; a test may then store matches and script
 * backend replies, has the state restored or bootstrapped, and passes its form to show(). From
 * there on the snack bar and sheet getters search the same window the form stands in.
 */
#pragma once

// What the scouting tests share: a member of "team-1" with the scouting permissions, the event
// "EV" selected, and whatever is shown put into the scope's window (sheets and messages find the
// scope there).

#include "../shell/shell_world.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/snack_bar.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

namespace quorvel::test {

inline const QString kSubmitMatch = QStringLiteral("submit_match_report");
inline const QString kSubmitPit = QStringLiteral("submit_pit_report");

// The scores are set only when `played` is true; otherwise they stay as FrcMatch leaves them,
// which is how the tests make a match that has no result yet.
inline FrcMatch playedMatch(qint64 number, QList<qint64> red, QList<qint64> blue, bool played = true)
{
    FrcMatch m;
    m.matchKey = QStringLiteral("EV_qm") + QString::number(number);
    m.matchNumber = number;
    m.redTeams = std::move(red);
    m.blueTeams = std::move(blue);
    if (played) {
        m.redScore = 80;
        m.blueScore = 70;
    }
    return m;
}

class ScoutingWorld : public ShellWorld {
public:
    // The default permissions allow both kinds of report; a test of the refusal passes kAllViews
    // alone.
    explicit ScoutingWorld(QStringList permissions = kAllViews + QStringList{kSubmitMatch, kSubmitPit},
                           bool withTeam = true, bool withEvent = true)
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
        seedMember(permissions, withTeam ? std::optional<TeamData>(sampleTeam()) : std::nullopt);
        // Written before the test restores or bootstraps the app, so the event is already selected
        // when the controller starts.
        if (withEvent)
            prefs.setString(QStringLiteral("selectedEventCode"), QStringLiteral("EV"));
        prefs.setString(QStringLiteral("username"), QStringLiteral("Ann Lee"));
    }

    // Replaces the stored list as a whole. The tests call restored() afterwards, before they open
    // the form that is to use the matches.
    void storeMatches(const QList<FrcMatch> &matches)
    {
        QJsonArray list;
        for (const FrcMatch &m : matches)
            list.append(m.toJson());
        storeJson(QStringLiteral("eventMatches"), list);
    }
    // A `delay` above zero holds the answer back, so that a test can edit the form while the
    // request is still running.
    void serveDetails(qint64 match, const QString &alliance, const QJsonObject &details,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        ScriptedReply reply = ScriptedReply::json(200, QJsonDocument(details));
        reply.delay = delay;
        backend().setReply("GET", detailsPath(match, alliance), reply);
    }
    // For match 18 and "blue" this gives /api/events/EV/match_details/18/blue.
    static QString detailsPath(qint64 match, const QString &alliance)
    {
        return QStringLiteral("/api/events/EV/match_details/%1/%2").arg(match).arg(alliance);
    }
    // Counts over all matches and both alliances, so a request for a wrong pair shows up too.
    int detailsRequests() const
    {
        int n = 0;
        for (const RecordedRequest &r : auth.backend.requests())
            n += r.path.contains(QLatin1String("/match_details/")) ? 1 : 0;
        return n;
    }

    // `content` as the only child of the scope's window.
    template<typename W>
    W *show(W *content, QSize size = QSize(560, 900))
    {
        scope().setContent(content);
        scope().resize(size);
        scope().show();
        // QVERIFY cannot be used here, as it returns without a value; the exception stops the test
        // instead.
        if (!QTest::qWaitForWindowExposed(&scope()))
            throw std::runtime_error("the window was not shown");
        return content;
    }
    QWidget *window() { return &scope(); }

    // Empty while no message is shown, so it can be polled with QTRY_COMPARE right after a click.
    QString snackText()
    {
        SnackBarHost *host = SnackBarHost::of(window());
        return host && host->current() ? host->current()->text() : QString();
    }
    bool snackIsError()
    {
        SnackBarHost *host = SnackBarHost::of(window());
        return host && host->current() && host->current()->isError();
    }
    BottomSheet *openSheet() { return window()->findChild<BottomSheet *>(); }
};

// Types text into a line edit as a member would.
inline void typeInto(QLineEdit *field, const QString &text)
{
    // Selecting everything first makes the typed text replace the old one. With an empty `text` no
    // key is pressed and the old content stays.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace quorvel::test
