#pragma once

#include <QComboBox>

class QStyleOptionComboBox;
#include <QPointer>

namespace quorvel {

// A compact drop-down. The theme's style sheet draws no arrow in combo boxes, so this one paints
// its own, in the theme's muted text colour, and keeps room for it on the right.
// It is as wide as its longest item, like QComboBox::AdjustToContents, but measures that itself:
// with that policy every drop-down builds its popup list as soon as it gets an item, which makes
// forms with dozens of them slow to open.
// Given less room it cuts the chosen item with an ellipsis, whole in its tooltip: an item from a
// report or the server never sets more than a dozen letters' width.
// The wheel changes it only while it holds the focus (guardWheel).
class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // With nothing chosen the list opens on its first entry, highlighted, so the arrow keys start
    // there and Enter takes it.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followModel() const;
    void forgetHint() const;
    // With `capped`, no item counts wider than a dozen letters.
    QSize measure(bool capped = false) const;
    // The chosen item's text as it fits the field.
    QString shownText(const QStyleOptionComboBox &option) const;
    void updateTip();

    mutable QSize hint_;
    // Like a combo box's, measured on first use and kept until the style or font changes.
    mutable QSize minimumHint_;
    mutable QPointer<QAbstractItemModel> followed_;
    QString tipShown_; // the tooltip the drop-down set itself for a cut item
};

} // namespace quorvel
