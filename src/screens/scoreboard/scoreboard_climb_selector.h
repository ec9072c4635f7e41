#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace quorvel {

// The column of level cells of one robot, highest level on top: "L1", "—" in autonomous mode,
// else "L3", "L2", "L1", "—". A press and every move of a drag pick the cell under the pointer.
// By keyboard the column is one stop: Up and Down move a ring from cell to cell, starting on the
// level shown, and Enter or Space picks the ringed cell.
class ClimbCells : public QWidget {
    Q_OBJECT
public:
    ClimbCells(const QColor &color, QWidget *parent = nullptr);

    // Shows a level in a mode; a change of mode skips the fill animation.
    void display(bool autoMode, int level);
    bool autoMode() const { return autoMode_; }
    void setValue(int level);
    int value() const { return value_; }
    // The texts of the cells from top to bottom.
    QStringList cellTexts() const;
    // The rectangle of a level's cell, for tests and hit checks; empty when the level has no cell.
    QRect cellRect(int level) const;
    // The level of the cell the keyboard's ring is on, or -1 while the ring does not show.
    int keyboardLevel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void levelChosen(int level);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int cellCount() const { return autoMode_ ? 2 : 4; }
    void selectFromGlobal(const QPointF &globalPosition);

    QColor color_;
    bool autoMode_ = false;
    int value_ = 0;
    int previousValue_ = 0;
    qreal fill_ = 1.0; // progress of the fill moving from the previous to the current cell
    int cursor_ = 0;   // the cell the keyboard is on
    bool keyboard_ = false;
    QVariantAnimation *animation_ = nullptr;
};

// One robot's climb level: its label ("R1" ...) above its column of level cells.
class RobotClimbSelector : public QWidget {
    Q_OBJECT
public:
    RobotClimbSelector(const QString &label, const QColor &color, QWidget *parent = nullptr);

    void display(bool autoMode, int level) { cells_->display(autoMode, level); }
    int value() const { return cells_->value(); }
    ClimbCells *cells() const { return cells_; }

Q_SIGNALS:
    void levelChosen(int level);

private:
    ClimbCells *cells_ = nullptr;
};

} // namespace quorvel
