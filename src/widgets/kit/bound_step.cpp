#include "widgets/kit/bound_step.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QStyle>

namespace quorvel {

namespace {

// Style sheets give a held step the look of a disabled one through this property.
constexpr const char *kStepHeldProperty = "heldAtBound";
constexpr const char *kStepHoldName = "boundStepHold";

// The disabled look of an icon, in every mode a button shows while enabled.
QIcon dimmedStepIcon(const QIcon &icon, const QAbstractButton *button)
{
    const QPixmap faded = icon.pixmap(button->iconSize(), button->devicePixelRatioF(), QIcon::Disabled);
    QIcon out;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
        out.addPixmap(faded, mode);
    return out;
}

void repolishStep(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Keeps a focused step at its bound enabled, looking disabled, until the focus moves on.
class StepHold final : public QObject {
public:
    explicit StepHold(QAbstractButton *button)
        : QObject(button)
        , button_(button)
        , own_(button->icon())
    {
        setObjectName(QString::fromLatin1(kStepHoldName));
        if (!own_.isNull()) {
            shown_ = dimmedStepIcon(own_, button);
            button->setIcon(shown_);
        }
        button->setProperty(kStepHeldProperty, true);
        repolishStep(button);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // Another window taking the focus (a dialog, another program) leaves this window's
            // focus where it is, to come back to.
            if (now && now != button_ && now->window() == button_->window())
                end(false);
        });
    }

    static StepHold *of(const QAbstractButton *button)
    {
        return static_cast<StepHold *>(
            button->findChild<QObject *>(QString::fromLatin1(kStepHoldName), Qt::FindDirectChildrenOnly));
    }

    // The step's own look back, enabled or not; the hold is gone after.
    void end(bool enabled)
    {
        QPointer<QAbstractButton> button = button_;
        disconnect(qApp, nullptr, this, nullptr);
        setParent(nullptr);
        deleteLater();
        if (!button)
            return;
        // An icon its owner set meanwhile stays.
        if (!own_.isNull() && button->icon().cacheKey() == shown_.cacheKey())
            button->setIcon(own_);
        button->setProperty(kStepHeldProperty, false);
        repolishStep(button);
        button->setEnabled(enabled);
    }

private:
    QPointer<QAbstractButton> button_;
    QIcon own_;
    QIcon shown_;
};

} // namespace

void setStepEnabled(QAbstractButton *button, bool enabled)
{
    StepHold *hold = StepHold::of(button);
    if (enabled) {
        if (hold)
            hold->end(true);
        else
            button->setEnabled(true);
        return;
    }
    if (hold || !button->isEnabled())
        return;
    if (button->window()->focusWidget() == button)
        new StepHold(button);
    else
        button->setEnabled(false);
}

bool isStepHeldAtBound(const QAbstractButton *button) { return StepHold::of(button) != nullptr; }

} // namespace quorvel
