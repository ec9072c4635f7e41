#include "widgets/kit/tab_order.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// A layout's widgets in the order it shows them; a grid's row by row, whatever order they were
// added in.
void layoutWidgets(QLayout *layout, QList<QWidget *> &out)
{
    QList<std::pair<std::pair<int, int>, QLayoutItem *>> items;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        int row = 0;
        int column = i;
        if (grid) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        }
        items.append({{row, column}, layout->itemAt(i)});
    }
    if (grid)
        std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[at, item] : std::as_const(items)) {
        if (QWidget *w = item->widget())
            out.append(w);
        else if (QLayout *inner = item->layout())
            layoutWidgets(inner, out);
    }
}

// `w`'s children in the order Tab visits them: those its layout holds, in order, then the ones
// placed by hand in the order they were made; windows of their own left out.
QList<QWidget *> orderedChildren(QWidget *w)
{
    QList<QWidget *> children;
    if (QLayout *layout = w->layout())
        layoutWidgets(layout, children);
    QSet<QWidget *> seen(children.cbegin(), children.cend());
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !seen.contains(child))
            children.append(child);
    }
    children.removeIf([w](QWidget *child) { return child->parentWidget() != w || child->isWindow(); });
    return children;
}

// `w` and everything below it, depth first: the children its layout holds in their order, then
// the ones placed by hand in the order they were made. Windows of their own are left out.
void walk(QWidget *w, QList<QWidget *> &out)
{
    out.append(w);
    for (QWidget *child : orderedChildren(w))
        walk(child, out);
}

} // namespace

bool takesTabFocus(const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy(); }

namespace {

// A button of an exclusive group is a stop only while it is the group's stop: Qt moves that
// mark to the button the focus enters. The others still need their place in the order, or the
// next one the arrows reach would sit wherever it was made.
bool groupedButton(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    if (!button || !button->isCheckable() || button->focusProxy() || !(button->focusPolicy() & Qt::ClickFocus))
        return false;
    return button->group() ? button->group()->exclusive() : button->autoExclusive();
}

bool placedInTabOrder(const QWidget *w) { return takesTabFocus(w) || groupedButton(w); }

} // namespace

QList<QWidget *> tabStopsInLayoutOrder(QWidget *root)
{
    QList<QWidget *> all;
    walk(root, all);
    QList<QWidget *> stops;
    for (QWidget *w : std::as_const(all))
        if (takesTabFocus(w))
            stops.append(w);
    return stops;
}

namespace {

// The last control Tab reaches under `w`, `w` itself included.
QWidget *lastStopIn(QWidget *w)
{
    const QList<QWidget *> children = orderedChildren(w);
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        if (QWidget *stop = lastStopIn(children.at(i)))
            return stop;
    return placedInTabOrder(w) ? w : nullptr;
}

// The control Tab reaches just before everything under `root`, in the window's layout order:
// found among what precedes `root` at each level up, without walking the whole window.
QWidget *stopBefore(QWidget *root)
{
    for (QWidget *w = root; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        const QList<QWidget *> siblings = orderedChildren(parent);
        for (qsizetype i = siblings.indexOf(w) - 1; i >= 0; --i)
            if (QWidget *stop = lastStopIn(siblings.at(i)))
                return stop;
        if (placedInTabOrder(parent))
            return parent;
    }
    return nullptr;
}

// A part put in order while its page has no window yet (a page built before it is shown) sits in a
// ring of the page's own, where Qt takes two stops with nothing between them for ordered already,
// whichever comes first: the page's first and last stop keep the order they were made in, and
// take it into the window. The part is put in order again once the page is in its window.
class OrderOnceInWindow final : public QObject {
public:
    static constexpr const char *kName = "orderOnceInWindow";

    static void add(QWidget *page, QWidget *root)
    {
        auto *waiting = page->findChild<OrderOnceInWindow *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
        if (!waiting)
            waiting = new OrderOnceInWindow(page);
        if (!waiting->roots_.contains(root))
            waiting->roots_.append(root);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ParentChange || !static_cast<QWidget *>(watched)->parentWidget())
            return false;
        watched->removeEventFilter(this);
        setObjectName(QString()); // a part ordered from here on waits anew, if it must
        const QList<QPointer<QWidget>> roots = std::exchange(roots_, {});
        deleteLater();
        for (const QPointer<QWidget> &root : roots)
            if (root)
                keepTabOrder(root);
        return false;
    }

private:
    explicit OrderOnceInWindow(QWidget *page)
        : QObject(page)
    {
        setObjectName(QString::fromLatin1(kName));
        page->installEventFilter(this);
    }

    QList<QPointer<QWidget>> roots_;
};

} // namespace

void keepTabOrder(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> all;
    walk(root, all);
    QWidget *previous = stopBefore(root);
    if (!previous && !root->window()->isVisible())
        OrderOnceInWindow::add(root->window(), root);
    for (QWidget *w : std::as_const(all)) {
        if (!placedInTabOrder(w))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void tabReachesCheckedButton(QButtonGroup *group)
{
    const auto mark = [group] {
        const QAbstractButton *checked = group->checkedButton();
        for (QAbstractButton *button : group->buttons()) {
            const Qt::FocusPolicy policy = button->focusPolicy();
            if (!checked || !(policy & Qt::ClickFocus))
                continue;
            button->setFocusPolicy(button == checked ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                     : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    };
    constexpr const char *kFollowed = "tabReachesCheckedButton";
    if (!group->property(kFollowed).toBool()) {
        group->setProperty(kFollowed, true);
        QObject::connect(group, &QButtonGroup::buttonToggled, group, [mark](QAbstractButton *, bool on) {
            if (on)
                mark();
        });
    }
    mark();
}

void actionReachableByTab(QLineEdit *edit, QAction *action)
{
    for (QObject *o : action->associatedObjects()) {
        auto *button = qobject_cast<QToolButton *>(o);
        if (button && button->parentWidget() == edit) {
            button->setFocusPolicy(Qt::StrongFocus);
            QWidget::setTabOrder(edit, button);
        }
    }
}

} // namespace quorvel
