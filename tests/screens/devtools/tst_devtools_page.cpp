#include "../shell/shell_world.h"
#include "log_capture.h"
#include "screenshots.h"

#include "screens/devtools/devtools_page.h"
#include "screens/devtools/generate_dialog.h"
#include "screens/devtools/network_tab.h"
#include "widgets/kit/selectable_text.h"
#include "screens/devtools/options_tab.h"
#include "screens/devtools/performance_tab.h"
#include "screens/devtools/sandbox_checks.h"
#include "screens/devtools/sandbox_tab.h"
#include "screens/options/settings_parts.h"
#include "services/performance_monitor.h"
#include "services/progress_demo.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/chat_quick_views.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The world of the shell tests with the page (or one tab) alone in a window.
class DevWorld : public ShellWorld {
public:
    // Owns the window and, through Qt parenting, the widget under test, so pointers returned by
    // show() are valid only until this is reset or replaced.
    std::unique_ptr<QWidget> window;

    DevWorld()
    {
        // One data row of networkTiles switches the application to high contrast; applying the
        // plain light theme here keeps that from leaking into the test that follows.
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
        // Starts from the shell tests' timings and shortens only these four, since Timings::set
        // takes the whole set at once. Ticks of a few milliseconds let demos and redraws finish
        // well within the default wait of the QTRY macros.
        Timings t = shellTimings();
        t.devToolsRefresh = std::chrono::milliseconds(20);
        t.demoSingleTick = std::chrono::milliseconds(5);
        t.demoMultiTick = std::chrono::milliseconds(5);
        t.testDataPushPause = std::chrono::milliseconds(1);
        Timings::set(t);
    }
    ~DevWorld()
    {
        // The widgets go first, while the controller, the stores and the backend of the base class
        // still exist. The event pass then delivers what their destruction posted before the base
        // class is torn down.
        window.reset();
        QApplication::processEvents();
    }

    // Builds the widget from the scope, places it without margins in a new window and returns once
    // the window is exposed, so that sizes and visibility can be tested at once. W has to be named
    // by the caller, because it cannot be deduced from a lambda passed as std::function. A second
    // call destroys the earlier window and everything in it.
    template<typename W>
    W *show(std::function<W *(AppScope &)> make, QSize size = QSize(720, 900))
    {
        // A test that needs the controller before there is a window calls restored() itself; this
        // keeps it from running twice. Preferences the controller should start with must therefore
        // be stored before the first show().
        if (!controller)
            restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        W *w = make(scope());
        layout->addWidget(w);
        window->resize(size);
        window->show();
        // Throws rather than using QVERIFY, whose plain return would not compile in a function
        // that returns a value.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("not shown");
        return w;
    }
    // Gives an empty string while there is no host or no current snack, so QTRY_COMPARE can poll
    // it from before the snack appears.
    QString snackText() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        return host && host->current() ? host->current()->text() : QString();
    }
    bool snackIsError() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        return host && host->current() && host->current()->isError();
    }
};

// Takes milliseconds and fills the microsecond fields: frame(4, 4) stores 4000 and 4000, a frame
// of 8 ms in total. The other two fields stay zero.
FrameTiming frame(double buildMs, double rasterMs)
{
    return FrameTiming{0, qint64(buildMs * 1000), 0, qint64(rasterMs * 1000)};
}

// Reads the text of one section of an expanded tile, found by the object name "detail:" plus its
// title. A section that is absent gives an empty string, so the comparison in the test fails
// instead of crashing.
QString sectionBody(QWidget *tile, const QString &title)
{
    auto *section = tile->findChild<QWidget *>(QStringLiteral("detail:") + title);
    return section ? section->findChild<SelectableText *>(QStringLiteral("body"))->toPlainText() : QString();
}

