#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;

namespace quorvel {

class ElidedLabel;

// The bar along the top of a full-window page (object name "appBar", in the theme's surface
// colour): a leading button (close, back or the menu), a title that takes the free width, and
// whatever follows the title. The leading icon follows the theme.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(QWidget *parent = nullptr);

    // The button at the start: `iconName` at 24 px in the theme's on-surface colour.
    QToolButton *setLeadingButton(const QString &iconName, const QString &objectName, const QString &toolTip);
    // A bold title a quarter larger than the body text, cut to the free width with its whole
    // as the tooltip.
    ElidedLabel *setTitle(const QString &text, const QString &objectName);
    // Any other title; it takes the free width. One title per bar; without one the free width
    // stays empty.
    void setTitleWidget(QWidget *title);
    // After the title, in the order added.
    void addTrailing(QWidget *widget);

    // The bar's row, for a host that wants other margins or spacing.
    QHBoxLayout *row() const { return row_; }

private:
    void restyle();

    QHBoxLayout *row_ = nullptr;
    QSpacerItem *titleSpace_ = nullptr;
    QToolButton *leading_ = nullptr;
    QString leadingIcon_;
};

} // namespace quorvel
