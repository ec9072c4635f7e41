#include "widgets/kit/overlay.h"

#include "theme/app_theme.h"
#include "widgets/kit/tab_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quorvel {

namespace {

const char *const kBottomRoom = "overlayBottomRoom";
const char *const kOpeningFocus = "overlayOpeningFocus";
const char *const kSheetOwner = "overlaySheetOwner";

bool focusFree(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property("overlayFocusFree").toBool())
            return true;
    }
    return false;
}

// Widgets that may hold focus while an overlay is up: other overlays (stacked sheets) and
// anything marked so (the snack bar host, whose actions stay usable above a sheet).
bool mayHoldFocus(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<Overlay *>(p))
            return true;
    }
    return focusFree(w);
}

QColor scrimColor(qreal level)
{
    QColor scrim = AppTheme::current().scheme.scrim;
    scrim.setAlphaF(0.32 * level);
    return scrim;
}

// The room the window keeps at its bottom for its messages lies outside the overlay; this band
// dims it with the rest of the window (the messages stay above it) and a press on it is outside.
class ScrimBand final : public QWidget {
public:
    explicit ScrimBand(Overlay *overlay)
        : QWidget(overlay->parentWidget())
        , overlay_(overlay)
    {
        setObjectName(QStringLiteral("overlayScrimBand"));
        setAttribute(Qt::WA_NoMousePropagation);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (overlay_)
            QPainter(this).fillRect(rect(), scrimColor(overlay_->scrimLevel()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (overlay_)
            Q_EMIT overlay_->outsideClicked();
    }

private:
    QPointer<Overlay> overlay_;
};

} // namespace

Overlay::Overlay(QWidget *anyWidget)
    : QWidget(anyWidget ? anyWidget->window() : nullptr)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // It holds the focus while none of its controls does, but is no Tab stop: one that shows nothing.
    setFocusPolicy(Qt::ClickFocus);
    if (parentWidget()) {
        band_ = new ScrimBand(this);
        parentWidget()->installEventFilter(this);
        fitWindow();
    }
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

// A subclass is already gone by the time QObject drops the connection, and destroying children
// that hold the focus moves it: without this the watch would run on a half-destroyed overlay.
Overlay::~Overlay()
{
    disconnect(focusWatch_);
    delete band_.data();
}

void Overlay::setScrimLevel(qreal level)
{
    scrimLevel_ = qBound(0.0, level, 1.0);
    update();
    if (band_)
        band_->update();
}

void Overlay::keepBottomRoom(QWidget *anyWidget, int height)
{
    QWidget *window = anyWidget ? anyWidget->window() : nullptr;
    if (!window || window->property(kBottomRoom).toInt() == height)
        return;
    window->setProperty(kBottomRoom, height);
    const auto overlays = window->findChildren<Overlay *>(QString(), Qt::FindDirectChildrenOnly);
    for (Overlay *overlay : overlays)
        overlay->fitWindow();
}

void Overlay::fitWindow()
{
    if (QWidget *window = parentWidget())
        setGeometry(window->rect().adjusted(0, 0, 0, -window->property(kBottomRoom).toInt()));
    followBand();
}

void Overlay::followBand()
{
    QWidget *window = parentWidget();
    if (!band_ || !window)
        return;
    const int room = window->property(kBottomRoom).toInt();
    band_->setGeometry(0, window->height() - room, window->width(), room);
    const bool shown = isVisible() && room > 0;
    if (shown == band_->isVisible())
        return;
    band_->setVisible(shown);
    if (shown) {
        band_->raise();
        notifyLayersChanged(); // the messages go back above it
    }
}

void Overlay::present()
{
    fitWindow();
    show();
    raise();
    layoutPanel();
    notifyLayersChanged();
    // Focus goes to the marked control, else to the panel's first control that takes keyboard
    // focus, else to the overlay.
    if (panel_) {
        const auto children = panel_->findChildren<QWidget *>();
        const auto takes = [this](const QWidget *w) {
            return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(panel_);
        };
        const auto marked = std::find_if(children.cbegin(), children.cend(), [&takes](const QWidget *w) {
            return w->property(kOpeningFocus).toBool() && takes(w);
        });
        const auto first = marked != children.cend() ? marked : std::find_if(children.cbegin(), children.cend(), takes);
        if (first != children.cend()) {
            (*first)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void markOpeningFocus(QWidget *control)
{
    if (control)
        control->setProperty(kOpeningFocus, true);
}

void markSheetOwner(QWidget *page)
{
    if (page)
        page->setProperty(kSheetOwner, true);
}

QWidget *sheetOwnerOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property(kSheetOwner).toBool())
            return w;
    return nullptr;
}

void Overlay::keepFocusInside(QWidget *now)
{
    if (!now || !isVisible() || !keepsFocus() || now->window() != window() || isAncestorOf(now) || now == this)
        return;
    if (mayHoldFocus(now))
        return;
    setFocus(Qt::OtherFocusReason);
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitWindow();
    return QWidget::eventFilter(watched, event);
}

void Overlay::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), scrimColor(scrimLevel_)); }

void Overlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!panel_ || !panel_->geometry().contains(event->position().toPoint()))
        Q_EMIT outsideClicked();
}

void Overlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Overlay::focusNextPrevChild(bool next)
{
    QWidget *from = QApplication::focusWidget();
    if (!from || !(isAncestorOf(from) || from == this))
        return QWidget::focusNextPrevChild(next);
    const auto takesTab = [this](QWidget *w) {
        return (isAncestorOf(w) || focusFree(w)) && takesTabFocus(w) && w->isVisible() && w->isEnabled();
    };
    QWidget *w = from;
    do
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    while (w != from && !takesTab(w));
    if (w == from)
        return from != this;
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void Overlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followBand();
    notifyLayersChanged();
}

void Overlay::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followBand();
    notifyLayersChanged();
}

void Overlay::notifyLayersChanged()
{
    if (!parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : siblings) {
        if (!w->property("keepAboveOverlays").toBool())
            continue;
        if (isVisible())
            w->raise();
        if (w->metaObject()->indexOfMethod("reposition()") >= 0)
            QMetaObject::invokeMethod(w, "reposition", Qt::QueuedConnection);
    }
}

} // namespace quorvel
