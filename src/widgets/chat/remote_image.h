#pragma once

#include "services/remote_image_loader.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace quorvel {

// A picture from a network address, loaded once through the address policy and the size cap,
// drawn cropped to fill at a fixed aspect ratio. While it loads a muted box; when it cannot be
// loaded the broken-picture box, or nothing at all (hidden) where the caller prefers that.
class RemoteImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };
    Q_ENUM(State)

    RemoteImage(RemoteImageLoader *loader, QString address, MediaOrigin origin, QWidget *parent = nullptr);

    // Width over height; 16:9 unless set.
    void setAspectRatio(double ratio);
    // Only the top corners are rounded (a picture on top of a card).
    void setTopCornerRadius(int radius);
    void setHideOnFailure(bool hide) { hideOnFailure_ = hide; }

    State state() const { return state_; }
    const QImage &image() const { return image_; }
    QString address() const { return address_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged(quorvel::RemoteImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load(QPointer<RemoteImageLoader> loader);
    void setState(State state);

    QString address_;
    MediaOrigin origin_;
    QImage image_;
    State state_ = State::loading;
    double aspect_ = 16.0 / 9.0;
    int topRadius_ = 0;
    bool hideOnFailure_ = false;
};

} // namespace quorvel
