#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace quorvel {

// The colour of the check mark drawn on a swatch: black at 87 % on light colours, else white.
QColor swatchMarkColor(const QColor &swatch);

// One round swatch per theme seed, in centred rows that wrap to the width; the selected one has a
// ring, a glow and a check mark. A click calls onSelected with the swatch's index. By keyboard the
// grid is one Tab stop: the arrow keys move a ring from swatch to swatch, Enter or Space chooses.
class ColorSwatchGrid : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatchGrid(std::function<void(int)> onSelected, QWidget *parent = nullptr);

    void setSelectedIndex(int index); // outside the list: none marked
    int selectedIndex() const { return selected_; }
    // The index at a point, or -1.
    int indexAt(const QPoint &point) const;
    QRect swatchRect(int index) const;
    int markedCount() const; // swatches drawn as selected (0 or 1)
    int keyboardIndex() const { return cursor_; } // the swatch the keyboard is on

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    int perRow(int width) const;

    std::function<void(int)> onSelected_;
    int selected_ = 0;
    int cursor_ = 0;
    bool keyboard_ = false; // the keyboard's ring shows
};

} // namespace quorvel
