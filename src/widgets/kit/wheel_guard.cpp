#include "widgets/kit/wheel_guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace quorvel {

namespace {

const char *const kGuarded = "wheelGuarded";
const char *const kArmed = "wheelArmed";
const char *const kReason = "wheelFocusReason";

// The guarded input an event of `watched` belongs to: the input itself, or the text field
// inside a spin box or an editable drop-down.
QWidget *guardedInput(QObject *watched)
{
    for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget())
        if (w->property(kGuarded).toBool())
            return w;
    return nullptr;
}

bool isTab(Qt::FocusReason reason) { return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason; }

class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QObject *parent)
        : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &WheelGuard::focusMoved);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *input = guardedInput(watched);
        if (!input)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A popup closing or the window coming back returns the focus it had: the input stays
            // as it was.
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
                break;
            input->setProperty(kReason, int(reason));
            input->setProperty(kArmed, reason == Qt::MouseFocusReason || isTab(reason));
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress: input->setProperty(kArmed, true); break;
        case QEvent::Wheel:
            if (input->hasFocus() && input->property(kArmed).toBool())
                return false;
            // Ignored, a wheel event travels on to the parents, up to the scroll area around the form.
            event->ignore();
            return true;
        default: break;
        }
        return false;
    }

private:
    // A focused widget that is hidden or disabled passes the focus on as if by Tab: that focus is
    // the program's, not the member's.
    static void focusMoved(QWidget *old, QWidget *now)
    {
        if (!old || !now || !now->property(kGuarded).toBool() || !isTab(Qt::FocusReason(now->property(kReason).toInt())))
            return;
        if (!old->isVisible() || !old->isEnabled())
            now->setProperty(kArmed, false);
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
    input->setProperty(kGuarded, true);
    input->installEventFilter(sharedGuard());
    // A click on the text field of a spin box or an editable drop-down aims at the input too.
    for (QLineEdit *field : input->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        field->installEventFilter(sharedGuard());
}

} // namespace quorvel
