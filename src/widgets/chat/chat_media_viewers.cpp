/*
 * Shows a picture or a video over the whole window on black. Both viewers are overlays that delete
 * themselves on Close or Escape, and both start their work from the constructor as a coroutine
 * that checks, after each wait, whether the viewer still exists. PictureViewer loads the bytes,
 * decodes them and hands the result to a ZoomingView. VideoPlayerDialog has its address checked
 * against the policy, then creates a player and waits for it; setPhase settles the outcome once
 * and switches between spinner, video and fallback text.
 */
#include "widgets/chat/chat_media_viewers.h"

#include "base/api_config.h"
#include "base/log.h"
#include "services/guarded_fetch.h"
#include "services/remote_image_loader.h"
#include "widgets/chat/remote_image.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"

#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvel {

// The picture's view: fitted until the member zooms, then free.
class ZoomingView : public QGraphicsView {
public:
    explicit ZoomingView(QWidget *parent)
        : QGraphicsView(parent)
    {
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::black);
        setRenderHint(QPainter::SmoothPixmapTransform);
        // The gesture is grabbed on the viewport, since that is the widget receiving touch input;
        // viewportEvent then sees it.
        viewport()->grabGesture(Qt::PinchGesture);
    }

    void fit()
    {
        // Before the picture has loaded, or after it failed, there is nothing to fit.
        if (!scene() || scene()->itemsBoundingRect().isEmpty())
            return;
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
        fitted_ = true;
    }
    // Multiplies the current zoom and ends the fitted mode, so later resizes leave the member's
    // zoom alone.
    void zoomBy(qreal factor)
    {
        const qreal now = transform().m11();
        // The limit applies to the resulting zoom, not to the factor: at 15 a factor of 2 stops at
        // 20, so the view is scaled by 20 / 15.
        const qreal next = std::clamp(now * factor, 0.05, 20.0);
        scale(next / now, next / now);
        fitted_ = false;
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // An exponential step makes equal turns in and out cancel. One usual wheel notch of 120
        // gives about 1.2, and -120 about 0.84.
        zoomBy(std::pow(1.0015, event->angleDelta().y()));
        event->accept();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        // Keeps the whole picture visible as the window changes size, until the first zoom.
        if (fitted_)
            fit();
    }
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Gesture) {
            auto *gesture = static_cast<QGestureEvent *>(event);
            if (auto *pinch = static_cast<QPinchGesture *>(gesture->gesture(Qt::PinchGesture))) {
                // scaleFactor() is the change since the previous pinch event, so the steps
                // multiply up to the whole gesture.
                zoomBy(pinch->scaleFactor());
                return true;
            }
        }
        return QGraphicsView::viewportEvent(event);
    }

private:
    bool fitted_ = true;
};

namespace {

constexpr std::chrono::seconds kInitialisationBound{30};

QPushButton *roundButton(const QString &icon, const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(Icons::icon(icon, Qt::white));
    button->setIconSize(QSize(22, 22));
    // The fixed 40 by 40 size and the 20 pixel radius in the style sheet belong together: change
    // one and the button is no longer round.
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,40); border: none; border-radius: 20px; }"
                                         "QPushButton:hover { background: rgba(255,255,255,70); }"));
    return button;
}

} // namespace

// ---- Picture viewer ----

PictureViewer::PictureViewer(QWidget *anyWidget, RemoteImageLoader *loader, QString address)
    : Overlay(anyWidget)
    , address_(std::move(address))
{
    setObjectName(QStringLiteral("PictureViewer"));
    view_ = new ZoomingView(this);
    view_->setScene(new QGraphicsScene(view_));
    broken_ = new QLabel(this);
    broken_->setPixmap(Icons::pixmap(QStringLiteral("broken_image"), 64, QColor(255, 255, 255, 160)));
    broken_->setAlignment(Qt::AlignCenter);
    broken_->hide();
    close_ = roundButton(QStringLiteral("close"), QStringLiteral("closeButton"), QStringLiteral("Close"), this);
    // Deletion is deferred to the event loop, because the button is a child of the viewer and is
    // still delivering its click.
    connect(close_, &QPushButton::clicked, this, &QWidget::deleteLater);
    connect(this, &Overlay::escapePressed, this, &QWidget::deleteLater);
    setPanel(this);
    // Comes last, since without a loader the coroutine runs to its end right here and already uses
    // the view and the broken-picture label.
    load(loader);
}

