#pragma once

#include <QColor>
#include <QPushButton>

class QAbstractButton;
class QToolButton;

namespace quorvel {

// A compact choice or filter chip. Selectable chips toggle their selected state on a tap; a
// plain chip (setSelectable(false)) only reports clicks. An optional close mark reports
// closeClicked() without toggling; by keyboard, Delete or Backspace on the chip or on its mark,
// or Enter or Space on the mark (a Tab stop after the chip), do the same. The focus on a chip
// taken away then goes to the nearest control in its row, else beside the row in the part it
// belongs to, once its owner has taken it away. An owner must not delete the chip inside
// closeClicked(): it hides it and deletes it later (discard). Given less room than its text needs
// (a member's long name), the chip cuts its text with an ellipsis and shows the whole as its
// tooltip; it never asks for more than a few letters.
class Chip : public QPushButton {
    Q_OBJECT
public:
    explicit Chip(const QString &text, const QString &iconName = QString(), QWidget *parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    void setSelectable(bool selectable);

    // A selected filter chip shows a check mark in place of its icon.
    void setShowCheckmark(bool show);
    void setIconName(const QString &name);
    QString iconName() const { return iconName_; }
    // A colour of the caller's (e.g. a team colour) tints the chip instead of the theme roles.
    void setAccent(const QColor &color);
    void setCloseable(bool closeable);
    QToolButton *closeMark() const { return closeButton_; }
    // Whether the text shows cut at the current width.
    bool isElided() const { return lack() > 0; }

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectedChanged(bool selected);
    void closeClicked();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void requestRemoval();
    void refreshIcon();
    void updateOwnStyle();
    void placeCloseButton();
    // How much narrower than its whole text needs the chip is (0 when it fits).
    int lack() const;
    void updateTip();

    QString iconName_;
    bool showCheckmark_ = false;
    QColor accent_;
    QToolButton *closeButton_ = nullptr;
    QString tipShown_; // the tooltip the chip set itself for a cut text
};

// A chip with a mark that removes it: Delete or Backspace on the chip or on its mark press the
// mark, once however long the key is held (Enter and Space on the mark press it as on any
// button); the mark becomes a Tab stop of its own, after the chip.
void removableByKeys(QWidget *chip, QAbstractButton *closeMark);

} // namespace quorvel
