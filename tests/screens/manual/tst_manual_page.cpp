// The manual page on the stand-in content host: grid, opening a season, the reader's title and
// side menu, deep targets, the three loading tasks, failures with "Retry", the cached PDF.
#include "../shell/shell_world.h"
#include "screenshots.h"
#include "stand_in_content.h"

#include "screens/manual/manual_page.h"
#include "screens/manual/manual_pdf_viewer.h"
#include "screens/manual/manual_reader.h"
#include "screens/manual/manual_season_grid.h"
#include "services/content_host.h"
#include "services/pdf_cache_manager.h"
#include "widgets/kit/card.h"
#include "widgets/kit/keyboard_focus.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the manual page in a real window against a scripted host and checks what a member would
// see. ManualWorld holds the host, a PDF cache in a temporary folder and the window; a test seeds
// the host first, then calls open(), then clicks or navigates and polls until the page catches up.
// Control runs from index to season card, manifest, reader and PDF viewer, and the failure tests
// break one of those links. tasksStarted records the loading tasks along the way, so a test can
// still check them after they have ended. One test does without this world and shows a bare
// reader, since it is about focus and geometry alone.
const int kThisYear = QDate::currentDate().year();

// Member order matters here: content comes before base, which is built from its address, and dir
// before pdfCache, whose folder lies inside it. The page belongs to the window as a child widget,
// so page is a QPointer that turns null when the window goes.
struct ManualWorld : ShellWorld {
    StandInContent content{backend()};
    std::optional<ScopedContentBase> base;
    QTemporaryDir dir;
    PdfCacheManager pdfCache{dir.path() + QStringLiteral("/manuals")};
    std::unique_ptr<QWidget> window;
    QPointer<ManualPage> page;
    QStringList tasksStarted;

    ManualWorld()
    {
        seedMember(kAllViews, sampleTeam());
        restored();
        base.emplace(content.contentBase());
        // A finished task leaves the controller's list, so the labels are gathered as they appear.
        // Each label is kept once, in the order first seen, however often the signal fires, which
        // lets a test compare the whole list after loading is over.
        QObject::connect(&loadingTasks, &LoadingTaskController::changed, [this] {
            for (const LoadingTask &t : loadingTasks.tasks())
                if (!tasksStarted.contains(t.label))
                    tasksStarted.append(t.label);
        });
    }
    // The window is destroyed while the other members still exist. Left to member order,
    // tasksStarted and page would go before it, and a task signal sent while the page is torn down
    // would write to a dead list.
    ~ManualWorld() { window.reset(); }

    // The 40-page fixture as this year's season (and last year's, when asked).
    void seedFixture(const QList<std::tuple<QString, QString, int>> &sections = {{"intro", "Introduction", 1},
                                                                                 {"auto-period", "Autonomous Period",
                                                                                  8},
                                                                                 {"teleop", "Teleoperated Period", 18}},
                     bool lastYearFirst = false)
    {
        QJsonArray seasons;
        if (lastYearFirst)
            seasons.append(StandInContent::season(kThisYear - 1, "Last year", QString::number(kThisYear - 1)));
        seasons.append(StandInContent::season(kThisYear, "This year's game", QString::number(kThisYear)));
        content.setIndex(seasons);
        // Both years get a manifest and a PDF whatever lastYearFirst says; the flag decides just
        // whether the index lists last year. Callers that want a broken season override the index,
        // the PDF or a reply after this call, or their change would be overwritten.
        for (const int year : {kThisYear, kThisYear - 1}) {
            content.setManifest(QString::number(year), StandInContent::manifest(content.pdfUrl(year), sections));
            content.setPdf(year, fixturePdf());
        }
    }
    static const QByteArray &fixturePdf()
    {
        // Built on first use and kept for the whole run, so tests that seed the fixture share one
        // 40-page document instead of generating it again.
        static const QByteArray pdf = numberedPdf(40);
        return pdf;
    }

    ManualPage &open()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ManualPage(scope(), &pdfCache, window.get());
        layout->addWidget(page);
        window->resize(720, 900);
        window->show();
        // This throws because QVERIFY expands to a bare return on failure, which a function
        // returning a reference cannot use.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }
    bool gridShown() const { return page->grid()->isVisible(); }
    QList<Card *> cards() const { return page->grid()->findChildren<Card *>(QStringLiteral("manualSeasonCard")); }
    // Null until a season has been opened, because the page has no reader before that.
    // viewerReady() checks for it, so it can be polled from the moment a card is clicked.
    ManualPdfViewer *viewer() const { return page->reader() ? page->reader()->viewer() : nullptr; }
    bool viewerReady() const { return viewer() && viewer()->isReady(); }
    bool spinnerShown() const { return page->findChild<QWidget *>(QStringLiteral("manualSpinner"))->isVisible(); }
    // Clicks whichever season the index lists first. With the default seed that is this year; with
    // lastYearFirst it would be last year.
    void openFirstCard()
    {
        QTRY_VERIFY(gridShown());
        QTest::mouseClick(cards().first(), Qt::LeftButton);
    }
};

} // namespace

class TstManualPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gridOpensTheReader()
    {
        ManualWorld w;
        w.seedFixture({{"intro", "Introduction", 1}, {"auto-period", "Autonomous Period", 8}}, true);
        w.open();
        QTRY_VERIFY(w.gridShown());
        QCOMPARE(w.cards().size(), 2);
        QCOMPARE(w.cards().first()->property("year").toInt(), kThisYear - 1); // index order
        QCOMPARE(w.page->title(), QStringLiteral("Manuals"));
        saveScreenshot(w.window.get(), "manual", "manual_grid");

        // Last year was seeded first, so the last card is this year's, the season named in the
        // task label checked below.
        QTest::mouseClick(w.cards().last(), Qt::LeftButton);
        QTRY_VERIFY(w.viewerReady());
        QCOMPARE(w.viewer()->pageCount(), 40);
        QCOMPARE(w.page->title(), QStringLiteral("Introduction"));
        // Waiting for the list to empty means the download has ended too, so tasksStarted is
        // complete and its order can be compared exactly.
        QTRY_VERIFY(w.loadingTasks.tasks().isEmpty());
        QCOMPARE(
            w.tasksStarted,
            (QStringList{"Loading Manuals", QStringLiteral("Loading %1 Manual").arg(kThisYear), "Downloading PDF"}));
        // The background copy lands in the cache.
        QTRY_VERIFY(w.pdfCache.getCached(kThisYear));

        // The side menu opens on the section read, marked and focused; it jumps to a section and
        // closes; the title follows.
        QToolButton *menuButton = w.page->reader()->findChild<QToolButton *>(QStringLiteral("manualMenuButton"));
        menuButton->click();
        QVERIFY(w.page->reader()->isMenuOpen());
        QListWidget *menu = w.page->reader()->menu();
        QCOMPARE(menu->count(), 2);
        // Asks the menu's own window for its focus widget, not the application: open() waits for
        // the window to be exposed, not active, and QApplication::focusWidget() is null while no
        // window is active.
        const auto opensOn = [menu](int row) {
            return menu->currentRow() == row && menu->item(row)->isSelected() && menu->selectedItems().size() == 1
                && menu->window()->focusWidget() == menu;
        };
        QVERIFY(opensOn(0));
        // The click goes to the viewport because an item view takes its mouse events there, and
        // visualItemRect() is in viewport coordinates.
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(menu->item(1)).center());
        QVERIFY(!w.page->reader()->isMenuOpen());
        QTRY_COMPARE(w.viewer()->currentPage(), 8);
        QTRY_COMPARE(w.page->title(), QStringLiteral("Autonomous Period"));
        QVERIFY(!w.viewer()->findChild<QLabel *>(QStringLiteral("manualPdfFailure"))->isVisible());
        QTest::qWait(200); // the pages render off the event loop; the wider view keeps the page
        QCOMPARE(w.viewer()->currentPage(), 8);
        QCOMPARE(w.page->title(), QStringLiteral("Autonomous Period"));
        // Opened again after the jump to page 8, the menu must have moved its mark from row 0 to
        // row 1.
        menuButton->click();
        QVERIFY(opensOn(1));
        menuButton->click();
        QVERIFY(!w.page->reader()->isMenuOpen());
        saveScreenshot(w.window.get(), "manual", "manual_reader");
    }

    // A section picked by keys closes the side menu and the focus goes to the wider view: its ring
    // follows the view's new size instead of staying where the narrow view was.
    void aSectionPickedByKeysRingsTheWholeView()
    {
        installKeyboardFocus(*qApp);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The reader gets two sections and no document, so no page has been read when the menu
        // opens.
        auto *reader = new ManualReader({ManualSection{"intro", "Introduction", std::nullopt, 1, std::nullopt},
                                         ManualSection{"arena", "Arena", std::nullopt, 6, std::nullopt}},
                                        &window);
        layout->addWidget(reader);
        window.resize(1100, 700);
        window.show();
        window.activateWindow();
        // The focus checks below use QApplication::focusWidget(), which needs an active window; an
        // exposed one is not enough.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        reader->setMenuOpen(true);
        QListWidget *menu = reader->menu();
        // No page read yet: the focus on the first section, which is not marked as the one read.
        QCOMPARE(QApplication::focusWidget(), menu);
        QCOMPARE(menu->currentRow(), 0);
        QVERIFY(menu->selectedItems().isEmpty());
        menu->setFocus(Qt::TabFocusReason);
        menu->setCurrentRow(1);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(!reader->isMenuOpen());
        QWidget *view = QApplication::focusWidget();
        QCOMPARE(focusRingTarget(), view);
        const QWidget *ring = window.findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring);
        // Ring and view may have different parents, so both are mapped to window coordinates
        // before comparing. A ring left at the narrow view's place would differ in position and
        // width.
        const auto placed = [&window](const QWidget *w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
        QCOMPARE(placed(ring), placed(view));
    }

    // Targets inside the open 40-page season; the page it lands on, 0 when it stays pending.
    void targetsInTheOpenSeason_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("title") << "Autonomous Period" << 8 << "Autonomous Period";
        // Both "Autonomous Period" and "Teleoperated Period" contain this word, ignoring case; the
        // earlier section wins, hence page 8.
        QTest::newRow("contained") << "period" << 8 << "Autonomous Period";
        // A number is taken as a page. Page 30 lies past the start of the last section at 18, so
        // the title is that section's.
        QTest::newRow("page") << "30" << 30 << "Teleoperated Period";
        QTest::newRow("past the end: last page") << "99" << 40 << "Teleoperated Period";
        QTest::newRow("no match") << "xyz" << 0 << "Introduction";
    }
    void targetsInTheOpenSeason()
    {
        QFETCH(QString, target);
        QFETCH(int, page);
        QFETCH(QString, title);
        ManualWorld w;
        w.seedFixture();
        w.open();
        w.openFirstCard();
        QTRY_VERIFY(w.viewerReady());
        w.navigator().navigateToManualTarget(target);
        if (page == 0) {
            // Nothing is expected to change, and a polling check would pass at once on the
            // starting state. The fixed wait gives a wrong jump time to happen before the page is
            // compared with 1.
            QTest::qWait(50);
            QCOMPARE(w.page->pendingTarget(), std::optional<QString>(target));
            QCOMPARE(w.viewer()->currentPage(), 1);
        } else {
            QTRY_COMPARE(w.viewer()->currentPage(), page);
            QVERIFY(!w.page->pendingTarget());
        }
        QTRY_COMPARE(w.page->title(), title);
        // The target moves from the navigator to the page, even when nothing matches: then it
        // waits in the page's pendingTarget() while the navigator's is already empty.
        QVERIFY(!w.navigator().pendingManualTarget()); // taken once
    }

    // A target before the page exists is applied once the season is open, even before the
    // document is ready.
    void targetWhileTheGridShowsOpensThisYear()
    {
        ManualWorld w;
        w.seedFixture({{"intro", "Introduction", 1}, {"teleop", "Teleoperated Period", 18}}, true);
        w.open();
        QTRY_VERIFY(w.gridShown());
        w.navigator().navigateToManualTarget("teleop");
        QTRY_VERIFY(w.viewerReady());
        // The request counts prove which season was opened: this year's manifest was fetched once
        // and last year's not at all, although last year comes first in the index.
        QCOMPARE(w.content.count(StandInContent::manifestPath(QString::number(kThisYear))), 1);
        QCOMPARE(w.content.count(StandInContent::manifestPath(QString::number(kThisYear - 1))), 0);
        QTRY_COMPARE(w.viewer()->currentPage(), 18);
        QCOMPARE(w.page->title(), QStringLiteral("Teleoperated Period"));
    }

    void emptyIndexKeepsTheTargetWaiting()
    {
        ManualWorld w;
        w.content.setIndex(QJsonArray{});
        w.open();
        QTRY_VERIFY(w.gridShown());
        w.navigator().navigateToManualTarget("teleop");
        QTest::qWait(50);
        QVERIFY(w.gridShown());
        QCOMPARE(w.page->pendingTarget(), std::optional<QString>("teleop"));
        QVERIFY(w.page->findChild<QLabel *>(QStringLiteral("manualEmptyText"))->isVisible());
    }

    void pagesBeforeTheFirstSectionShowManual()
    {
        ManualWorld w;
        w.seedFixture({{"auto-period", "Autonomous Period", 8}});
        w.open();
        w.openFirstCard();
        QTRY_VERIFY(w.viewerReady());
        // The one section starts at page 8, so page 1 falls before it and gets the general title.
        // Jumping to 9 enters the section, and 3 leaves it again, which shows the title is worked
        // out in both directions.
        QCOMPARE(w.page->title(), QStringLiteral("Manual"));
        w.viewer()->jumpTo(9);
        QTRY_COMPARE(w.page->title(), QStringLiteral("Autonomous Period"));
        w.viewer()->jumpTo(3);
        QTRY_COMPARE(w.page->title(), QStringLiteral("Manual"));
    }

    // Unreachable host, nothing stored: the task ends, no spinner, a message with "Retry" that
    // works once the host is back.
    void unreachableIndexShowsRetry()
    {
        ManualWorld w;
        w.seedFixture();
        // The scripted reply takes the place of the seeded index until clearReply() removes it.
        // The fixture stays underneath, so the retry finds one season.
        w.backend().setReply("GET", StandInContent::indexPath(), ScriptedReply::json(503, QByteArray("{}")));
        w.open();
        QTRY_VERIFY(w.gridShown());
        QVERIFY(!w.spinnerShown());
        QVERIFY(!w.page->isLoading());
        QVERIFY(w.loadingTasks.tasks().isEmpty());
        QCOMPARE(w.tasksStarted, QStringList{"Loading Manuals"});
        QCOMPARE(w.page->grid()->errorText(), QStringLiteral("Failed to load manual index"));
        saveScreenshot(w.window.get(), "manual", "manual_index_failed");

        w.backend().clearReply("GET", StandInContent::indexPath());
        w.page->findChild<QPushButton *>(QStringLiteral("manualRetry"))->click();
        QTRY_COMPARE(w.cards().size(), 1);
        QVERIFY(w.page->grid()->errorText().isEmpty());
    }

    void manifestFailureShowsRetry_data()
    {
        QTest::addColumn<QString>("manifestUrl");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << QString::number(kThisYear) << "Failed to load manifest";
        QTest::newRow("no address") << ""
                                    << "Missing manifest URL";
    }
    void manifestFailureShowsRetry()
    {
        QFETCH(QString, manifestUrl);
        QFETCH(QString, message);
        ManualWorld w;
        w.seedFixture();
        // Replaces the seeded index so that the manifest address comes from the data row. Both
        // failures must bring the message to the grid and leave its card in place.
        w.content.setIndex(QJsonArray{StandInContent::season(kThisYear, "T", manifestUrl)});
        w.backend().setReply("GET", StandInContent::manifestPath(QString::number(kThisYear)),
                             ScriptedReply::json(404, QByteArray("{}")));
        w.open();
        w.openFirstCard();
        QTRY_COMPARE(w.page->grid()->errorText(), message);
        QVERIFY(!w.page->isLoading());
        QVERIFY(w.loadingTasks.tasks().isEmpty());
        QCOMPARE(w.cards().size(), 1); // still usable
    }

    void freshCachedPdfStartsNoDownload()
    {
        ManualWorld w;
        w.seedFixture();
        // QFile does not create missing folders, so the cache folder must exist before the file is
        // opened for writing.
        QDir().mkpath(w.pdfCache.folder());
        QFile file(w.pdfCache.cachedPath(kThisYear));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Five pages against the host's 40: the page count alone tells which copy the viewer
        // opened. The file is closed before the page opens, so its bytes are all on disk.
        file.write(numberedPdf(5));
        file.close();
        w.open();
        w.openFirstCard();
        QTRY_VERIFY(w.viewerReady());
        QCOMPARE(w.viewer()->pageCount(), 5); // the local file
        QCOMPARE(w.page->cachedFile(), std::optional<QString>(w.pdfCache.cachedPath(kThisYear)));
        QVERIFY(!w.tasksStarted.contains("Downloading PDF"));
        // Leaves time for a late background request, which the count of 0 would otherwise miss.
        QTest::qWait(50);
        QCOMPARE(w.content.count(StandInContent::pdfPath(kThisYear)), 0);
    }

    void brokenPdfSaysSo()
    {
        ManualWorld w;
        w.seedFixture();
        w.content.setPdf(kThisYear, "%PDF-1.4 this is not really a PDF");
        w.open();
        w.openFirstCard();
        // The viewer is null until the reader exists, so the check for it must come first while
        // this is polled.
        QTRY_VERIFY(w.viewer() && w.viewer()->hasFailed());
        auto *failure = w.viewer()->findChild<QLabel *>(QStringLiteral("manualPdfFailure"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(), QStringLiteral("The manual could not be opened."));
        QTRY_VERIFY(w.loadingTasks.tasks().isEmpty()); // "Downloading PDF" ends on failure too
    }
};

// Supplies main() with an application object and runs the private slots in order of declaration; a
// slot ending in _data feeds rows to its namesake and is not a test itself. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstManualPage)
#include "tst_manual_page.moc"
