#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace quorvel {

// The in-app video player behind the video dialog: opened once on one network address; it
// reports the end of its initialisation (ready or failed) once, then plays and pauses. Tests use
// a fake; the program uses QtMultimedia.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading `url`; ready() or failed() follows once.
    virtual void open(const QUrl &url) = 0;
    // The surface the video is drawn on; owned by the player until a caller reparents it.
    virtual QWidget *videoWidget() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    void ready();
    void failed(const QString &reason);
    void playingChanged(bool playing);
};

// Makes one player for a dialog; the dialog owns and releases it.
using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>()>;

// QMediaPlayer with a QVideoWidget and an audio output. Where the platform has no media backend,
// initialisation fails.
std::unique_ptr<VideoPlayer> makeMultimediaVideoPlayer();

} // namespace quorvel