QGraphicsView *PictureViewer::view() const { return view_; }
qreal PictureViewer::zoom() const { return view_->transform().m11(); }
void PictureViewer::zoomBy(qreal factor) { view_->zoomBy(factor); }

// Takes the loader as a QPointer, so one that is already gone counts as no loader and ends in the
// failed state.
QCoro::Task<void> PictureViewer::load(QPointer<RemoteImageLoader> loader)
{
    QPointer<PictureViewer> self(this);
    std::optional<QByteArray> bytes;
    if (loader)
        bytes = co_await loader->load(address_, MediaOrigin::embed);
    // The member may have closed the viewer during the wait; from here on the members may be
    // touched only if it still exists.
    if (!self)
        co_return;
    QImage image;
    if (bytes)
        image.loadFromData(*bytes);
    // One test covers no loader, a failed load and bytes that do not decode as a picture.
    if (image.isNull()) {
        setState(State::failed);
        co_return;
    }
    item_ = view_->scene()->addPixmap(QPixmap::fromImage(image));
    item_->setTransformationMode(Qt::SmoothTransformation);
    // The scene is set to exactly the picture's bounds before fitting, so dragging cannot wander
    // beyond it.
    view_->scene()->setSceneRect(item_->boundingRect());
    view_->fit();
    setState(State::loaded);
}

// Without a loader this runs inside the constructor, before anyone can connect to stateChanged;
// such callers have to read the state instead.
void PictureViewer::setState(State state)
{
    state_ = state;
    broken_->setVisible(state == State::failed);
    Q_EMIT stateChanged(state);
}

void PictureViewer::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

// The view and the broken-picture label both fill the overlay, so the close button has to be
// raised above them. At a width of 800 it sits at x = 800 - 12 - 40 = 748.
void PictureViewer::layoutPanel()
{
    view_->setGeometry(rect());
    broken_->setGeometry(rect());
    close_->move(width() - 12 - close_->width(), 12);
    close_->raise();
}

// The viewer deletes itself when closed, so a caller that keeps the pointer should hold it in a
// QPointer.
PictureViewer *openPictureViewer(QWidget *anchor, const ChatCardContext &context, const QString &address)
{
    auto *viewer = new PictureViewer(anchor, context.images, address);
    viewer->present();
    return viewer;
}

// ---- Video dialog ----

