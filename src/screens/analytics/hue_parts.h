#pragma once

#include "logic/analytics_hues.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

namespace quorvel {

struct ColorScheme;
const ColorScheme &analyticsScheme();

// A hue as a colour of the current theme (`muted` is the theme's muted text colour).
QColor hueColor(Hue hue);
QColor withOpacity(QColor color, double opacity);

// An icon glyph as a label of `size` pixels.
QLabel *hueIcon(const QString &name, int size, const QColor &color, QWidget *parent);

// A frame filled with `fill` and edged with `border` (invisible when not valid), rounded.
QFrame *tintedFrame(const QColor &fill, const QColor &border, int radius, QWidget *parent);
void tintFrame(QFrame *frame, const QColor &fill, const QColor &border, int radius);

// A grade in bold in its grade colour on a tint of it; `square` gives a fixed square badge.
QLabel *gradeBadge(const QString &grade, double tintOpacity, int size, QWidget *parent);

// Two adjoining segments, red then blue, in the ratio of two weights.
class SplitBar : public QWidget {
public:
    SplitBar(int redWeight, int blueWeight, double opacity, int thickness, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(80, thickness_); }
    int redWeight() const { return red_; }
    int blueWeight() const { return blue_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int red_;
    int blue_;
    double opacity_;
    int thickness_;
};

// A thin bar filled to a fraction in one colour over a faint track.
class FactorBar : public QWidget {
public:
    FactorBar(double fraction, const QColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(80, 8); }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fraction_;
    QColor color_;
};

// A progress ring around two lines of text (value above, caption below).
class ProgressRing : public QWidget {
public:
    ProgressRing(double fraction, const QColor &color, const QString &value, const QString &caption,
                 QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(96, 96); }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fraction_;
    QColor color_;
    QString value_;
    QString caption_;
};

} // namespace quorvel
