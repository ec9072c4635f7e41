#pragma once

#include <QTabBar>

namespace quorvel {

// A tab bar whose tabs draw their icon and label together in the middle of the tab. A plain
// QTabBar puts the icon at the tab's left edge and the label in its middle, so stretched tabs
// on a wide window show the two far apart. Its scroll buttons show chevrons in the theme's
// text colours. Home and End choose the first and the last tab that can be chosen, as the arrow
// keys choose the next one.
class TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    // Where tab `index` draws its icon and label: its natural width, centred in the tab.
    QRect labelRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Paints the scroll buttons: the style's own arrows are a few faint pixels.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quorvel
