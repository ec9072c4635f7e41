#pragma once

#include <QPointer>
#include <QScrollArea>

namespace quorvel {

// A vertical list in a sheet: as tall as its rows, but never more than a share of the window's
// height (followed as the window is resized); it scrolls beyond that.
class CappedScrollArea : public QScrollArea {
public:
    CappedScrollArea(QWidget *window, double heightShare, QWidget *parent);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    double heightShare_;
};

} // namespace quorvel
