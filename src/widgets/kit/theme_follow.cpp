#include "widgets/kit/theme_follow.h"

#include <QEvent>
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
        if (watched == parent() && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
            run();
        return false;
    }

private:
    std::function<void()> restyle_;
    bool running_ = false;
};

} // namespace

void followTheme(QWidget *widget, std::function<void()> restyle)
{
    (new ThemeFollower(widget, std::move(restyle)))->run();
}

} // namespace quorvel
