#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>

namespace quorvel {

// A small circular indicator that turns while it is visible (the size of the work is unknown).
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int diameter = 16, QWidget *parent = nullptr);

    // Unset: the theme's primary colour.
    void setColor(const QColor &color);
    QSize sizeHint() const override { return QSize(diameter_, diameter_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    int angle_ = 0;
    QColor color_;
    QTimer timer_;
};

// A thin horizontal bar: a fraction from 0 to 1, or a moving segment when the size is unknown.
class ThinProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgressBar(int thickness = 2, QWidget *parent = nullptr);

    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    bool isIndeterminate() const { return !fraction_.has_value(); }

    QSize sizeHint() const override { return QSize(120, thickness_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    int thickness_;
    std::optional<double> fraction_;
    int phase_ = 0; // 0..999 of the moving segment's sweep
    QTimer timer_;
};

} // namespace quorvel
