#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QApplication;
class QWidget;

namespace quorvel {

// Tooltips stay inside the window they belong to: Qt keeps them on the screen, so a tooltip of a
// control at a window's edge reaches past the window (and a window as wide as the screen, or a
// picture of the window, cuts it off). Once per run.
void installTooltipPlacement(QApplication &app);

// Shows `text` as `widget`'s tooltip for the pointer at `globalPos`, inside the widget's window
// (for a part of a widget that shows a tooltip of its own: a row of a list, say).
void showTooltipInside(QPoint globalPos, const QString &text, QWidget *widget, const QRect &rect = QRect(),
                       int duration = -1);

// Where a tooltip of `tip`'s geometry goes to lie inside `window` (all global): moved left by what
// reaches past the window's right edge, but not past its left edge; above `pointer` when it
// reaches past the window's bottom, so it never comes under the pointer.
QRect tooltipInside(QRect tip, const QRect &window, QPoint pointer);

} // namespace quorvel
