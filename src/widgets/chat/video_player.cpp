/*
 * Plays a video through QtMultimedia behind the VideoPlayer interface. The media player's status
 * and error signals both lead into finish(), which turns the first outcome into ready() or
 * failed() and ignores later ones. Play state is passed on separately, for as long as the player
 * lives. The video surface has no parent at first, and a caller may take it over.
 */
#include "widgets/chat/video_player.h"

#include "base/log.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoWidget>

namespace quorvel {

namespace {

class MultimediaVideoPlayer : public VideoPlayer {
public:
    MultimediaVideoPlayer()
        : player_(new QMediaPlayer(this))
        , audio_(new QAudioOutput(this))
        , video_(new QVideoWidget)
    {
        player_->setAudioOutput(audio_);
        player_->setVideoOutput(video_);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            // Both statuses can come for one video; whichever is first reports ready().
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                finish(QString());
            else if (status == QMediaPlayer::InvalidMedia)
                finish(QStringLiteral("invalid media"));
        });
        connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            finish(text.isEmpty() ? QStringLiteral("player error") : text);
        });
        connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            // Paused and stopped both arrive as false.
            Q_EMIT playingChanged(state == QMediaPlayer::PlayingState);
        });
    }

    ~MultimediaVideoPlayer() override
    {
        player_->stop();
        // The dialog may have taken the surface; delete it only while it is still ours.
        if (video_ && !video_->parent())
            delete video_.data();
    }

    void open(const QUrl &url) override
    {
        // The failure is queued, so failed() comes after open() has returned, as it would from a
        // real load. A call still waiting is dropped if the player is deleted first.
        if (!player_->isAvailable()) {
            // No media backend on this platform: initialisation always fails.
            QMetaObject::invokeMethod(this, [this] { finish(QStringLiteral("no media backend")); },
                                      Qt::QueuedConnection);
            return;
        }
        player_->setSource(url);
    }
    QWidget *videoWidget() override { return video_; }
    void play() override { player_->play(); }
    void pause() override { player_->pause(); }
    bool isPlaying() const override { return player_->playbackState() == QMediaPlayer::PlayingState; }

private:
    void finish(const QString &error)
    {
        if (done_)
            return;
        // Set before the signals go out, so a slot that causes another status or error cannot
        // bring a second report.
        done_ = true;
        if (error.isEmpty()) {
            Q_EMIT ready();
        } else {
            qCWarning(lcChat).noquote() << QStringLiteral("Video not played: ") + error;
            Q_EMIT failed(error);
        }
    }

    QMediaPlayer *player_;
    QAudioOutput *audio_;
    // Guarded, because a new parent may delete the surface before this player goes.
    QPointer<QVideoWidget> video_;
    bool done_ = false;
};

} // namespace

std::unique_ptr<VideoPlayer> makeMultimediaVideoPlayer() { return std::make_unique<MultimediaVideoPlayer>(); }

} // namespace quorvel
