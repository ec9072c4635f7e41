#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

namespace quorvel {

// A label on a rounded fill, painted rather than styled: a style sheet per label costs more than
// the painting, and a fill given later needs no restyle. Without a radius the ends are fully
// rounded, whatever the height.
class FilledLabel : public QLabel {
public:
    explicit FilledLabel(QWidget *parent = nullptr, std::optional<qreal> radius = std::nullopt);

    void setFill(const QColor &fill);
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    std::optional<qreal> radius_;
};

} // namespace quorvel
