/*
 * Shows a PDF from a local file or a download and reports pages counted from 1. Both sources end
 * in onStatus() or fail(), and announced_ lets only the first outcome through, once. heldPage_
 * remembers the page being read, so that showHeldPage() can bring it back after a new layout.
 * jumping_ and layingOut_ mark movements the viewer causes itself, so they are not taken for the
 * reader's scrolling. A jump asked for too early waits in pendingJump_.
 */
#include "screens/manual/manual_pdf_viewer.h"

#include "logic/manual_targets.h"
#include "platform/timings.h"
#include "services/content_host.h"
#include "services/plain_http_client.h"

#include <QBuffer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedLayout>
#include <exception>

namespace quorvel {

Q_LOGGING_CATEGORY(lcManualViewer, "quorvel.manual")

// The Qt view, which tells the viewer when it has laid its pages out for a new size of itself or
// of its viewport (scroll bars coming and going). It keeps its scroll offset in pixels across
// that, so another page can end up on screen.
class ManualPdfViewer::PageView final : public QPdfView {
public:
    explicit PageView(ManualPdfViewer *owner)
        : QPdfView(owner)
        , owner_(owner)
    {}

protected:
    // A resize can make scroll bars come or go and so cause another resize inside this one. The
    // depth is therefore counted: the outer call goes from 0 to 1, the inner one to 2 and back to
    // 1, and only the outer one, back at 0, restores the page.
    void resizeEvent(QResizeEvent *event) override
    {
        {
            QScopedValueRollback inside(owner_->layingOut_, owner_->layingOut_ + 1);
            QPdfView::resizeEvent(event);
        }
        if (owner_->layingOut_ == 0)
            owner_->showHeldPage(owner_->heldAtTop_);
    }

private:
    ManualPdfViewer *owner_;
};

ManualPdfViewer::ManualPdfViewer(QWidget *parent)
    : QWidget(parent)
    , document_(new QPdfDocument(this))
    , http_(std::make_unique<PlainHttpClient>())
{
    setObjectName(QStringLiteral("manualPdfViewer"));
    stack_ = new QStackedLayout(this);
    view_ = new PageView(this);
    view_->setObjectName(QStringLiteral("manualPdfView"));
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
    failure_ = new QLabel(tr("The manual could not be opened."), this);
    failure_->setObjectName(QStringLiteral("manualPdfFailure"));
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    stack_->addWidget(view_);
    stack_->addWidget(failure_);
    stack_->setCurrentWidget(view_);
    // After the view's own handler, so the pages are laid out when the document is announced.
    connect(document_, &QPdfDocument::statusChanged, this, &ManualPdfViewer::onStatus);
    connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &ManualPdfViewer::onViewPageChanged);
    // After the view's own handler, so the navigator already names the page scrolled to.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ManualPdfViewer::onScrolled);
}

ManualPdfViewer::~ManualPdfViewer()
{
    // The document reads from the buffer; let go of it first.
    view_->setDocument(nullptr);
    document_->close();
}

// Calls onStatus() itself as well as through the signal; whichever comes second finds the outcome
// already announced.
void ManualPdfViewer::openFile(const QString &path)
{
    if (document_->load(path) != QPdfDocument::Error::None)
        fail();
    else
        onStatus();
}

void ManualPdfViewer::openUrl(const QUrl &url) { fetch(url); }

QCoro::Task<void> ManualPdfViewer::fetch(QUrl url)
{
    QPointer<ManualPdfViewer> self(this);
    try {
        // Checked before any request is made; a refusal logs the scheme alone.
        if (!ContentHost::isAllowedAddress(url)) {
            qCWarning(lcManualViewer).noquote() << "[ManualPdfViewer] refused address" << url.scheme() + QStringLiteral(":");
            fail();
            co_return;
        }
        HttpRequest request;
        request.url = url;
        const HttpResult result = co_await http_->send(request, Timings::current().pdfTimeout);
        // The viewer may have been deleted during the download; from here on its members are
        // needed.
        if (!self)
            co_return;
        // Nothing but status 200 counts as a manual. The status is read only if there was a
        // response at all.
        if (!result.ok() || result.statusCode() != 200) {
            qCWarning(lcManualViewer).noquote()
                << "[ManualPdfViewer] download failed:" << (result.ok() ? QString::number(result.statusCode()) : result.error());
            fail();
            co_return;
        }
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(result.response().body);
        buffer->open(QIODevice::ReadOnly);
        loadDevice(std::move(buffer));
    } catch (const std::exception &e) {
        qCWarning(lcManualViewer).noquote() << "[ManualPdfViewer] download failed:" << e.what();
        if (self)
            fail();
    }
}

