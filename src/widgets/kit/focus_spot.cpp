#include "widgets/kit/focus_spot.h"

#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/tab_order.h"

#include <cstdlib>

namespace quorvel {

namespace {

constexpr const char *kKey = "focusKey";

// Whether Tab could stop on the widget now. A window not yet shown counts its widgets as shown
// unless they were hidden.
bool available(const QWidget *w)
{
    if (!w || !w->isEnabled() || !takesTabFocus(w))
        return false;
    const QWidget *window = w->window();
    return window->isVisible() ? w->isVisible() : w->isVisibleTo(window);
}

// The stop nearest `at` in the part's Tab order that can take the focus, the earlier one on a tie.
QWidget *nearestAvailable(const QList<QWidget *> &stops, qsizetype at)
{
    for (qsizetype distance = 0; distance <= stops.size(); ++distance) {
        for (const qsizetype i : {at - distance, at + distance})
            if (i >= 0 && i < stops.size() && available(stops.at(i)))
                return stops.at(i);
    }
    return nullptr;
}

// The first stop after `from` (or before it) outside `part` that can take the focus now.
QWidget *outsideNeighbour(QWidget *from, const QWidget *part, bool forward)
{
    QWidget *w = from;
    // The chain is a ring: once round is enough.
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (part && (w == part || part->isAncestorOf(w)))
            continue;
        if (available(w))
            return w;
    }
    return nullptr;
}

// The neighbour noted when the spot was taken, or, when it went out of reach since (hidden with
// the part's change), the next one on from it.
QWidget *stillNeighbour(QWidget *noted, bool forward)
{
    if (!noted)
        return nullptr;
    return available(noted) ? noted : outsideNeighbour(noted, nullptr, forward);
}

// How many ancestors the two widgets share: the more, the closer they sit in the window.
int sharedAncestors(const QWidget *a, const QWidget *b)
{
    int shared = 0;
    for (const QWidget *w = a; w; w = w->parentWidget())
        shared += w == b || w->isAncestorOf(b) ? 1 : 0;
    return shared;
}

} // namespace

QWidget *standInFor(QWidget *root, const QString &name, const QVariant &key)
{
    if (!root || !key.isValid())
        return nullptr;
    const auto named = root->findChildren<QWidget *>(name);
    for (QWidget *w : named)
        if (w->property(kKey) == key && available(w))
            return w;
    return nullptr;
}

FocusSpot FocusSpot::of(QWidget *part)
{
    FocusSpot spot;
    if (!part)
        return spot;
    QWidget *focused = part->window()->focusWidget();
    if (!focused || (focused != part && !part->isAncestorOf(focused)))
        return spot;
    const QList<QWidget *> stops = tabStopsInLayoutOrder(part);
    const qsizetype index = stops.indexOf(focused);
    if (index < 0)
        return spot;
    spot.name_ = focused->objectName();
    spot.key_ = focused->property(kKey);
    spot.index_ = int(index);
    spot.rank_ = 0;
    for (qsizetype i = 0; i < index; ++i)
        spot.rank_ += stops.at(i)->objectName() == spot.name_ ? 1 : 0;
    spot.before_ = outsideNeighbour(focused, part, false);
    spot.after_ = outsideNeighbour(focused, part, true);
    return spot;
}

FocusSpot FocusSpot::lift(QWidget *part)
{
    FocusSpot spot = of(part);
    if (!spot.isEmpty())
        part->window()->focusWidget()->clearFocus();
    return spot;
}

bool FocusSpot::restoreIn(QWidget *part, Beside beside) const
{
    if (isEmpty())
        return false;
    QWidget *target = nullptr;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    if (part) {
        QWidget *focused = part->window()->focusWidget();
        // Kept through the rebuild: nothing to do.
        if (focused && (focused == part || part->isAncestorOf(focused)))
            return true;
        const QList<QWidget *> stops = tabStopsInLayoutOrder(part);
        qsizetype place = -1;
        int rank = 0;
        for (qsizetype i = 0; i < stops.size() && place < 0; ++i) {
            QWidget *w = stops.at(i);
            if (w->objectName() != name_)
                continue;
            const bool same = key_.isValid() ? w->property(kKey) == key_ : rank == rank_;
            ++rank;
            if (same)
                place = i;
        }
        if (place >= 0 && available(stops.at(place))) {
            // The control the member tabbed to, back as they left it: its wheel and its own
            // keyboard marks (a swatch's ring) follow as after Tab. Any other control only
            // stands in, as focus the program gave.
            target = stops.at(place);
            if (focusFollowsKeyboard())
                reason = Qt::TabFocusReason;
        } else {
            target = nearestAvailable(stops, place >= 0 ? place : std::min<qsizetype>(index_, stops.size() - 1));
        }
    }
    if (!target) {
        QWidget *before = stillNeighbour(before_, false);
        QWidget *after = stillNeighbour(after_, true);
        const bool afterIsCloser = beside == Beside::closer && part && before && after
            && sharedAncestors(after, part) > sharedAncestors(before, part);
        target = before && !afterIsCloser ? before : after;
    }
    if (!target)
        return false;
    target->setFocus(reason);
    return true;
}

} // namespace quorvel
