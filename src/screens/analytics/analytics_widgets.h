#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace quorvel {

// A thin rounded bar filled to a fraction (held in 0..1) over a faint track.
class FillBar : public QWidget {
    Q_OBJECT
public:
    FillBar(double fill, const QColor &colour, const QColor &track, QWidget *parent = nullptr);
    double fill() const { return fill_; }
    QSize sizeHint() const override { return {80, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fill_;
    QColor colour_;
    QColor track_;
};

// A row of the Overview's lists: the team number in a fixed-width column, a bar filled to the
// fraction in the colour, and the value text in the colour.
class LevelBarRow : public QWidget {
    Q_OBJECT
public:
    LevelBarRow(const QString &teamNumber, double fill, const QColor &colour, const QString &valueText,
                QWidget *parent = nullptr);
    QString teamNumber() const;
    QString valueText() const;
    FillBar *bar() const { return bar_; }

private:
    QLabel *team_ = nullptr;
    QLabel *value_ = nullptr;
    FillBar *bar_ = nullptr;
};

// A small fully rounded label in small semi-bold type.
QLabel *smallPill(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent = nullptr);
// The same pill for what a report says (a drivetrain typed in the pit): cut to the room it gets,
// whole in its tooltip.
QWidget *cutPill(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent = nullptr);

QColor faded(QColor colour, double opacity);
// A colour given as 0xAARRGGBB, as the pure chart and colour models hold them, in the shade that
// reads in the current theme.
QColor argb(quint32 value);

} // namespace quorvel