VideoPlayerDialog::VideoPlayerDialog(QWidget *anyWidget, QString title, QString url,
                                     std::optional<QString> thumbnailUrl, std::shared_ptr<const ChatCardContext> context)
    : Overlay(anyWidget)
    , title_(std::move(title))
    , url_(std::move(url))
    , thumbnailUrl_(std::move(thumbnailUrl))
    , context_(context ? std::move(context) : std::make_shared<const ChatCardContext>())
{
    // A null context was replaced by a default one in the initialiser list, so context_ can be
    // used without a check everywhere below.
    setObjectName(QStringLiteral("VideoPlayerDialog"));
    page_ = new QWidget(this);
    auto *column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    top->setSpacing(8);
    QPushButton *close = roundButton(QStringLiteral("close"), QStringLiteral("closeButton"), QStringLiteral("Close"), page_);
    connect(close, &QPushButton::clicked, this, &QWidget::deleteLater);
    auto *titleLabel = new ElidedLabel(title_, 1, page_);
    titleLabel->setObjectName(QStringLiteral("videoTitle"));
    titleLabel->setColor(Qt::white);
    QPushButton *copy = roundButton(QStringLiteral("content_copy"), QStringLiteral("copyButton"), QStringLiteral("Copy link"), page_);
    connect(copy, &QPushButton::clicked, this, &VideoPlayerDialog::copyUrl);
    top->addWidget(close);
    top->addWidget(titleLabel, 1, Qt::AlignVCenter);
    top->addWidget(copy);
    column->addLayout(top);

    middle_ = new QStackedWidget(page_);
    // 0: initialising: the thumbnail with a spinner over it.
    auto *waiting = new QWidget(middle_);
    auto *waitingGrid = new QGridLayout(waiting);
    if (thumbnailUrl_ && !thumbnailUrl_->isEmpty()) {
        auto *thumb = new RemoteImage(context_->images, *thumbnailUrl_, MediaOrigin::embed, waiting);
        // If the thumbnail cannot be loaded, only the spinner is left.
        thumb->setHideOnFailure(true);
        waitingGrid->addWidget(thumb, 0, 0, Qt::AlignCenter);
    }
    // Shares the thumbnail's grid cell; added later, it is drawn on top.
    waitingGrid->addWidget(new ProgressSpinner(36, waiting), 0, 0, Qt::AlignCenter);
    // The order in which pages are added fixes their indices, and setPhase and the ready handler
    // rely on 1 for the video and 2 for the text.
    middle_->addWidget(waiting);
    // 1: the video (the player's surface joins when it is ready). 2: the fallback text.
    middle_->addWidget(new QWidget(middle_));
    fallback_ = new QLabel(middle_);
    fallback_->setObjectName(QStringLiteral("fallbackText"));
    fallback_->setTextFormat(Qt::PlainText);
    fallback_->setAlignment(Qt::AlignCenter);
    fallback_->setWordWrap(true);
    fallback_->setContentsMargins(24, 24, 24, 24);
    fallback_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,178);"));
    middle_->addWidget(fallback_);
    column->addWidget(middle_, 1);

    play_ = new QPushButton(page_);
    play_->setObjectName(QStringLiteral("playButton"));
    play_->setMinimumHeight(44);
    play_->setCursor(Qt::PointingHandCursor);
    play_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40); border: none;"
                                        " border-radius: 22px; font-weight: 600; }"
                                        "QPushButton:hover { background: rgba(255,255,255,70); }"));
    connect(play_, &QPushButton::clicked, this, &VideoPlayerDialog::togglePlay);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 0);
    bottom->addWidget(play_);
    column->addLayout(bottom);
    // There is no player yet, so this gives the button its "Play" text and icon.
    updatePlayButton();

    connect(this, &Overlay::escapePressed, this, &QWidget::deleteLater);
    setPanel(page_);
    start();
}

VideoPlayerDialog::~VideoPlayerDialog()
{
    // The player goes first, while the surface it draws on still exists.
    player_.reset();
}

