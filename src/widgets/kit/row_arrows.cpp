/*
 * Gives a row its Up and Down handling through an event filter that is also the row's child,
 * recognised by its object name. That name does two jobs: it keeps a row from getting a second
 * filter, and it tells the filter which siblings belong to the walk. The siblings are gathered
 * anew at each key press, so no list of rows has to be kept up to date.
 */
#include "widgets/kit/row_arrows.h"

#include "widgets/kit/tab_order.h"

#include <QKeyEvent>
#include <QWidget>

namespace quorvel {

namespace {

constexpr const char *kName = "rowArrows";

class RowArrows final : public QObject {
public:
    explicit RowArrows(QWidget *row)
        : QObject(row)
        , row_(row)
    {
        setObjectName(QString::fromLatin1(kName));
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool down = key->key() == Qt::Key_Down;
        // The keypad flag is ignored because macOS sets it on plain arrow keys; with Shift, Ctrl
        // or Alt the key passes on.
        if ((!down && key->key() != Qt::Key_Up) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget *parent = row_->parentWidget();
        if (!parent)
            return false;
        QList<QWidget *> rows;
        for (QWidget *w : tabStopsInLayoutOrder(parent))
            if (w == row_ || (w->parentWidget() == parent && w->isVisible() && w->isEnabled() && marked(w)))
                rows.append(w);
        // Of three rows, Down on index 2 gives 3 and Up on index 0 gives -1; both fail the range
        // check.
        const qsizetype next = rows.indexOf(row_) + (down ? 1 : -1);
        // Taken also at either end: the key goes nowhere else.
        if (next >= 0 && next < rows.size())
            rows.at(next)->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    static bool marked(const QWidget *w)
    {
        return w->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly) != nullptr;
    }

    QWidget *row_;
};

} // namespace

void rowsWalkedByArrows(QWidget *row)
{
    if (!row->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        new RowArrows(row);
}

} // namespace quorvel
