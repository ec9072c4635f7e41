#include "widgets/kit/pop_up_menu.h"

#include <QAction>
#include <QChildEvent>
#include <QGuiApplication>
#include <QMenu>

namespace quorvel {

namespace {

// Watchers are found again by name: once per menu or owner.
constexpr const char *kFirstItemWatcher = "firstItemOnKey";
constexpr const char *kChildMenusWatcher = "childMenusFirstItemOnKey";

bool watchedBy(const QObject *o, const char *name)
{
    return o->findChild<QObject *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) != nullptr;
}

void highlightFirstItem(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            return;
        }
    }
}

// Set as the menu shows: Qt keeps the active action it finds then.
class FirstItemOnKey final : public QObject {
public:
    explicit FirstItemOnKey(QMenu *menu)
        : QObject(menu)
    {
        setObjectName(QString::fromLatin1(kFirstItemWatcher));
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && QGuiApplication::mouseButtons() == Qt::NoButton)
            highlightFirstItem(static_cast<QMenu *>(watched));
        return false;
    }
};

// A menu is polished before it shows: the watcher is in place for its first showing.
class ChildMenus final : public QObject {
public:
    explicit ChildMenus(QWidget *owner)
        : QObject(owner)
    {
        setObjectName(QString::fromLatin1(kChildMenusWatcher));
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto *menu = qobject_cast<QMenu *>(static_cast<QChildEvent *>(event)->child()))
                highlightFirstWhenOpenedByKey(menu);
        return false;
    }
};

} // namespace

void highlightFirstWhenOpenedByKey(QMenu *menu)
{
    if (!watchedBy(menu, kFirstItemWatcher))
        new FirstItemOnKey(menu);
}

void popUpMenu(QMenu *menu, const QPoint &globalPos, bool byKey)
{
    menu->popup(globalPos);
    if (byKey)
        highlightFirstItem(menu);
}

void childMenusHighlightFirstOnKey(QWidget *owner)
{
    if (!watchedBy(owner, kChildMenusWatcher))
        new ChildMenus(owner);
}

} // namespace quorvel
