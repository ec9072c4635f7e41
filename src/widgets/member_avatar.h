#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorvel {

class AvatarLoader;

// A picture file's bytes as an image; a null image when they are not a picture or too large
// (more than 4096 pixels a side).
QImage decodePicture(const QByteArray &bytes);

// A member's round picture: a circle tinted with a colour (18%), the picture at an address
// filling it, or the initial in that colour while the picture loads and whenever it cannot be
// had; optionally a small amber warning badge at its lower right.
class MemberAvatar : public QWidget {
    Q_OBJECT
public:
    MemberAvatar(int radius, AvatarLoader *loader, QWidget *parent = nullptr);

    void setInitial(const QString &initial);
    void setColor(const QColor &color);
    // Trimmed; empty: only the initial.
    void setPictureAddress(const QString &address);
    void setWarningBadge(bool on);
    // A dark veil with a turning ring over the circle (an upload under way).
    void setBusy(bool busy);

    QString initial() const { return initial_; }
    QString pictureAddress() const { return address_; }
    bool showsPicture() const { return !image_.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshPicture();

    int radius_;
    QPointer<AvatarLoader> loader_;
    QString initial_ = QStringLiteral("?");
    QColor color_ = QColor(0xFF9E9E9E);
    QString address_;
    QImage image_;
    bool badge_ = false;
    bool busy_ = false;
    int busyAngle_ = 0;
    QWidget *spinner_ = nullptr;
};

} // namespace quorvel
