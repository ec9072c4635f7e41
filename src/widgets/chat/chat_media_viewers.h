#pragma once

#include "widgets/chat/chat_card_context.h"
#include "widgets/kit/overlay.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

class QGraphicsView;
class QGraphicsPixmapItem;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quorvel {

class ZoomingView;

// A picture over the whole window on black, scaled to fit, panned by dragging and zoomed with
// the wheel or a pinch; a round close button at the top right. The picture loads through the
// address policy; one that cannot be loaded shows the broken-picture sign.
class PictureViewer : public Overlay {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };
    Q_ENUM(State)

    PictureViewer(QWidget *anyWidget, RemoteImageLoader *loader, QString address);

    State state() const { return state_; }
    QString address() const { return address_; }
    QGraphicsView *view() const;
    // The view's current scale (1 is the picture's own size).
    qreal zoom() const;
    void zoomBy(qreal factor);

Q_SIGNALS:
    void stateChanged(quorvel::PictureViewer::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void layoutPanel() override;

private:
    QCoro::Task<void> load(QPointer<RemoteImageLoader> loader);
    void setState(State state);

    QString address_;
    State state_ = State::loading;
    ZoomingView *view_ = nullptr;
    QGraphicsPixmapItem *item_ = nullptr;
    QLabel *broken_ = nullptr;
    QPushButton *close_ = nullptr;
};

// The in-app video: a close button, the title and a copy button on top; the player's
// initialisation in the middle (the thumbnail with a spinner, then the video, or "Unable to play
// this video in-app."); Play/Pause at the bottom. The address is handed to the player only when
// the address policy admits it.
class VideoPlayerDialog : public Overlay {
    Q_OBJECT
public:
    enum class Phase { initialising, ready, failed };
    Q_ENUM(Phase)

    VideoPlayerDialog(QWidget *anyWidget, QString title, QString url, std::optional<QString> thumbnailUrl,
                      std::shared_ptr<const ChatCardContext> context);
    ~VideoPlayerDialog() override;

    Phase phase() const { return phase_; }
    QString title() const { return title_; }
    QString url() const { return url_; }
    // The middle area's text when the video cannot play; empty otherwise.
    QString fallbackText() const;
    QString playButtonText() const;
    VideoPlayer *player() const { return player_.get(); }

    void togglePlay();
    void copyUrl();

Q_SIGNALS:
    void phaseChanged(quorvel::VideoPlayerDialog::Phase phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void layoutPanel() override;

private:
    QCoro::Task<void> start();
    void setPhase(Phase phase);
    void updatePlayButton();

    QString title_;
    QString url_;
    std::optional<QString> thumbnailUrl_;
    std::shared_ptr<const ChatCardContext> context_;
    std::unique_ptr<VideoPlayer> player_;
    Phase phase_ = Phase::initialising;
    QWidget *page_ = nullptr;
    QStackedWidget *middle_ = nullptr;
    QLabel *fallback_ = nullptr;
    QPushButton *play_ = nullptr;
};

// Each opens over `anchor`'s window and returns at once; the overlay deletes itself on close.
PictureViewer *openPictureViewer(QWidget *anchor, const ChatCardContext &context, const QString &address);
VideoPlayerDialog *openVideoDialog(QWidget *anchor, std::shared_ptr<const ChatCardContext> context,
                                   const QString &title, const QString &url, std::optional<QString> thumbnailUrl);

} // namespace quorvel
