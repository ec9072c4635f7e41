#include "widgets/kit/pop_up_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QChildEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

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
    const auto usable = [](const QAction *a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); };
    for (QAction *action : actions) {
        if (usable(action) && action->isCheckable() && action->isChecked() && action->actionGroup()
            && action->actionGroup()->isExclusive()) {
            menu->setActiveAction(action);
            return;
        }
    }
    for (QAction *action : actions) {
        if (usable(action)) {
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

// Tells a click by the mouse from one by a key: a mouse press on the button comes before the
// first, none before the other.
class ClickSource final : public QObject {
public:
    explicit ClickSource(QAbstractButton *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }
    bool byMouse() const { return byMouse_; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            byMouse_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            // Cleared once the click this release makes has been handled.
            QTimer::singleShot(0, this, [this] { byMouse_ = false; });
        return false;
    }

private:
    bool byMouse_ = false;
};

} // namespace

void menuBelowButton(QAbstractButton *button, QMenu *menu)
{
    auto *source = new ClickSource(button);
    QPointer<QMenu> guard(menu);
    QObject::connect(button, &QAbstractButton::clicked, source, [button, source, guard] {
        if (guard)
            popUpMenu(guard, button->mapToGlobal(QPoint(0, button->height())), !source->byMouse());
    });
}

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
