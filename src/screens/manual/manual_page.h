#pragma once

#include "logic/manual_targets.h"
#include "models/manual_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QStackedWidget;

namespace quorvel {

class AppScope;
class DocumentRepository;
class LoadingTaskController;
class ManualReader;
class ManualSeasonGrid;
class Navigator;
class PdfCacheManager;

// The "manual" tab: the seasons of the manual index as a grid; a season, once chosen, opens in
// the reader for the rest of the page's life (leaving the tab disposes the page). The title
// follows the section of the page on screen. A deep target (a section's slug or title, or a page
// number) comes through the Navigator and is applied in the open season, or in the season opened
// next; while the grid shows, it opens this year's season (else the first) itself.
class ManualPage : public QWidget {
    Q_OBJECT
public:
    // A null cache means PdfCacheManager::instance().
    explicit ManualPage(AppScope &scope, PdfCacheManager *pdfCache = nullptr, QWidget *parent = nullptr);
    ~ManualPage() override;

    bool isLoading() const { return loading_; }
    const std::optional<QList<Season>> &seasons() const { return seasons_; }
    const std::optional<SeasonManifest> &manifest() const { return manifest_; }
    const std::optional<ManualSection> &currentSection() const { return currentSection_; }
    const std::optional<QString> &pendingTarget() const { return pendingTarget_; }
    const std::optional<QString> &cachedFile() const { return cachedFile_; }
    ManualSeasonGrid *grid() const { return grid_; }
    ManualReader *reader() const { return reader_; }
    // What the title bar shows.
    QString title() const;

    // Opens a season as a tap on its card does (not while a load is under way).
    void openSeason(const Season &season);

private:
    QCoro::Task<void> loadIndex();
    QCoro::Task<void> openSeasonAsync(Season season);
    void takeTarget();
    void consumePendingTarget();
    void jumpAfterFrame(int page);
    void onPageChanged(int page);
    void completeDownloadTask();
    void showGrid(const QString &error);

    QPointer<Navigator> navigator_;
    QPointer<LoadingTaskController> tasks_;
    QPointer<PdfCacheManager> pdfCache_;
    std::unique_ptr<DocumentRepository> repo_;
    std::optional<QList<Season>> seasons_;
    std::optional<SeasonManifest> manifest_;
    std::optional<SectionNavigator> navigatorOfSections_;
    std::optional<ManualSection> currentSection_;
    std::optional<QString> cachedFile_;
    bool loading_ = true;
    std::optional<QString> pendingTarget_;
    std::optional<QString> downloadTaskId_;
    std::optional<Season> failedSeason_; // what "Retry" opens again after a manifest failure

    QStackedWidget *stack_ = nullptr;
    QWidget *spinner_ = nullptr;
    ManualSeasonGrid *grid_ = nullptr;
    ManualReader *reader_ = nullptr;
};

} // namespace quorvel
