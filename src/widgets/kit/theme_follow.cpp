#include "widgets/kit/theme_follow.h"

#include <QEvent>
#include <QMetaObject>
#include <QScopeGuard>
#include <QWidget>

namespace quorvel {

namespace {

class ThemeFollower final : public QObject {
public:
    ThemeFollower(QWidget *widget, std::function<void()> restyle)
        : QObject(widget)
        , restyle_(std::move(restyle))
    {
        widget->installEventFilter(this);
    }

    void run()
    {
        scheduled_ = false;
        // A style sheet set by the restyle sends a style change of its own straight back here.
        if (running_)
            return;
        running_ = true;
        const auto done = qScopeGuard([this] { running_ = false; });
        restyle_();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && !running_
            && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
            schedule();
        return false;
    }

private:
    // Qt delivers a new theme to every widget from a list it is still walking; a restyle that
    // replaced or removed widgets there would leave that list pointing at freed ones. So the
    // restyle waits until the change has been delivered, and the style and palette changes of
    // one theme (several per widget) make one restyle.
    void schedule()
    {
        if (scheduled_)
            return;
        scheduled_ = true;
        QMetaObject::invokeMethod(this, &ThemeFollower::run, Qt::QueuedConnection);
    }

    std::function<void()> restyle_;
    bool running_ = false;
    bool scheduled_ = false;
};

} // namespace

void followTheme(QWidget *widget, std::function<void()> restyle)
{
    (new ThemeFollower(widget, std::move(restyle)))->run();
}

} // namespace quorvel
