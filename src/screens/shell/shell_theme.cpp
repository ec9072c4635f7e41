#include "screens/shell/shell.h"

#include "screens/shell/shell_drawer.h"
#include "theme/app_theme.h"
#include "widgets/kit/focus_spot.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace quorvel {

namespace {

// Where the page's scroll areas stood, in the order the page holds them; a page built again the
// same way holds them in the same order.
QList<QAbstractScrollArea *> scrollAreasOf(QWidget *page)
{
    QList<QAbstractScrollArea *> areas;
    if (auto *own = qobject_cast<QAbstractScrollArea *>(page))
        areas.append(own);
    areas.append(page->findChildren<QAbstractScrollArea *>());
    return areas;
}

QList<int> scrollPositions(QWidget *page)
{
    QList<int> positions;
    for (QAbstractScrollArea *area : scrollAreasOf(page))
        positions.append(area->verticalScrollBar()->value());
    return positions;
}

void restoreScrollPositions(QWidget *page, const QList<int> &positions)
{
    const QList<QAbstractScrollArea *> areas = scrollAreasOf(page);
    for (qsizetype i = 0; i < areas.size() && i < positions.size(); ++i)
        areas.at(i)->verticalScrollBar()->setValue(positions.at(i));
}

} // namespace

void Shell::followNewTheme()
{
    if (themeGeneration_ == AppTheme::generation())
        return;
    themeGeneration_ = AppTheme::generation();
    // The drawer lies over the window, outside the shell, so the shell tells it of a new theme.
    drawer_->restyle();
    // Pages colour their parts as they build them: the page shown is built again, where it
    // stood. Its state lives in the controller; the theme changes from the Options page.
    const int selected = selectedIndex();
    if (!page_ || selected < 0)
        return;
    const QList<int> positions = scrollPositions(page_);
    // A theme, accent or contrast chosen by keyboard on Options: the focus stays on that
    // control of the page built again, not on the window's first one.
    const FocusSpot spot = FocusSpot::lift(page_);
    showPage(tabs_.at(selected));
    spot.restoreIn(page_);
    // The page's scroll ranges are known once its layouts have run.
    QTimer::singleShot(0, page_, [page = QPointer<QWidget>(page_), positions] {
        if (page)
            restoreScrollPositions(page, positions);
    });
}

} // namespace quorvel
