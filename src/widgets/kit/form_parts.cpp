/*
 * Parts for building forms, and the height animation that opens and closes a widget. The button
 * keeps its idle text and icon apart from what it shows, so a change made while it is busy appears
 * once it is idle again. The error box opens through animateReveal() but closes at once, and takes
 * its colours from the theme in restyle().
 */
#include "widgets/kit/form_parts.h"

#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace quorvel {

// ---- BusyButton ----

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(parent)
    , text_(text)
{
    setText(literalButtonText(text));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new ProgressSpinner(18, this);
    spinner_->hide();
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    // Keeps its width, so the row does not jump while the ring turns.
    setMinimumWidth(busy ? width() : 0);
    setText(busy ? QString() : literalButtonText(text_));
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
}

// Returning true tells Qt that the move is dealt with, so the focus stays here. This needs busy_
// to be set already: call setBusy(true) before setEnabled(false), or the focus moves on.
bool BusyButton::focusNextPrevChild(bool next)
{
    // Asked by Qt as the button is disabled with the focus on it; Tab itself goes to the parent.
    if (busy_ && !isEnabled() && window()->focusWidget() == this)
        return true;
    return QPushButton::focusNextPrevChild(next);
}

void BusyButton::setIdleText(const QString &text)
{
    text_ = text;
    if (!busy_)
        setText(literalButtonText(text));
}

void BusyButton::setIdleIcon(const QIcon &icon)
{
    icon_ = icon;
    if (!busy_)
        setIcon(icon);
}

void BusyButton::setSpinnerColor(const QColor &color) { spinner_->setColor(color); }

// ---- ErrorBox ----

ErrorBox::ErrorBox(const QString &labelName, QWidget *parent)
    : QFrame(parent)
{
    // restyle() builds its selector from this name.
    setObjectName(labelName + QStringLiteral("Box"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    label_ = new QLabel(this);
    label_->setObjectName(labelName);
    // Server messages are outside text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label_, 1);
    followTheme(this, [this] { restyle(); });
    // Hidden explicitly, or the parent's show() would show the empty box along with it.
    hide();
}

void ErrorBox::setMessage(const std::optional<QString> &message)
{
    if (!message) {
        label_->clear();
        hide();
        return;
    }
    // Asks for the box's own flag, not whether it is on screen: on a page not shown now, an open
    // box only changes its text.
    const bool opening = isHidden();
    // Set before animateReveal() measures the box, as the wrapped text decides its height.
    label_->setText(*message);
    if (opening)
        animateReveal(this, true, 200);
}

QString ErrorBox::message() const { return isHidden() ? QString() : label_->text(); }

void ErrorBox::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    // The name in the selector keeps the background off the labels, since a QLabel is a QFrame
    // too.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; } QLabel { color: %3; }")
                      .arg(objectName(), cssColor(s.errorContainer), cssColor(s.onErrorContainer)));
    icon_->setPixmap(Icons::pixmap(QStringLiteral("error_outline"), 20, s.error));
}

// ---- LabelledDivider ----

LabelledDivider::LabelledDivider(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    // Both lines stretch equally and the label not at all, which keeps the text in the middle.
    row->addWidget(new Divider(this), 1, Qt::AlignVCenter);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("dividerLabel"));
    label->setEnabled(false); // the muted text colour
    row->addWidget(label);
    row->addWidget(new Divider(this), 1, Qt::AlignVCenter);
}

// ---- animateReveal ----

void animateReveal(QWidget *widget, bool show, int ms)
{
    const QString kAnimation = QStringLiteral("revealAnimation");
    // An animation stopped before its end does not emit finished(), so a close cut short does not
    // hide the widget that is now to open.
    for (auto *running : widget->findChildren<QPropertyAnimation *>(kAnimation, Qt::FindDirectChildrenOnly))
        if (running->state() == QAbstractAnimation::Running)
            running->stop();
    if (show && !widget->isHidden() && widget->maximumHeight() == QWIDGETSIZE_MAX)
        return;
    if (!show && widget->isHidden())
        return;

    auto *animation = new QPropertyAnimation(widget, "maximumHeight", widget);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Wrapped text needs more height in a narrow widget, which sizeHint() does not take into
    // account; it serves only while there is no width to measure by.
    const int natural = widget->layout() && widget->layout()->hasHeightForWidth() && widget->width() > 0
        ? widget->layout()->totalHeightForWidth(widget->width())
        : widget->sizeHint().height();
    if (show) {
        // Limited before show(), so it does not flash at full height. A close cut short at 30 of
        // 80 pixels opens again from 30, not from 0.
        widget->setMaximumHeight(widget->isHidden() ? 0 : std::min(widget->height(), natural));
        widget->show();
        animation->setStartValue(widget->maximumHeight());
        animation->setEndValue(std::max(natural, 1));
    } else {
        animation->setStartValue(widget->height());
        animation->setEndValue(0);
    }
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, show] {
        // Open, the widget follows its content again (a longer message, a wider window).
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
        // The limit is lifted after a close as well, so a later plain show() is not held at height
        // 0.
        if (!show)
            widget->hide();
    });
    animation->setObjectName(kAnimation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvel
