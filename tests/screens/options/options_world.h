/*
 * Builds a fresh set of fakes, stores and services for a test and shows the settings page on top
 * of them. The constructor prepares timings, theme and modules; open() then makes the scope, the
 * window and the page. Stored preferences and accounts are seeded before open(), which may restore
 * the controller from them. After that, tests reach widgets by object name, and these lookups need
 * the window that open() makes.
 */
#pragma once

// What the Options tests share: the shell's world (a controller over fakes on the stand-in) with
// the page's own services (a recording share service, a fake position facility, the issue-report
// host and tiles on the stand-in), and the page alone in a window.

#include "../shell/shell_world.h"
#include "fake_geo_locator.h"
#include "recording_share_service.h"
#include "screenshots.h"

#include "screens/options/settings_page.h"
#include "screens/options/settings_parts.h"
#include "services/issue_report_sender.h"
#include "services/tile_loader.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::test {

inline const QStringList kOptionsRights{QStringLiteral("view_settings"), QStringLiteral("edit_modules"),
                                        QStringLiteral("delete_any_report"), QStringLiteral("edit_team_settings")};

// Three modules: two on by default, one off.
inline QJsonObject sampleManifest()
{
    const auto entry = [](const char *id, const char *type, bool on) {
        return QJsonObject{{"id", id}, {"type", type}, {"version", "1.2.0"}, {"enabled", on}};
    };
    return QJsonObject{{"modules", QJsonArray{entry("match_scouting", "scouting", true),
                                              entry("drive_coach", "strategy", true),
                                              entry("team_chat", "communication", false)}}};
}

class OptionsWorld : public ShellWorld {
public:
    RecordingShareService share;
    FakeGeoLocator geo;
    std::unique_ptr<IssueReportSender> issues;
    std::unique_ptr<TileLoader> tiles;
    std::unique_ptr<QWidget> window;
    QPointer<SettingsPage> page;

    OptionsWorld()
    {
        // Copies the shell's timings and changes four. The long press (60 ms) must stay well under
        // the unlock hold (200 ms), because a test lets go between the two and expects nothing to
        // happen.
        Timings t = shellTimings();
        t.positionTimeout = std::chrono::milliseconds(300);
        t.issueReportTimeout = std::chrono::milliseconds(500);
        t.longPress = std::chrono::milliseconds(60);
        t.unlockHold = std::chrono::milliseconds(200);
        Timings::set(t);
        // The program's look, so sheets and cards draw as they do on screen.
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
        engine.parseManifest(sampleManifest());
        issues = std::make_unique<IssueReportSender>(backend().baseUrl());
        tiles = std::make_unique<TileLoader>(QUrl(backend().baseUrl().toString() + "/tiles"), QString());
    }
    // Members die in reverse order, so scope_ would go before the window whose page was built on
    // it. Resetting the window first prevents that, and events already queued then run while the
    // services still exist.
    ~OptionsWorld()
    {
        window.reset();
        QApplication::processEvents();
    }

    // Hands out raw pointers to this object's members, so it must outlive each scope made from
    // them.
    AppServices optionsServices()
    {
        AppServices s = services();
        s.share = &share;
        s.geoLocator = &geo;
        s.issueReports = issues.get();
        s.tiles = tiles.get();
        return s;
    }

    // The page alone in a window, on a controller restored from the stores.
    SettingsPage &open(QSize size = QSize(720, 900))
    {
        // A test that has already called restored(), for example to save reports, keeps that
        // controller and its data.
        if (!controller)
            restored();
        scope_ = std::make_unique<AppScope>(*controller, optionsServices());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        scope_->setContent(new QWidget);
        page = new SettingsPage(*scope_, window.get());
        layout->addWidget(page);
        window->resize(size);
        window->show();
        // Throws because QVERIFY returns without a value, which does not compile in a function
        // that returns a reference.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }

    // Searches the whole widget tree under the window and gives null when nothing matches.
    template<typename T>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    SettingsRow *row(const QString &name) const { return find<SettingsRow>(name); }
    void click(const QString &rowName) const
    {
        QWidget *r = find<QWidget>(rowName);
        if (!r)
            throw std::runtime_error(("no row " + rowName).toStdString());
        // The point is in the row's own coordinates: a row 60 high is clicked at (20, 30).
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, r->height() / 2));
    }
    // Answers the confirmation sheet that is open.
    bool answerConfirm(bool accept)
    {
        // Waits for a sheet that opens late. The click only gives the answer, so callers wait for
        // its effects themselves.
        if (!QTest::qWaitFor([this] { return find<ConfirmSheet>("confirmSheet") != nullptr; }, 2000))
            return false;
        auto *sheet = find<ConfirmSheet>("confirmSheet");
        sheet->findChild<QPushButton *>(accept ? "confirmAccept" : "confirmCancel")->click();
        return true;
    }
    QString confirmText(const char *part) const
    {
        auto *sheet = find<ConfirmSheet>("confirmSheet");
        return sheet ? sheet->findChild<QWidget *>(part)->property("text").toString() : QString();
    }
    QString windowSnack() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        // Empty means no host or no message showing, so tests can compare with an empty string to
        // check that nothing was said.
        return host && host->current() ? host->current()->text() : QString();
    }

private:
    std::unique_ptr<AppScope> scope_;
};

} // namespace quorvel::test
