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
#include <QStackedLayout>
#include <QTimer>
#include <exception>

namespace quorvel {

Q_LOGGING_CATEGORY(lcManualViewer, "quorvel.manual")

ManualPdfViewer::ManualPdfViewer(QWidget *parent)
    : QWidget(parent)
    , document_(new QPdfDocument(this))
    , http_(std::make_unique<PlainHttpClient>())
{
    setObjectName(QStringLiteral("manualPdfViewer"));
    stack_ = new QStackedLayout(this);
    view_ = new QPdfView(this);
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
    view_->installEventFilter(this);
    connect(document_, &QPdfDocument::statusChanged, this, &ManualPdfViewer::onStatus);
    connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this](int index) {
        if (isReady())
            Q_EMIT pageChanged(index + 1);
    });
}

ManualPdfViewer::~ManualPdfViewer()
{
    // The document reads from the buffer; let go of it first.
    view_->setDocument(nullptr);
    document_->close();
}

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
        if (!ContentHost::isAllowedAddress(url)) {
            qCWarning(lcManualViewer).noquote() << "[ManualPdfViewer] refused address" << url.scheme() + QStringLiteral(":");
            fail();
            co_return;
        }
        HttpRequest request;
        request.url = url;
        const HttpResult result = co_await http_->send(request, Timings::current().pdfTimeout);
        if (!self)
            co_return;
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

int ManualPdfViewer::currentPage() const { return isReady() ? view_->pageNavigator()->currentPage() + 1 : 0; }

void ManualPdfViewer::onStatus()
{
    if (announced_)
        return;
    const QPdfDocument::Status status = document_->status();
    if (status == QPdfDocument::Status::Error || (status == QPdfDocument::Status::Ready && document_->pageCount() <= 0)) {
        fail();
        return;
    }
    if (status != QPdfDocument::Status::Ready)
        return;
    announced_ = true;
    Q_EMIT documentLoaded();
    Q_EMIT pageChanged(currentPage());
    if (pendingJump_) {
        const int page = *pendingJump_;
        pendingJump_.reset();
        jumpTo(page);
    }
}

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

bool ManualPdfViewer::eventFilter(QObject *watched, QEvent *event)
{
    // A new width changes the fitted zoom and every page's height, and the view would keep its
    // scroll offset: stay on the page that was shown.
    if (watched == view_ && event->type() == QEvent::Resize && isReady()) {
        const int page = currentPage();
        QTimer::singleShot(0, this, [this, page] { jumpTo(page); });
    }
    return QWidget::eventFilter(watched, event);
}

void ManualPdfViewer::jumpTo(int page)
{
    if (failed_)
        return;
    if (!isReady()) {
        pendingJump_ = page;
        return;
    }
    if (const auto index = manual_target::pageIndexWithin(page, document_->pageCount()))
        view_->pageNavigator()->jump(*index, QPointF(), view_->pageNavigator()->currentZoom());
}

} // namespace quorvel
