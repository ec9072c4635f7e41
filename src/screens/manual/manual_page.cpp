/*
 * Switches one stack between a spinner, the season grid and the reader. loadIndex() fills the
 * grid; openSeasonAsync() fetches the chosen season's manifest, then builds the reader and starts
 * its PDF. loading_ lets one load run at a time, and manifest_, once set, is never cleared, so a
 * page opens one season at most. A deep target waits in pendingTarget_ until a manifest is there
 * to look it up in. Both loads can outlive the page and check for that after each wait.
 */
#include "screens/manual/manual_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "platform/clock.h"
#include "screens/manual/manual_pdf_viewer.h"
#include "screens/manual/manual_reader.h"
#include "screens/manual/manual_season_grid.h"
#include "services/document_repository.h"
#include "services/loading_task_controller.h"
#include "services/pdf_cache_manager.h"
#include "widgets/kit/progress_indicators.h"

#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

namespace quorvel {

Q_LOGGING_CATEGORY(lcManualPage, "quorvel.manual")

namespace {

const QString kIndexFailed = QStringLiteral("Failed to load manual index");
const QString kManifestFailed = QStringLiteral("Failed to load manifest");
const QString kMissingManifest = QStringLiteral("Missing manifest URL");

} // namespace

ManualPage::ManualPage(AppScope &scope, PdfCacheManager *pdfCache, QWidget *parent)
    : QWidget(parent)
    , navigator_(&scope.navigator())
    , tasks_(&scope.services().loadingTasks)
    , pdfCache_(pdfCache ? pdfCache : &PdfCacheManager::instance())
    , repo_(std::make_unique<DocumentRepository>(scope.services().preferences))
{
    setObjectName(QStringLiteral("manualPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    spinner_ = new QWidget(stack_);
    auto *spinnerLayout = new QVBoxLayout(spinner_);
    auto *ring = new ProgressSpinner(36, spinner_);
    ring->setObjectName(QStringLiteral("manualSpinner"));
    spinnerLayout->addWidget(ring, 0, Qt::AlignCenter);
    stack_->addWidget(spinner_);

    grid_ = new ManualSeasonGrid(stack_);
    stack_->addWidget(grid_);
    connect(grid_, &ManualSeasonGrid::seasonChosen, this, &ManualPage::openSeason);
    connect(grid_, &ManualSeasonGrid::retryRequested, this, [this] {
        if (loading_)
            return;
        // A remembered season means its manifest failed, so that is tried again; otherwise it was
        // the index.
        if (failedSeason_)
            openSeason(*failedSeason_);
        else {
            // loadIndex() only clears this flag. The first load relies on its initial value of
            // true, a retry has to set it.
            loading_ = true;
            stack_->setCurrentWidget(spinner_);
            loadIndex();
        }
    });
    stack_->setCurrentWidget(spinner_);

    connect(navigator_, &Navigator::manualTargetRequested, this, &ManualPage::takeTarget);
    // A target requested before this page existed sent its signal to nobody here, so it is fetched
    // once by hand. With no seasons yet, it is only stored.
    takeTarget();
    // After the first frame, so the spinner shows while the index loads.
    QTimer::singleShot(0, this, [this] { loadIndex(); });
}

ManualPage::~ManualPage()
{
    // The viewer outlives this object's own part of the destruction; what it signals while
    // being torn down must not reach a page that is half gone.
    if (reader_)
        reader_->viewer()->disconnect(this);
    // Ends the progress entry of a download still running when the page closes.
    completeDownloadTask();
}

QString ManualPage::title() const
{
    if (reader_ && stack_->currentWidget() == reader_)
        return reader_->title();
    return QStringLiteral("Manuals");
}

// An empty error means success. After a failed manifest the known seasons are listed along with
// the message, so another one can be chosen.
void ManualPage::showGrid(const QString &error)
{
    grid_->showError(error);
    grid_->showSeasons(seasons_.value_or(QList<Season>()));
    stack_->setCurrentWidget(grid_);
}

QCoro::Task<void> ManualPage::loadIndex()
{
    QPointer<ManualPage> self(this);
    QPointer<LoadingTaskController> tasks = tasks_;
    const QString task = tasks ? tasks->startTask(QStringLiteral("Loading Manuals")) : QString();
    // Starts out as a failure, so an exception during the fetch leaves a result that reads as
    // failed.
    Fetched<QList<Season>> index = Fetched<QList<Season>>::failure(kIndexFailed);
    try {
        index = co_await repo_->fetchIndex();
    } catch (const std::exception &e) {
        qCWarning(lcManualPage).noquote() << "[ManualPage] index failed:" << e.what();
    }
    // Comes before the check for the page: the progress entry must end even if the page is gone,
    // which is why the controller is held in a local pointer.
    if (tasks)
        tasks->completeTask(task);
    if (!self)
        co_return;
    loading_ = false;
    if (index.ok()) {
        seasons_ = *index.value;
        showGrid(QString());
    } else {
        qCWarning(lcManualPage).noquote() << "[ManualPage] index failed:" << index.error;
        showGrid(kIndexFailed);
    }
}

void ManualPage::openSeason(const Season &season)
{
    if (loading_ || manifest_)
        return;
    openSeasonAsync(season);
}

// The season is a copy on purpose: on a retry the caller's reference points into failedSeason_,
// which is reset below.
QCoro::Task<void> ManualPage::openSeasonAsync(Season season)
{
    QPointer<ManualPage> self(this);
    QPointer<LoadingTaskController> tasks = tasks_;
    loading_ = true;
    failedSeason_.reset();
    stack_->setCurrentWidget(spinner_);
    const QString task = tasks ? tasks->startTask(QStringLiteral("Loading %1 Manual").arg(season.year)) : QString();
    Fetched<SeasonManifest> fetched = Fetched<SeasonManifest>::failure(kManifestFailed);
    try {
        fetched = co_await repo_->fetchManifest(season.manifestUrl);
    } catch (const std::exception &e) {
        qCWarning(lcManualPage).noquote() << "[ManualPage] manifest failed:" << e.what();
    }
    // With the page gone only locals may be used, so the entry is ended through them.
    if (!self) {
        if (tasks)
            tasks->completeTask(task);
        co_return;
    }
    if (!fetched.ok()) {
        if (tasks)
            tasks->completeTask(task);
        qCWarning(lcManualPage).noquote() << "[ManualPage] manifest failed:" << fetched.error;
        loading_ = false;
        failedSeason_ = season;
        // Only the missing address has a message of its own; other errors show the general one and
        // leave their details to the log.
        showGrid(fetched.error == kMissingManifest ? kMissingManifest : kManifestFailed);
        co_return;
    }
    manifest_ = *fetched.value;
    navigatorOfSections_ = SectionNavigator(manifest_->sections);
    cachedFile_ = pdfCache_ ? pdfCache_->getCached(season.year) : std::nullopt;
    if (tasks)
        tasks->completeTask(task);
    // Must start before the viewer opens anything: the viewer can report a failure at once, and
    // completeDownloadTask() would then find no task to end. A cached file needs no download
    // entry.
    if (!cachedFile_ && tasks)
        downloadTaskId_ = tasks->startTask(QStringLiteral("Downloading PDF"));
    loading_ = false;

    reader_ = new ManualReader(manifest_->sections, stack_);
    stack_->addWidget(reader_);
    stack_->setCurrentWidget(reader_);
    // The connections are made before opening, since a local file can be loaded and announced
    // within openFile(). By then reader_ and the section navigator are set too, which
    // onPageChanged() needs.
    ManualPdfViewer *viewer = reader_->viewer();
    connect(viewer, &ManualPdfViewer::pageChanged, this, &ManualPage::onPageChanged);
    connect(viewer, &ManualPdfViewer::documentLoaded, this, &ManualPage::completeDownloadTask);
    connect(viewer, &ManualPdfViewer::documentFailed, this, &ManualPage::completeDownloadTask);
    if (cachedFile_)
        viewer->openFile(*cachedFile_);
    else
        viewer->openUrl(QUrl(manifest_->pdfUrl));
    // A target that arrived earlier, or that caused this season to open, can now be looked up in
    // the manifest.
    consumePendingTarget();
    if (pdfCache_)
        pdfCache_->cachePdf(season.year, QUrl(manifest_->pdfUrl));
}

// Reached on load, on failure and from the destructor; clearing the id makes further calls do
// nothing.
void ManualPage::completeDownloadTask()
{
    if (!downloadTaskId_)
        return;
    if (tasks_)
        tasks_->completeTask(*downloadTaskId_);
    downloadTaskId_.reset();
}

void ManualPage::takeTarget()
{
    if (!navigator_)
        return;
    const std::optional<QString> target = navigator_->takePendingManualTarget();
    if (!target || target->isEmpty())
        return;
    pendingTarget_ = *target;
    consumePendingTarget();
}

// Without a manifest this can only open a season; the target stays stored, and openSeasonAsync()
// calls back here once the manifest is in. While a load runs or no seasons are known, it just
// waits.
void ManualPage::consumePendingTarget()
{
    if (!pendingTarget_ || pendingTarget_->isEmpty())
        return;
    if (!manifest_) {
        if (!seasons_ || seasons_->isEmpty() || loading_)
            return;
        const int year = Clock::instance().now().toQDateTime().date().year();
        // With 2026, 2025 and 2024 listed and a clock in 2025, the second is chosen; with only
        // 2023 and 2022, the first one stays.
        Season chosen = seasons_->constFirst();
        for (const Season &s : *seasons_) {
            if (s.year == year) {
                chosen = s;
                break;
            }
        }
        openSeason(chosen);
        return;
    }
    // Matched against the sections or read as a page number; never used as an address or path.
    const auto page = manual_target::pageForTarget(manifest_->sections, *pendingTarget_);
    if (!page)
        return;
    pendingTarget_.reset();
    jumpAfterFrame(*page);
}

// Puts the jump off to a later turn of the event loop, as the reader may only just have been put
// on the stack. A document still loading is no obstacle: the viewer keeps the jump until it is
// ready.
void ManualPage::jumpAfterFrame(int page)
{
    // The timer's context drops the jump when the page is gone by then.
    QTimer::singleShot(0, this, [this, page] {
        if (reader_)
            reader_->viewer()->jumpTo(page);
    });
}

// Pages count from 1 here. A page for which no section is found gets the title "Manual".
void ManualPage::onPageChanged(int page)
{
    if (!navigatorOfSections_ || !reader_)
        return;
    const std::optional<ManualSection> section = navigatorOfSections_->sectionForPage(page);
    if (section != currentSection_)
        currentSection_ = section;
    reader_->setTitle(currentSection_ ? currentSection_->title : QStringLiteral("Manual"));
}

} // namespace quorvel
