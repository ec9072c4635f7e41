#include "widgets/kit/wheel_guard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace quorvel {

namespace {

class WheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        // Ignored, a wheel event travels on to the parents, up to the scroll area around the form.
        event->ignore();
        return true;
    }
};

WheelGuard *sharedGuard()
{
    static QPointer<WheelGuard> guard;
    if (!guard)
        guard = new WheelGuard(qApp);
    return guard;
}

} // namespace

void guardWheel(QWidget *input)
{
    // Combo boxes and spin boxes take the focus from the wheel by default.
    if (input->focusPolicy() == Qt::WheelFocus)
        input->setFocusPolicy(Qt::StrongFocus);
    input->installEventFilter(sharedGuard());
}

} // namespace quorvel