// The member takes the buffer before the load because the document goes on reading from it while
// open. The status reached by then is checked at once, later ones come by signal.
void ManualPdfViewer::loadDevice(std::unique_ptr<QBuffer> buffer)
{
    buffer_ = std::move(buffer);
    document_->load(buffer_.get());
    onStatus();
}

bool ManualPdfViewer::isReady() const
{
    return !failed_ && document_->status() == QPdfDocument::Status::Ready && document_->pageCount() > 0;
}

int ManualPdfViewer::pageCount() const { return isReady() ? document_->pageCount() : 0; }

// Qt counts pages from 0, so index 4 is reported as 5; 0 means there is no page to show.
int ManualPdfViewer::currentPage() const { return isReady() ? view_->pageNavigator()->currentPage() + 1 : 0; }

void ManualPdfViewer::onStatus()
{
    if (announced_)
        return;
    const QPdfDocument::Status status = document_->status();
    // A document that loads but has no pages is treated as failed.
    if (status == QPdfDocument::Status::Error || (status == QPdfDocument::Status::Ready && document_->pageCount() <= 0)) {
        fail();
        return;
    }
    if (status != QPdfDocument::Status::Ready)
        return;
    // Set before the signals and the waiting jump: showHeldPage() does nothing until it is set,
    // and a slot that leads back here must not announce twice.
    announced_ = true;
    // Gives a resize a page to return to even before the reader has scrolled.
    heldPage_ = view_->pageNavigator()->currentPage();
    Q_EMIT documentLoaded();
    Q_EMIT pageChanged(currentPage());
    if (pendingJump_) {
        const int page = *pendingJump_;
        pendingJump_.reset();
        jumpTo(page);
    }
}

// Once a document has been announced, a later failure no longer replaces it. A waiting jump is
// dropped, as there is nothing left to jump in.
void ManualPdfViewer::fail()
{
    if (announced_)
        return;
    announced_ = true;
    failed_ = true;
    pendingJump_.reset();
    stack_->setCurrentWidget(failure_);
    Q_EMIT documentFailed();
}

// Silent during a jump, which may pass over a neighbouring page; showHeldPage() reports the final
// page itself.
void ManualPdfViewer::onViewPageChanged(int index)
{
    if (isReady() && !jumping_)
        Q_EMIT pageChanged(index + 1);
}

void ManualPdfViewer::onScrolled()
{
    // Outside a jump and a new layout, only the reader's own scrolling moves the view.
    if (!announced_ || !isReady() || jumping_ || layingOut_ > 0)
        return;
    heldPage_ = view_->pageNavigator()->currentPage();
    // After the reader's own scrolling, a resize moves the view only if it ended up on another
    // page, and keeps the place within the page otherwise.
    heldAtTop_ = false;
}

void ManualPdfViewer::jumpTo(int page)
{
    if (failed_)
        return;
    // Only the latest early jump is kept: after 3 and then 9, the document opens at 9.
    if (!isReady()) {
        pendingJump_ = page;
        return;
    }
    if (const auto index = manual_target::pageIndexWithin(page, document_->pageCount())) {
        heldPage_ = *index;
        heldAtTop_ = true;
        showHeldPage(true);
    }
}

// With toTop the view goes to the start of the held page even if that page is already current;
// without it, only a changed page is put right.
void ManualPdfViewer::showHeldPage(bool toTop)
{
    if (!heldPage_ || !announced_ || !isReady())
        return;
    QPdfPageNavigator *navigator = view_->pageNavigator();
    const int before = navigator->currentPage();
    if (before == *heldPage_ && !toTop)
        return;
    {
        QScopedValueRollback guard(jumping_, true);
        // Passed to each jump so that moving does not alter the zoom.
        const qreal zoom = navigator->currentZoom();
        if (before == *heldPage_) {
            // The navigator moves the view only when its page changes: step off the page and back.
            const int other = *heldPage_ > 0 ? *heldPage_ - 1 : *heldPage_ + 1;
            // Held index 4 steps to 3, and index 0 to 1. A document of one page has no neighbour,
            // so the scroll bar is set to the top instead.
            if (other < document_->pageCount())
                navigator->jump(other, QPointF(), zoom);
            else
                view_->verticalScrollBar()->setValue(0);
        }
        navigator->jump(*heldPage_, QPointF(), zoom);
    }
    // Sent after jumping_ is back to its old value, and once for the whole move. A jump to the top
    // is reported even when the page stays the same.
    if (navigator->currentPage() != before || toTop)
        Q_EMIT pageChanged(currentPage());
}

} // namespace quorvel