// Runs from the constructor up to its first real wait. The outcome reaches the dialog through
// setPhase alone.
QCoro::Task<void> VideoPlayerDialog::start()
{
    QPointer<VideoPlayerDialog> self(this);
    // Spaces around the address are removed first, because strict parsing does not repair them.
    const QUrl address(url_.trimmed(), QUrl::StrictMode);
    // The check comes before any player exists, so a refused address is never handed to one. The
    // same parsed address is opened below.
    const bool admitted = co_await admitsAddress(address, context_->policy, ApiConfig::baseUri(), std::chrono::seconds(5));
    // Closing the dialog during the check ends the work here, before any member is used.
    if (!self)
        co_return;
    if (!admitted) {
        qCWarning(lcChat) << "Video address refused by the address policy";
        setPhase(Phase::failed);
        co_return;
    }
    player_ = context_->videoPlayers ? context_->videoPlayers() : makeMultimediaVideoPlayer();
    // A factory may return nothing; that ends on the fallback text instead of a null call.
    if (!player_) {
        setPhase(Phase::failed);
        co_return;
    }
    // The signals are connected before open(), so one sent while opening is not missed.
    connect(player_.get(), &VideoPlayer::ready, this, [this] {
        QWidget *surface = player_->videoWidget();
        // A player without a surface still counts as ready; the video page then stays empty.
        if (surface) {
            QWidget *slot = middle_->widget(1);
            // The layout is created once and reused if ready arrives again.
            if (!slot->layout())
                new QVBoxLayout(slot);
            slot->layout()->setContentsMargins(0, 0, 0, 0);
            slot->layout()->addWidget(surface);
        }
        setPhase(Phase::ready);
    });
    connect(player_.get(), &VideoPlayer::failed, this, [this] { setPhase(Phase::failed); });
    connect(player_.get(), &VideoPlayer::playingChanged, this, &VideoPlayerDialog::updatePlayButton);
    player_->open(address);
    // A player that never answers (a stalled stream) ends on the fallback too.
    QTimer::singleShot(kInitialisationBound, this, [this] {
        // The timer starts after open(), so the time spent on the address check does not count. It
        // is tied to the dialog and does not fire once that is gone.
        if (phase_ == Phase::initialising) {
            qCWarning(lcChat) << "Video player did not initialise in time";
            setPhase(Phase::failed);
        }
    });
}

void VideoPlayerDialog::setPhase(Phase phase)
{
    // If the time limit fails the dialog at 30 seconds and the player reports ready at 31, the
    // fallback stays.
    if (phase_ != Phase::initialising)
        return; // one initialisation, one outcome
    phase_ = phase;
    if (phase == Phase::failed)
        fallback_->setText(QStringLiteral("Unable to play this video in-app."));
    middle_->setCurrentIndex(phase == Phase::ready ? 1 : 2);
    // The button's text depends on the phase, so it is refreshed only after phase_ has changed.
    updatePlayButton();
    Q_EMIT phaseChanged(phase);
}

QString VideoPlayerDialog::fallbackText() const { return phase_ == Phase::failed ? fallback_->text() : QString(); }
QString VideoPlayerDialog::playButtonText() const { return play_->text(); }

// Clicks before the video is ready, or after a failure, do nothing.
void VideoPlayerDialog::togglePlay()
{
    if (phase_ != Phase::ready || !player_)
        return;
    if (player_->isPlaying())
        player_->pause();
    else
        player_->play();
    // playingChanged refreshes the button as well, which covers changes that did not come from a
    // click, such as the video ending.
    updatePlayButton();
}

void VideoPlayerDialog::updatePlayButton()
{
    // The player is tested first, as this also runs before one has been created.
    const bool playing = player_ && phase_ == Phase::ready && player_->isPlaying();
    play_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setIcon(Icons::icon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white));
}

void VideoPlayerDialog::copyUrl()
{
    // The link goes out as it was given, not in the trimmed form that start() opens. An empty copy
    // action is skipped, since calling an empty std::function throws.
    if (context_->links.copy)
        context_->links.copy(url_);
    SnackBarHost::ensure(this)->show(QStringLiteral("Video URL copied"));
}

void VideoPlayerDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void VideoPlayerDialog::layoutPanel() { page_->setGeometry(rect()); }

// Constructing the dialog already starts the address check; present() then shows it. Like the
// picture viewer, it deletes itself on closing, so the returned pointer is valid only until then.
VideoPlayerDialog *openVideoDialog(QWidget *anchor, std::shared_ptr<const ChatCardContext> context,
                                   const QString &title, const QString &url, std::optional<QString> thumbnailUrl)
{
    auto *dialog = new VideoPlayerDialog(anchor, title, url, std::move(thumbnailUrl), std::move(context));
    dialog->present();
    return dialog;
}

} // namespace quorvel
