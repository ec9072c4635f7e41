#pragma once

#include <QString>
#include <QWidget>

namespace quorvel {

// The small building blocks of the chat's sheets. Texts are plain text.

// A label (muted, 110 pixels wide) and a value that wraps, both at the top.
QWidget *infoRow(const QString &label, const QString &value, QWidget *parent = nullptr);
// A label, five stars filled up to the rating, and "<rating>/5".
QWidget *starRow(const QString &label, double rating, QWidget *parent = nullptr);
// "L<level>", marked when the robot is able.
QWidget *climbChip(int level, bool able, QWidget *parent = nullptr);

// A section title in upper case, small, bold and muted.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
    QString text() const { return text_; }

private:
    QString text_;
};

// The bar at the top of a sheet: 36 by 4 pixels, centred.
class SheetHandle : public QWidget {
    Q_OBJECT
public:
    explicit SheetHandle(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(36, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
