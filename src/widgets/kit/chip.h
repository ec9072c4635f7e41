#pragma once

#include <QColor>
#include <QPushButton>

class QToolButton;

namespace quorvel {

// A compact choice or filter chip. Selectable chips toggle their selected state on a tap; a
// plain chip (setSelectable(false)) only reports clicks. An optional close mark reports
// closeClicked() without toggling.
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

Q_SIGNALS:
    void selectedChanged(bool selected);
    void closeClicked();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshIcon();
    void updateOwnStyle();
    void placeCloseButton();

    QString iconName_;
    bool showCheckmark_ = false;
    QColor accent_;
    QToolButton *closeButton_ = nullptr;
};

} // namespace quorvel
