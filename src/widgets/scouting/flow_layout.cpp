/*
 * Lays out items in wrapped lines with a single routine, arrange, that either only measures or
 * also places. heightForWidth and setGeometry both go through it, so the height asked for matches
 * the lines drawn.
 */
#include "widgets/scouting/flow_layout.h"

#include <QWidget>

namespace quorvel {

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , hSpacing_(hSpacing)
    , vSpacing_(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The null result for a bad index is what ends loops such as the one in the destructor.
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

// Room for the largest single item, as each can have a line of its own.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : items_) {
        // An item wider than the whole line (a long word) gets the line, not more.
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(area.width(), item->minimumSize().width())));
        // right() is the last pixel inside, hence the + 1. With width 100 and spacing 8, items of
        // 60 and 32 end exactly at 100 and share a line; 60 and 40 would reach 108 and wrap. The
        // first item of a line never wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + hSpacing_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace quorvel
