// The manual and the terms on the stand-in backend program with its demo data: the page lists
// this year's and last year's demo seasons, opens the demo PDF with its sections, and the terms
// page shows the demo text.
#include "dev_backend_app.h"
#include "screens/manual/manual_page.h"
#include "screens/manual/manual_pdf_viewer.h"
#include "screens/manual/manual_reader.h"
#include "screens/manual/manual_season_grid.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "services/content_host.h"
#include "services/loading_task_controller.h"
#include "services/pdf_cache_manager.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/legal_web_view_modal.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

// Walks one window through the manual and then the terms, with a backend process started for this
// run. Three scoped addresses all point at that one server, so the season list, the PDF and the
// legal text come from it. Each stage builds on the one before: the season list must be there
// before a card is clicked, the viewer must be ready before it jumps, and the terms modal opens
// over the same window at the end.
class TstDevBackendManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoManualAndTerms()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());
        // setPath replaces just the path of the copy, so host and port stay those of the running
        // program.
        QUrl content = server.base();
        content.setPath(QStringLiteral("/content"));
        ScopedContentBase contentBase(content);
        QUrl documents = server.base();
        documents.setPath(QStringLiteral("/docs"));
        ScopedDocumentsBase documentsBase(documents);
        // Declared before the cache so that the directory outlives it. It starts empty, so a
        // cached PDF found later was stored during this run.
        QTemporaryDir dir;
        PdfCacheManager pdfCache(dir.path());

        DevBackendApp app;
        AppScope &scope = app.scope;
        LoadingTaskController &loadingTasks = app.loadingTasks;

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new ManualPage(scope, &pdfCache, &window);
        layout->addWidget(page);
        window.resize(720, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The expected seasons follow the clock: in 2026 the list must hold 2026 first and 2025
        // second.
        const int year = QDate::currentDate().year();
        // An unset optional means that no list has arrived yet, which differs from an empty list,
        // so the size is compared after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(page->seasons().has_value(), 20000);
        QCOMPARE(page->seasons()->size(), 2);
        QCOMPARE(page->seasons()->at(0).year, year);
        QCOMPARE(page->seasons()->at(1).year, year - 1);
        QTRY_COMPARE(page->grid()->findChildren<Card *>(QStringLiteral("manualSeasonCard")).size(), 2);
        QVERIFY(saveScreenshot(&window, QStringLiteral("dev-backend"), QStringLiteral("manual_seasons")));

        // The first card has to be the current season's, since the cache is later asked for that
        // year.
        QTest::mouseClick(page->grid()->findChildren<Card *>(QStringLiteral("manualSeasonCard")).first(),
                          Qt::LeftButton);
        // The reader is tested first in each poll, so a null one ends the condition before its
        // viewer is touched.
        QTRY_VERIFY_WITH_TIMEOUT(page->reader() && page->reader()->viewer()->isReady(), 20000);
        QCOMPARE(page->reader()->viewer()->pageCount(), 24);
        QCOMPARE(page->title(), QStringLiteral("Introduction"));
        // The title follows the viewer's page: it was "Introduction" on opening and must change
        // with the jump, without a click in the section menu.
        page->reader()->viewer()->jumpTo(17);
        QTRY_COMPARE(page->title(), QStringLiteral("Robot Rules"));
        // A ready viewer does not prove that the file was stored, so the cache gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(pdfCache.getCached(year).has_value(), 20000);
        QTRY_VERIFY(loadingTasks.tasks().isEmpty());
        QTest::qWait(300); // the pages render off the event loop
        QVERIFY(saveScreenshot(&window, QStringLiteral("dev-backend"), QStringLiteral("manual_pdf")));
        page->reader()->setMenuOpen(true);
        QVERIFY(saveScreenshot(&window, QStringLiteral("dev-backend"), QStringLiteral("manual_sections")));

        // The first-run terms page loads the demo terms from the documents host.
        auto answer = LegalWebViewModal::show(&window);
        LegalWebViewModal *modal = nullptr;
        // The assignment runs again at each poll until the search, made from the top-level window,
        // finds the modal.
        QTRY_VERIFY((modal = window.window()->findChild<LegalWebViewModal *>()));
        // The end of loading alone does not tell success from failure, hence the separate check
        // after it.
        QTRY_VERIFY_WITH_TIMEOUT(!modal->isLoading(), 20000);
        QVERIFY(!modal->loadFailed());
        // Plain text leaves out the markup, so the checks see what a reader would see.
        const QString text = modal->findChild<QTextBrowser *>(QStringLiteral("legalDocument"))->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Demo Terms of Service")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Privacy")));
        QVERIFY(saveScreenshot(window.window(), QStringLiteral("dev-backend"), QStringLiteral("terms")));
    }
};

// Widgets need a QApplication, which this macro creates before the slot runs.
QTEST_MAIN(TstDevBackendManual)
#include "tst_dev_backend_manual.moc"