// A status or an error makes the entry a finished one that took 42,900 µs; with neither, endedAt
// stays unset and the entry counts as pending.
NetworkEntry entry(const QString &id, std::optional<int> status, std::optional<QString> error = std::nullopt)
{
    NetworkEntry e;
    e.id = id;
    e.method = QStringLiteral("GET");
    e.url = QUrl(QStringLiteral("http://127.0.0.1/api/reports/match"));
    e.startedAt = DateTime::fromMicros(1000000);
    e.statusCode = status;
    e.error = error;
    if (status || error)
        e.endedAt = DateTime::fromMicros(1000000 + 42900);
    return e;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending.
class TestDevToolsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Four tabs; a tab's state goes when another is selected (an expanded entry is collapsed).
    void tabsAndFreshState()
    {
        DevWorld world;
        world.restored();
        // Logged before the page exists, so the Network tab has an entry to expand as soon as it
        // is selected.
        world.networkLogger.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1/a")), {}, {});
        auto *page = world.show<DevToolsPage>([](AppScope &s) { return new DevToolsPage(s); });
        QCOMPARE(page->tabBar()->count(), 4);
        QStringList labels;
        for (int i = 0; i < 4; ++i)
            labels.append(page->tabBar()->tabText(i));
        QCOMPARE(labels, (QStringList{"Performance", "Network", "Sandbox", "Options"}));
        QVERIFY(qobject_cast<PerformanceTab *>(page->currentView()));
        QVERIFY(PerformanceMonitor::exists());

        page->selectTab(1);
        auto *network = qobject_cast<NetworkTab *>(page->currentView());
        QVERIFY(network);
        const QString id = world.networkLogger.entries().first().id;
        network->toggle(id);
        QVERIFY(network->isExpanded(id));
        page->selectTab(2);
        page->selectTab(1);
        // The view is asked for again, because the pointer taken earlier belongs to the tab state
        // that was given up when tab 2 was selected.
        QVERIFY(!qobject_cast<NetworkTab *>(page->currentView())->isExpanded(id));
    }

    // The real source: a page shown offscreen and repainted records frames.
    void shownPageRecordsFrames()
    {
        DevWorld world;
        auto *page = world.show<DevToolsPage>([](AppScope &s) { return new DevToolsPage(s); });
        PerformanceMonitor &monitor = PerformanceMonitor::instance();
        // The monitor is shared by the whole process and may already hold frames from earlier
        // tests, so the test looks for growth and not for a fixed count.
        const qint64 before = monitor.totalFrames();
        // Qt merges update() calls made in one pass of the event loop into a single paint; the
        // wait after each one lets it become a frame of its own.
        for (int i = 0; i < 5; ++i) {
            page->update();
            QTest::qWait(20);
        }
        QTRY_VERIFY(monitor.totalFrames() > before);
        QVERIFY(!monitor.recentFrameMs().isEmpty());
        auto *tab = qobject_cast<PerformanceTab *>(page->currentView());
        QTRY_VERIFY(tab->fpsText() != QStringLiteral("0.0"));
    }

    void performanceFigures()
    {
        DevWorld world;
        // A separate monitor receives only the frames handed to it below, so the exact figures do
        // not depend on how often the window is really painted.
        PerformanceMonitor monitor;
        auto *tab = world.show<PerformanceTab>(
            [&monitor](AppScope &s) { return new PerformanceTab(s.controller(), monitor); });
        // Nothing measured yet.
        QCOMPARE(tab->fpsText(), QStringLiteral("0.0"));
        QCOMPARE(tab->worstText(), QStringLiteral("0.0 ms"));
        QCOMPARE(tab->jankText(), QStringLiteral("0 (0.0%)"));
        QVERIFY(!tab->chartShown());
        QVERIFY(tab->spikeRows().isEmpty());
        // The uptime itself depends on when the test runs, so only its closing unit is compared.
        QCOMPARE(tab->metric(QStringLiteral("Uptime")).right(1), QStringLiteral("s"));
        QCOMPARE(tab->metric(QStringLiteral("Modules loaded")), QString::number(world.engine.manifest().size()));

        // 3 jank frames out of 40, then 25 spikes: the 20 newest are listed, newest on top.
        QList<FrameTiming> batch;
        // The first three frames last 12.34 + 8.06 = 20.4 ms and count as jank; the other 37 last
        // 8 ms and do not. 3 of 40 is the 7.5% expected below.
        for (int i = 0; i < 40; ++i)
            batch.append(i < 3 ? frame(12.34, 8.06) : frame(4, 4));
        monitor.onFrameTimings(batch);
        // Redraws at once from the monitor's present figures, so the checks need not wait for the
        // tab's own refresh.
        tab->refresh();
        QCOMPARE(tab->jankText(), QStringLiteral("3 (7.5%)"));
        QVERIFY(tab->chartShown());
        QCOMPARE(tab->spikeRows().size(), 3);
        // Each part is rounded to one decimal by itself: 12.34 reads 12.3, 8.06 reads 8.1 and
        // their sum 20.4. The beginning of the row is left out of the comparison.
        QVERIFY(tab->spikeRows().first().endsWith(QStringLiteral("build 12.3 ms  raster 8.1 ms  → 20.4 ms")));
        QList<FrameTiming> spikes;
        // Builds of 20 to 41 ms, every one a spike. With the three from before that makes 25, so
        // the list has to drop five, and the last one added, 20 + 21 = 41 ms, must stand on top.
        for (int i = 0; i < 22; ++i)
            spikes.append(frame(20 + i, 0));
        monitor.onFrameTimings(spikes);
        tab->refresh();
        QCOMPARE(tab->spikeRows().size(), 20);
        QVERIFY(tab->spikeRows().first().contains(QStringLiteral("build 41.0 ms")));

        // Light frames read up to 120 fps: the bar's scale holds every figure it shows, each filling
        // the bar to its own share of the scale.
        const auto *scaleEnd = tab->findChild<QLabel *>(QStringLiteral("fpsScaleEnd"));
        const auto *bar = tab->findChild<QProgressBar *>();
        QVERIFY(scaleEnd && bar);
        // The scale's end is read from its label, whose first word is the number, so the test
        // follows the scale the user sees and has no copy of it.
        const double scaleFps = scaleEnd->text().section(QLatin1Char(' '), 0, 0).toDouble();
        // The frames last 8, 18 and 33.333 ms. The first works out at 1000 / 8 = 125 fps, which
        // tests the top end of the scale; the last gives the 30.0 checked after the loop.
        for (const FrameTiming &f : {frame(4, 4), frame(10, 8), frame(20, 13.333)}) {
            // Without the reset the frames of earlier passes would mix into the figure; this way a
            // single frame decides it.
            monitor.reset();
            monitor.onFrameTimings({f});
            tab->refresh();
            const double shown = tab->fpsText().toDouble();
            QVERIFY2(shown > 0 && shown <= scaleFps, qPrintable(tab->fpsText() + " on " + scaleEnd->text()));
            // Turns the bar's filled share back into fps. The half-frame tolerance is there
            // because a progress bar holds whole numbers only.
            QVERIFY(qAbs(double(bar->value()) / bar->maximum() * scaleFps - shown) < 0.5);
        }
        QCOMPARE(tab->fpsText(), QStringLiteral("30.0"));

        // Reset shows the cleared figures at the next redraw.
        monitor.reset();
        // refresh() is deliberately not called here: the poll succeeds only if the tab picks up
        // the reset by itself.
        QTRY_COMPARE(tab->jankText(), QStringLiteral("0 (0.0%)"));
    }

    // The lag list is a stop ringed inside its edge: its ring covers none of the times.
    void lagListRingLeavesTheTimesClear()
    {
        installKeyboardFocus(*qApp);
        DevWorld world;
        PerformanceMonitor monitor;
        auto *tab =
            world.show<PerformanceTab>([&monitor](AppScope &s) { return new PerformanceTab(s.controller(), monitor); });
        // Qt gives keyboard focus only to widgets of the active window, so the window must be
        // active before setFocus() can have a visible effect.
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        // Two slow frames put rows in the lag list, so that there are texts the ring could cover.
        monitor.onFrameTimings({frame(30, 5), frame(25, 5)});
        tab->refresh();
        auto *list = tab->findChild<QScrollArea *>(QStringLiteral("lagSpikeList"));
        QVERIFY(list && list->isVisible());
        // Passes the reason a real Tab press would give, so the list is focused as if from the
        // keyboard.
        list->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusRingTarget(), list);
        QWidget *ring = list->parentWidget()->window()->findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring && ring->isVisible());
        // The ring's width is rounded up, with one more pixel for smoothed edges: a width of 1.5
        // would give 2 + 1 = 3 pixels to keep clear on each side.
        const int line = int(std::ceil(AppTheme::current().lines.focusRingWidth)) + 1;
        QWidget *top = list->window();
        // Ring, labels and viewport have different parents, so their rectangles can be compared
        // only after mapping them all to the window.
        const auto inWindow = [top](const QWidget *w) { return QRect(w->mapTo(top, QPoint()), w->size()); };
        const QRect inner = inWindow(ring).adjusted(line, line, -line, -line);
        for (QLabel *text : list->widget()->findChildren<QLabel *>()) {
            if (!text->isVisible() || text->text().isEmpty())
                continue;
            // Only the part of a text inside the viewport counts. One that is scrolled out of
            // sight gives an empty rectangle and passes.
            const QRect shown = inWindow(text).intersected(inWindow(list->viewport()));
            QVERIFY2(shown.isEmpty() || inner.contains(shown), qPrintable(text->text()));
        }
    }

    void networkTiles_data()
    {
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("light") << false;
        QTest::newRow("high contrast") << true; // its items have a border
    }
    void networkTiles()
    {
        QFETCH(bool, highContrast);
        DevWorld world;
        // Must come after the world's constructor, which applies the plain theme, and before
        // show(), so that the tab is built in high contrast.
        if (highContrast)
            AppTheme::apply(*qApp, AppTheme::buildLight(false, true, seedColorForIndex(0)));
        auto *tab = world.show<NetworkTab>(
            [&world](AppScope &s) { return new NetworkTab(s.controller(), world.networkLogger); });
        QCOMPARE(tab->countText(), QStringLiteral("0 requests"));
        const QString id =
            world.networkLogger.beginRequest(QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1/a")), {}, {});
        QTRY_COMPARE(tab->countText(), QStringLiteral("1 requests"));
        world.networkLogger.completeRequest(id, 200, {}, QString());
        // A tile in the list gets its whole height: method, path, status and duration are not cut.
        QWidget *shown = nullptr;
        // The tile is looked up anew on every poll, since the one that showed the pending request
        // need not be the one that shows the result. The duration label appears only on a finished
        // request, so finding it means the update has arrived.
        QTRY_VERIFY((shown = tab->findChild<QWidget *>(QStringLiteral("tile:") + id))
                    && shown->findChild<QLabel *>(QStringLiteral("duration")));
        QCoreApplication::processEvents();
        QVERIFY(shown->height() >= shown->sizeHint().height());
        // ... and no more: the item's frame is not counted twice.
        const int needed =
            shown->hasHeightForWidth() ? shown->heightForWidth(shown->width()) : shown->sizeHint().height();
        QVERIFY2(shown->height() <= needed + 2, qPrintable(QStringLiteral("%1 > %2").arg(shown->height()).arg(needed)));
        for (const QLabel *label : shown->findChildren<QLabel *>())
            QVERIFY2(shown->rect().contains(label->geometry()), qPrintable(label->text()));

        // A token that reached an entry unmasked is still masked on display.
        NetworkEntry e = entry(QStringLiteral("e1"), 200);
        e.requestHeaders = {{QStringLiteral("authorization"), QStringLiteral("Bearer secret.token.value")},
                            {QStringLiteral("Accept"), QStringLiteral("application/json")}};
        // One character over the limit, the smallest body that gets cut: 2000 characters remain
        // and the marker follows on a line of its own.
        e.responseBody = QString(2001, QLatin1Char('x'));
        // Made without a parent, so the unique_ptr is its only owner. The second argument asks for
        // the expanded form, the one that has the detail sections.
        std::unique_ptr<QWidget> tile(makeNetworkEntryTile(e, true));
        const QString headers = sectionBody(tile.get(), QStringLiteral("Request Headers"));
        QVERIFY(headers.contains(QStringLiteral("authorization: Bearer ••••••••")));
        QVERIFY(!headers.contains(QStringLiteral("secret")));
        QVERIFY(headers.contains(QStringLiteral("Accept: application/json")));
        QCOMPARE(sectionBody(tile.get(), QStringLiteral("Response Body")),
                 QString(2000, QLatin1Char('x')) + QStringLiteral("\n… (truncated)"));
        const QLabel *duration = tile->findChild<QLabel *>(QStringLiteral("duration"));
        // entry() sets 42,900 µs between start and end; the fraction is dropped, so this reads 42
        // and not 43.
        QCOMPARE(duration->text(), QStringLiteral("42 ms"));
        // The duration is small muted type, a little smaller than the path and the status.
        QVERIFY(duration->font().pointSizeF()
                < tile->findChild<QLabel *>(QStringLiteral("outcome"))->font().pointSizeF());
        // Monospace by its glyphs: some mono families (Noto Sans Mono) are not flagged fixed-pitch.
        const QFontMetricsF mono(duration->font());
        // In a proportional font the narrow "i" advances less than the wide "W"; equal advances
        // show that the glyphs are monospaced.
        QCOMPARE(mono.horizontalAdvance(QLatin1Char('i')), mono.horizontalAdvance(QLatin1Char('W')));

        // Status colours: the fixed green and orange in their shades that read in the theme.
        const ColorScheme &s = AppTheme::current().scheme;
        // Builds a collapsed tile, copies the outcome text and its colour out, and lets the tile
        // go. The colour is published as the property "statusColor", which spares the test from
        // reading pixels or style sheets.
        const auto colourOf = [](const NetworkEntry &n) {
            std::unique_ptr<QWidget> t(makeNetworkEntryTile(n, false));
            auto *outcome = t->findChild<QLabel *>(QStringLiteral("outcome"));
            return qMakePair(outcome->text(), outcome->property("statusColor").value<QColor>());
        };
        QCOMPARE(colourOf(entry("a", 204)).second, readableHue(QColor(0x2e, 0x7d, 0x32)));
        QCOMPARE(colourOf(entry("b", 404)).second, readableHue(QColor(0xef, 0x6c, 0x00)));
        QCOMPARE(colourOf(entry("c", 500)).second, s.error);
        // A redirect is neither a success nor a client error here: 302 takes the error colour,
        // just as 500 does.
        QCOMPARE(colourOf(entry("d", 302)).second, s.error);
        QCOMPARE(colourOf(entry("e", std::nullopt, QStringLiteral("timed out"))),
                 qMakePair(QStringLiteral("ERR"), s.error));
        // Pending: a busy indicator, no duration; expanded shows only URL and the request headers.
        std::unique_ptr<QWidget> pending(makeNetworkEntryTile(entry("p", std::nullopt), true));
        QVERIFY(pending->findChild<QWidget *>(QStringLiteral("busy")));
        QVERIFY(!pending->findChild<QLabel *>(QStringLiteral("duration")));
        QVERIFY(!pending->findChild<QWidget *>(QStringLiteral("detail:Response Body")));
        QVERIFY(pending->findChild<QWidget *>(QStringLiteral("detail:URL")));
    }

    // An open row is as tall as its texts at the list's width, its method badge keeps its own
    // height, and requests that come in while the list is scrolled leave the rows in view still.
    void networkRowsStayPut()
    {
        DevWorld world;
        auto *tab = world.show<NetworkTab>(
            [&world](AppScope &s) { return new NetworkTab(s.controller(), world.networkLogger); }, QSize(420, 500));
        // Logs one finished request whose path and body carry n, and returns its id. The body is
        // repeated 40 times so that it needs several lines at the list's width.
        const auto log = [&world](int n) {
            const QString id = world.networkLogger.beginRequest(
                QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1/api/reports/match/%1").arg(n)), {}, {});
            world.networkLogger.completeRequest(id, 200, {}, QStringLiteral("{\"n\": %1}").arg(n).repeated(40));
            return id;
        };
        QStringList ids;
        // Prepending keeps ids in the list's order, newest first: ids.at(0) is request 29 and
        // ids.at(3) is request 26.
        for (int n = 0; n < 30; ++n)
            ids.prepend(log(n));
        QTRY_COMPARE(tab->countText(), QStringLiteral("30 requests"));

        tab->toggle(ids.at(3));
        // The tile is fetched after toggling, and events are run before measuring, so that the
        // sizes are those of the open row.
        QWidget *open = tab->tileFor(ids.at(3));
        QCoreApplication::processEvents();
        const auto *badge = open->findChild<QLabel *>(QStringLiteral("method"));
        QCOMPARE(badge->text(), QStringLiteral("GET"));
        // Guards against the badge being stretched to the full height of the open row.
        QVERIFY(badge->height() <= badge->sizeHint().height());
        const auto *section = open->findChild<QWidget *>(QStringLiteral("detail:Response Body"));
        QVERIFY(section);
        const auto *body = section->findChild<QWidget *>(QStringLiteral("body"));
        // Maps the body's far corner into the row, which works however deeply the body is nested.
        // A row that is too short would leave this corner outside.
        QVERIFY(open->rect().contains(body->mapTo(open, body->rect().bottomRight())));

        // A long unbroken body wraps inside the open row: no row grows wider than the list, so
        // every status, time and chevron stays in view.
        const QString word = QStringLiteral("{\"token\":\"") + QString(1500, QLatin1Char('z')) + QStringLiteral("\"}");
        const QString longId = world.networkLogger.beginRequest(
            QStringLiteral("POST"), QUrl(QStringLiteral("http://127.0.0.1/api/") + QString(300, QLatin1Char('p'))), {},
            word);
        world.networkLogger.completeRequest(longId, 200, {}, word);
        QTRY_COMPARE(tab->countText(), QStringLiteral("31 requests"));
        tab->toggle(longId);
        QCoreApplication::processEvents();
        auto *rows = tab->findChild<QListWidget *>();
        // The viewport's width leaves out the vertical scroll bar, so this is the space a row
        // really has.
        const int room = rows->viewport()->width();
        QCOMPARE(rows->horizontalScrollBar()->maximum(), 0);
        // Covers the long open row, a closed one and an ordinary open one, since one row that is
        // too wide could push the others out as well.
        for (const QString &id : {longId, ids.at(0), ids.at(3)}) {
            QWidget *tile = tab->tileFor(id);
            QVERIFY2(tile->width() <= room, qPrintable(QStringLiteral("%1 > %2").arg(tile->width()).arg(room)));
            for (const char *name : {"outcome", "duration"}) {
                auto *part = tile->findChild<QLabel *>(QLatin1String(name));
                QVERIFY2(part->mapTo(tile, QPoint(part->width(), 0)).x() <= tile->width(), name);
            }
        }
        // Wrapping is a matter of display only: the text read back must still hold the 1500
        // letters in one run, with no line breaks put in.
        QVERIFY(sectionBody(tab->tileFor(longId), QStringLiteral("Response Body"))
                    .contains(QString(1500, QLatin1Char('z'))));
        // Closes the tall row again, so that the scrolling check below works with rows of ordinary
        // height above the held one.
        tab->toggle(longId);
        QTRY_COMPARE(tab->countText(), QStringLiteral("31 requests"));

        auto *list = tab->findChild<QListWidget *>();
        // The long request now sits at the top, so item 10 is ids.at(9), and the row held below,
        // ids.at(10), comes right after it, inside the view.
        list->scrollToItem(list->item(10), QAbstractItemView::PositionAtTop);
        const QWidget *held = tab->tileFor(ids.at(10));
        const int top = held->mapTo(tab, QPoint()).y();
        // Three more requests enter above the held row, making 31 + 3 = 34. If the scroll position
        // were not moved along with them, the held row would slide down by their height.
        for (int n = 30; n < 33; ++n)
            log(n);
        QTRY_COMPARE(tab->countText(), QStringLiteral("34 requests"));
        QCoreApplication::processEvents();
        // The tile is looked up again because the row may have a new widget by now; its place on
        // screen is what must not change.
        QCOMPARE(tab->tileFor(ids.at(10))->mapTo(tab, QPoint()).y(), top);
    }

    void sandboxChecks()
    {
        DevWorld world;
        auto *tab = world.show<SandboxTab>([](AppScope &s) { return new SandboxTab(s); });
        QCOMPARE(tab->checks().size(), 6);
        tab->runOne(0);
        QCOMPARE(tab->checks().at(0).status, CheckStatus::pass);
        QCOMPARE(tab->checks().at(1).status, CheckStatus::idle); // only that row changed
        // The statuses are read straight after the call, so the checks have to finish within it.
        tab->runAll();
        for (const SelfCheck &c : tab->checks())
            QVERIFY2(c.status == CheckStatus::pass, qPrintable(c.title));

        // A second set of checks, run outside the tab with a default QString as the last argument.
        // Only the identity check at index 5 may fail, and it must say why; the other five still
        // pass, so one failure does not spread.
        QList<SelfCheck> checks = makeSelfChecks(&world.networkLogger);
        for (SelfCheck &c : checks)
            runSelfCheck(c, *world.controller, QString());
        QCOMPARE(checks.at(5).title, QStringLiteral("User identity present"));
        QCOMPARE(checks.at(5).status, CheckStatus::fail);
        QCOMPARE(checks.at(5).lastError, std::optional<QString>(QStringLiteral("userId is empty")));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(checks.at(i).status, CheckStatus::pass);
    }

    // Run All in a short window: the results come into view under the button, which keeps the
    // focus in view; a row's Run made anew keeps the focus.
    void runAllShowsItsResults()
    {
        installKeyboardFocus(*qApp);
        DevWorld world;
        // The window is made short on purpose, so that bringing the results into view and keeping
        // the button there takes scrolling.
        auto *tab = world.show<SandboxTab>([](AppScope &s) { return new SandboxTab(s); }, QSize(480, 420));
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        auto *runAll = tab->findChild<QPushButton *>(QStringLiteral("runAll"));
        runAll->setFocus(Qt::TabFocusReason);
        QTest::keyClick(runAll, Qt::Key_Return);
        // The rows are collected after the key press, so these are the widgets that show the
        // results. The expression picks them by the start of their object names.
        const QList<QWidget *> rows = tab->findChild<QWidget *>(QStringLiteral("sandboxChecks"))
                                          ->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^check:")));
        QCOMPARE(rows.size(), 6);
        QTRY_VERIFY(tab->inView(rows.first()));
        QVERIFY(tab->inView(runAll));
        QCOMPARE(QApplication::focusWidget(), runAll);

        QPushButton *run = rows.at(1)->findChild<QPushButton *>(QStringLiteral("runCheck"));
        run->setFocus(Qt::TabFocusReason);
        QTest::keyClick(run, Qt::Key_Space);
        // The focused widget is read afresh, because running the check replaces the row's button.
        // Its "focusKey" of 1 shows that the focus is on the same row's new button and not on a
        // neighbour's.
        QWidget *again = QApplication::focusWidget();
        QVERIFY(again && again->objectName() == QLatin1String("runCheck"));
        QCOMPARE(again->property("focusKey").toInt(), 1);
        QTRY_VERIFY(tab->inView(again));
    }

    // A new demo completes the tasks of the one before; closing the tab completes them too.
    void progressDemosLeaveNoTaskBehind()
    {
        DevWorld world;
        world.restored();
        LoadingTaskController &tasks = world.loadingTasks;
        // The single demo adds one task. Starting the multi demo must first complete it and then
        // add two; if it were left behind, the count would be 3.
        ProgressDemo::startSingle(tasks);
        QCOMPARE(tasks.tasks().size(), 1);
        ProgressDemo::startMulti(tasks);
        QCOMPARE(tasks.tasks().size(), 2);
        QCOMPARE(tasks.tasks().first().label, QStringLiteral("Downloading Matches"));
        QTRY_VERIFY(tasks.tasks().isEmpty()); // runs to its end

        auto *tab = world.show<SandboxTab>([](AppScope &s) { return new SandboxTab(s); });
        tab->openPopup(QStringLiteral("Loading Bar (single)"));
        QCOMPARE(tasks.tasks().size(), 1);
        // Deleting a child widget directly is allowed in Qt, which takes it out of its parent, so
        // the window will not delete it again. The next check does not wait: the demo's task must
        // be completed within the destruction itself.
        delete tab;
        QVERIFY(tasks.tasks().isEmpty());
    }

    // With nothing stored, each quick-view row opens its sheet on the made-up sample.
    void quickViewRowsOpenTheirSheets()
    {
        DevWorld world;
        auto *tab = world.show<SandboxTab>([](AppScope &s) { return new SandboxTab(s); });
        tab->openPopup(QStringLiteral("Report Quick View"));
        // The sheet is searched for in the whole window, so the test does not depend on which
        // widget is its parent.
        QTRY_VERIFY(world.window->findChild<ReportQuickViewSheet *>());
        tab->openPopup(QStringLiteral("Event Quick View"));
        QTRY_VERIFY(world.window->findChild<EventQuickViewSheet *>());
        tab->openPopup(QStringLiteral("Team Ref Quick View"));
        QTRY_VERIFY(world.window->findChild<TeamRefQuickViewSheet *>());
    }

    // The gallery's rows are stops too: Enter on one opens its pop-up.
    void galleryRowsByKeys()
    {
        installKeyboardFocus(*qApp);
        DevWorld world;
        auto *tab = world.show<SandboxTab>([](AppScope &s) { return new SandboxTab(s); });
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        auto *row = tab->findChild<QWidget *>(QStringLiteral("popup:Event Quick View"));
        // The row must accept focus from Tab, or a keyboard user could never reach it, even though
        // setFocus() below would still work.
        QVERIFY(row && (row->focusPolicy() & Qt::TabFocus));
        row->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusRingTarget(), row);
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_VERIFY(world.window->findChild<EventQuickViewSheet *>());
    }

    // Return on the terms row resets the acceptance and disables the row: the focus goes back to
    // the row before, never on to "Nuke", where the next Return would start the pressure test.
    void resettingTheTermsKeepsTheFocusOffNuke()
    {
        installKeyboardFocus(*qApp);
        DevWorld world;
        // Stored before show(), which restores the controller, so that the row starts out accepted
        // and enabled. The row's title depends on this state too.
        world.prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        SettingsRow *terms = tab->row(QStringLiteral("Terms of Service Accepted"));
        QVERIFY(terms->isEnabled());
        terms->setFocus(Qt::TabFocusReason);
        QTest::keyClick(terms, Qt::Key_Return);
        QVERIFY(!terms->isEnabled());
        // Disabling a focused widget makes Qt move the focus on by itself. The check therefore
        // looks at where the focus ended up, not merely that the row lost it.
        auto *focused = qobject_cast<SettingsRow *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->title(), QStringLiteral("Verify Local Data"));
        QCOMPARE(focusRingTarget(), focused);
    }

    void clearPdfCacheKeepsOtherFiles()
    {
        QTemporaryDir dir;
        // Only the first two match: a year with the .pdf ending, directly in the folder. The
        // unfinished download, the PDF with another name and the one in a subfolder must all
        // survive.
        for (const char *name : {"2025.pdf", "2026.pdf", "2026.pdf.tmp", "notes.pdf", "old/2024.pdf"}) {
            // Creates the parent folder of each file, which matters for "old/2024.pdf", since
            // opening a file for writing does not create folders.
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        DevWorld world;
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        // Points the tab at the temporary folder, so the clearing works on these files and not on
        // the application's own.
        tab->setManualFolder(dir.path());
        tab->tap(QStringLiteral("Clear PDF Cache"));
        QTRY_COMPARE(world.snackText(), QStringLiteral("Cleared 2 PDF files"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"2026.pdf.tmp", "notes.pdf"}));
        QVERIFY(QFile::exists(dir.filePath("old/2024.pdf")));
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    void clearAllCachedDataKeepsWhatTheStoreDoesNotOwn()
    {
        DevWorld world;
        // A cached value and its "__ts" companion have to go together. The team, the two flags and
        // the reports stored below are the user's own data and must stay.
        world.prefs.setString(QStringLiteral("event:2026abc:teams"), QStringLiteral("[]"));
        world.prefs.setString(QStringLiteral("event:2026abc:teams__ts"), QStringLiteral("2026-01-01T00:00:00"));
        world.prefs.setString(QStringLiteral("currentTeam"), compactJson(QJsonDocument(sampleTeam().toJson())));
        world.prefs.setBool(QStringLiteral("onboardingComplete"), true);
        world.prefs.setBool(QStringLiteral("devToolsEnabled"), true);
        world.storeJson(QStringLiteral("scoutingReports"), QJsonArray{matchReport("r1").toJson()});
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        world.controller->setOnline(false); // no sync afterwards
        // Taken after show(), so keys written while the controller was restored are already
        // included and do not look like a change made by the clearing.
        const QStringList before = world.prefs.keys();
        tab->tap(QStringLiteral("Clear All Cached Data"));
        QTRY_COMPARE(world.snackText(), QStringLiteral("Local cache cleared"));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("event:2026abc:teams"));
        expected.removeAll(QStringLiteral("event:2026abc:teams__ts"));
        // Comparing the complete key list catches a key removed too many as well as one left over
        // or newly written.
        QCOMPARE(world.prefs.keys(), expected);
        QVERIFY(world.prefs.contains(QStringLiteral("scoutingReports")));
    }

    // A failing row logs what failed, completes its task and says so in an error snack.
    void failingRowIsCaught()
    {
        DevWorld world;
        // The "Clear Event Cache" row is enabled only while an event is selected.
        world.prefs.setString(QStringLiteral("selectedEventCode"), QStringLiteral("2026abc"));
        world.prefs.setString(QStringLiteral("event:2026abc:teams"), QStringLiteral("[]"));
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        LogCapture log;
        // Switched on only now, so that the set-up writes above succeed and the clearing is the
        // first thing to fail.
        world.prefs.failWrites = true;
        tab->tap(QStringLiteral("Clear Event Cache"));
        QTRY_VERIFY(world.snackIsError());
        // Only the beginning is compared, since the reason that follows it comes from the failing
        // store.
        QVERIFY(world.snackText().startsWith(QStringLiteral("Clearing Event Cache failed: ")));
        QVERIFY(log.contains(QStringLiteral("[DevTools] Clearing Event Cache failed: ")));
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    // Against the stand-in: the event is selected first, pit reports go before match reports,
    // each carries the team's code, and the snack counts what was made.
    void generatedReportsReachTheServer()
    {
        DevWorld world;
        world.seedMember(kAllViews, sampleTeam());
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        // A fixed seed makes the generated data the same on every run.
        tab->setSeed(17);
        // Forgets the requests made during sign-in and start-up, so that order() sees only those
        // of the generation.
        world.backend().clearRequests();
        tab->tap(QStringLiteral("Generate All Reports"));
        GenerateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = tab->findChild<GenerateDialog *>()) != nullptr);
        dialog->teamsField()->setText(QStringLiteral("1"));
        dialog->matchesField()->setText(QStringLiteral("abc")); // not a number: keeps 6
        dialog->matchesField()->setText(QStringLiteral("0"));   // taken, clamped to 1 afterwards
        dialog->findChild<QPushButton *>(QStringLiteral("generate"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(world.snackText(), QStringLiteral("Generated 6 match reports, 1 pit report"), 5000);

        // The snack comes once the reports are stored; the outbox may still be sending the last ones.
        const auto order = [&world] {
            QStringList seen;
            for (const RecordedRequest &r : world.backend().requests()) {
                if (r.method == "PUT" && r.path == QStringLiteral("/api/events/selection"))
                    seen.append(QStringLiteral("select"));
                if (r.method == "POST" && r.path.startsWith(QStringLiteral("/api/reports/")))
                    seen.append(r.path.section(QLatin1Char('/'), -1));
            }
            return seen;
        };
        // Posts are not awaited one by one, so two sent a pause apart may arrive either way round.
        const auto arrived = [&order] {
            QStringList seen = order();
            if (!seen.isEmpty())
                std::sort(seen.begin() + 1, seen.end());
            return seen;
        };
        QTRY_COMPARE(arrived(), (QStringList{"select", "match", "match", "match", "match", "match", "match", "pit"}));
        for (const RecordedRequest &r : world.backend().requests())
            if (r.method == "POST" && r.path.startsWith(QStringLiteral("/api/reports/")))
                QCOMPARE(QJsonDocument::fromJson(r.body).object().value("team_code").toString(), QStringLiteral("JOIN99"));
        QCOMPARE(world.controller->selectedEventCode(), std::optional<QString>(QStringLiteral("XXXX")));
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    // The member signs out while the test event is being selected, and another member signs in:
    // nothing generated lands in the second member's lists, goes to the server, or is told them.
    // The page may go meanwhile (the sign-out replaces the pages), its dialog with it.
    void generateEndsWithItsSession_data()
    {
        QTest::addColumn<bool>("pageGoes");
        QTest::newRow("the page stays") << false;
        QTest::newRow("the page goes") << true;
    }
    void generateEndsWithItsSession()
    {
        QFETCH(bool, pageGoes);
        DevWorld world;
        world.seedMember(kAllViews, sampleTeam());
        world.auth.standIn.addAccount(QStringLiteral("bo"), QStringLiteral("secret-pass"),
                                      QStringLiteral("bo@example.org"), QStringLiteral("u2"));
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        tab->setSeed(17);
        QStringList told;
        // ensure() provides the host before the first snack, so none is missed. With the tab as
        // context object, the connection ends when the tab is destroyed.
        QObject::connect(SnackBarHost::ensure(world.window.get()), &SnackBarHost::shown, tab,
                         [&told](SnackBar *snack) { told.append(snack->text()); });
        const QString selection = QStringLiteral("/api/events/selection");
        // The selection request still reaches the backend and is recorded, but its answer is
        // withheld until releaseAnswers(). That freezes the generation at its first step for as
        // long as the test needs.
        world.backend().holdAnswers([selection](const RecordedRequest &r) { return r.path == selection; });
        tab->tap(QStringLiteral("Generate All Reports"));
        GenerateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = tab->findChild<GenerateDialog *>()) != nullptr);
        dialog->findChild<QPushButton *>(QStringLiteral("generate"))->click();
        // One held answer proves that the generation has started and is waiting; signing out any
        // earlier would test nothing.
        QTRY_COMPARE(world.backend().heldAnswers(), 1);

        // Read before the reset, as the token is needed afterwards to tell the first member's
        // requests from the second's.
        const QByteArray annsToken = "Bearer " + world.auth.auth.accessToken().value_or(QString()).toLatin1();
        runTask(world.controller->factoryReset());
        // Marks the end of what was sent up to the sign-out; only requests from this index on are
        // judged below.
        const qsizetype afterSignOut = world.backend().requests().size();
        // Destroys the tab and its dialog while the generation is still waiting for its answer;
        // neither pointer is used from here on.
        if (pageGoes)
            world.window.reset();
        QCOMPARE(runTask(world.auth.auth.login(QStringLiteral("bo"), QStringLiteral("secret-pass"))).type,
                 AuthResultType::success);
        // Released only after the second login, so the waiting generation resumes in a session
        // that is not the one it began in.
        world.backend().releaseAnswers();
        // A fixed wait is needed because the test is for things that must not happen, and there is
        // no event to poll for.
        QTest::qWait(100);
        // Nothing of Ann's session left after her sign-out but its logout.
        const QList<RecordedRequest> requests = world.backend().requests();
        for (qsizetype i = afterSignOut; i < requests.size(); ++i)
            QVERIFY2(requests.at(i).header("authorization") != annsToken || requests.at(i).path == "/auth/logout",
                     qPrintable(requests.at(i).path));

        QVERIFY(world.controller->scoutingReports().isEmpty());
        QVERIFY(world.controller->pitReports().isEmpty());
        QVERIFY(world.controller->pendingReportOps().isEmpty());
        QCOMPARE(world.backend().countOf("POST", QStringLiteral("/api/reports/match"))
                     + world.backend().countOf("POST", QStringLiteral("/api/reports/pit")),
                 0);
        // Ending early must still complete the loading task, or its bar would stay on the second
        // member's screen.
        QTRY_VERIFY(world.loadingTasks.tasks().isEmpty());
        // Looks through every snack shown since the connection was made, not just the current one,
        // so a message that was soon replaced is found too.
        QVERIFY2(told.filter(QStringLiteral("Generated")).isEmpty(), qPrintable(told.join(u'|')));
    }

    // The server stress test asks for the address before it runs against another machine.
    void loopbackBackends_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << QStringLiteral("http://127.0.0.1:8787") << true;
        QTest::newRow("127.0.0.2") << QStringLiteral("http://127.0.0.2") << true;
        QTest::newRow("localhost") << QStringLiteral("http://LOCALHOST:8787") << true;
        QTest::newRow("::1") << QStringLiteral("http://[::1]:8787") << true;
        QTest::newRow("remote name") << QStringLiteral("https://api.quorvel.app") << false;
        // A host name may begin with the digits of a loopback address and still lead elsewhere, so
        // comparing the start of the text is not enough.
        QTest::newRow("name starting like loopback") << QStringLiteral("https://127.0.0.1.example.org") << false;
        QTest::newRow("lan address") << QStringLiteral("http://192.168.1.10") << false;
    }
    void loopbackBackends()
    {
        QFETCH(QString, base);
        QFETCH(bool, loopback);
        QCOMPARE(isLoopbackBackend(QUrl(base)), loopback);
    }

    void optionRowsFollowTheController()
    {
        DevWorld world;
        // Stored before show(), so the restored controller already holds one report and the row's
        // subtitle counts it, in the singular. No pit reports are stored, which is why that row is
        // disabled.
        world.storeJson(QStringLiteral("scoutingReports"), QJsonArray{matchReport("r1").toJson()});
        auto *tab = world.show<OptionsTab>([](AppScope &s) { return new OptionsTab(s); });
        QCOMPARE(tab->row(QStringLiteral("Clear Scouting Reports"))->subtitle(),
                 QStringLiteral("Remove 1 local match report — server copies unaffected"));
        QVERIFY(tab->row(QStringLiteral("Clear Scouting Reports"))->isEnabled());
        QVERIFY(!tab->row(QStringLiteral("Clear Pit Reports"))->isEnabled());
        QVERIFY(!tab->row(QStringLiteral("Clear Event Cache"))->isEnabled()); // no event selected
        QCOMPARE(tab->row(QStringLiteral("Access Test Event"))->subtitle(),
                 QStringLiteral("Switch to event XXXX (test data event)"));
        // With no acceptance stored, the row carries its other title and is disabled, as there is
        // nothing to reset.
        QVERIFY(!tab->row(QStringLiteral("Terms of Service Not Accepted"))->isEnabled());
        tab->tap(QStringLiteral("Disable Developer Tools"));
        QVERIFY(!world.controller->devToolsEnabled());
    }
};

// Supplies main() with a QApplication, which widgets require, and runs the slots. The moc output
// is included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestDevToolsPage)
#include "tst_devtools_page.moc"
