#include "widgets/kit/drawer.h"

#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kPanelWidth = 304;
constexpr int kIconSize = 24;
constexpr int kPadding = 16;
constexpr int kBadgeOverhang = 2; // how far the icon badge reaches past the icon
constexpr int kSlideMs = 200;

} // namespace

DrawerItem::DrawerItem(const QString &iconName, const QString &label, const QString &selectedIconName, QWidget *parent)
    : QPushButton(parent)
    , iconName_(iconName)
    , selectedIconName_(selectedIconName)
    , label_(label)
{
    setObjectName(QStringLiteral("drawerItem"));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DrawerItem::setDanger(bool danger)
{
    danger_ = danger;
    setProperty("danger", danger);
    update();
}

void DrawerItem::setIconBadge(QWidget *badge)
{
    delete badge_;
    badge_ = badge;
    if (badge) {
        badge->setParent(this);
        badge->installEventFilter(this);
        badge->raise();
    }
    placeChildren();
}

void DrawerItem::setTrailing(QWidget *widget)
{
    delete trailing_;
    trailing_ = widget;
    if (widget) {
        widget->setParent(this);
        widget->installEventFilter(this);
        widget->show();
    }
    placeChildren();
}

QSize DrawerItem::sizeHint() const
{
    const int h = AppTheme::current().compact ? 44 : 52;
    const int trailingWidth = trailing_ ? trailing_->sizeHint().width() + 8 : 0;
    return QSize(kPadding * 2 + kIconSize + 12 + fontMetrics().horizontalAdvance(label_) + trailingWidth, h);
}

QRect DrawerItem::iconRect() const { return QRect(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize); }

void DrawerItem::placeChildren()
{
    const QRect icon = iconRect();
    if (badge_) {
        badge_->adjustSize();
        // The badge's top right corner 2 pixels beyond the icon's.
        badge_->move(icon.right() + 1 + kBadgeOverhang - badge_->width(), icon.top() - kBadgeOverhang);
    }
    if (trailing_) {
        trailing_->adjustSize();
        trailing_->move(width() - kPadding - trailing_->width(), (height() - trailing_->height()) / 2);
    }
}

void DrawerItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeChildren();
}

bool DrawerItem::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == badge_ || watched == trailing_)
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        placeChildren();
    }
    return QPushButton::eventFilter(watched, event);
}

void DrawerItem::paintEvent(QPaintEvent *)
{
    // The style sheet draws the row's background and selection; icon and label are ours so that
    // they take the colour of the row's state.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, option);

    const ColorScheme &s = AppTheme::current().scheme;
    QColor ink = danger_ ? s.error : isChecked() ? s.onPrimaryContainer : s.onSurfaceVariant;
    if (!isEnabled())
        ink.setAlphaF(0.38);
    const QString glyph = isChecked() && !selectedIconName_.isEmpty() ? selectedIconName_ : iconName_;
    const QRect icon = iconRect();
    if (!glyph.isEmpty())
        p.drawPixmap(icon, Icons::pixmap(glyph, kIconSize, ink));

    const int textLeft = icon.right() + 1 + 12;
    const int textRight = trailing_ ? trailing_->x() - 8 : width() - kPadding;
    const QRect textRect(textLeft, 0, std::max(0, textRight - textLeft), height());
    p.setPen(ink);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(label_, Qt::ElideRight, textRect.width()));
}

Drawer::Drawer(QWidget *anyWidget)
    : Overlay(anyWidget)
{
    setObjectName(QStringLiteral("drawer"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("drawerPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    headerSlot_ = new QWidget(panel);
    headerSlot_->setObjectName(QStringLiteral("drawerHeader"));
    auto *headerLayout = new QVBoxLayout(headerSlot_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headerSlot_);

    scroll_ = new QScrollArea(panel);
    scroll_->setObjectName(QStringLiteral("drawerScroll"));
    // The rows take the focus themselves; the list around them is no stop of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    items_ = new QVBoxLayout(body);
    items_->setContentsMargins(12, 8, 12, 12);
    items_->setSpacing(2);
    items_->addStretch(1);
    scroll_->setWidget(body);
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    setPanel(panel);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kSlideMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        shown_ = value.toReal();
        setScrimLevel(shown_);
        layoutPanel();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        if (!open_)
            hide();
    });
    connect(this, &Overlay::outsideClicked, this, &Drawer::closeDrawer);
    connect(this, &Overlay::escapePressed, this, &Drawer::closeDrawer);
    hide();
}

void Drawer::setHeader(QWidget *header)
{
    delete header_;
    header_ = header;
    if (header)
        headerSlot_->layout()->addWidget(header);
}

DrawerItem *Drawer::addDestination(const QString &iconName, const QString &label, const QString &selectedIconName)
{
    // Checkable for its highlighted look only: not in an exclusive group, whose buttons Tab would
    // pass over but the checked one and whose arrow keys would open the next destination.
    auto *item = new DrawerItem(iconName, label, selectedIconName);
    item->setCheckable(true);
    destinations_.append(item);
    connect(item, &QPushButton::clicked, this, [this, item] { choose(item); });
    watchKeys(item);
    items_->insertWidget(items_->count() - 1, item);
    return item;
}

DrawerItem *Drawer::addEntry(const QString &iconName, const QString &label, bool danger)
{
    auto *item = new DrawerItem(iconName, label);
    item->setDanger(danger);
    connect(item, &QPushButton::clicked, this, &Drawer::closeDrawer);
    watchKeys(item);
    items_->insertWidget(items_->count() - 1, item);
    return item;
}

void Drawer::choose(DrawerItem *item)
{
    const int index = int(destinations_.indexOf(item));
    if (index < 0)
        return;
    setCurrentIndex(index);
    // Closed first: the page chosen may take the focus, which an open drawer would keep.
    closeDrawer();
    Q_EMIT destinationChosen(index);
}

void Drawer::watchKeys(DrawerItem *item) { item->installEventFilter(this); }

QList<DrawerItem *> Drawer::reachableRows() const
{
    QList<DrawerItem *> rows;
    for (int i = 0; i < items_->count(); ++i) {
        auto *item = qobject_cast<DrawerItem *>(items_->itemAt(i)->widget());
        if (item && item->isVisibleTo(panel()) && item->isEnabled())
            rows.append(item);
    }
    return rows;
}

void Drawer::focusRow(DrawerItem *item)
{
    if (!item)
        return;
    // A keyboard move, so the focus ring marks it.
    item->setFocus(Qt::TabFocusReason);
    scroll_->ensureWidgetVisible(item, 0, 8);
}

bool Drawer::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<DrawerItem *>(watched);
    if (item && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return Overlay::eventFilter(watched, event);
        const QList<DrawerItem *> rows = reachableRows();
        const qsizetype at = rows.indexOf(item);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right: focusRow(rows.value(std::min(at + 1, rows.size() - 1))); return true;
        case Qt::Key_Up:
        case Qt::Key_Left: focusRow(rows.value(std::max<qsizetype>(at - 1, 0))); return true;
        case Qt::Key_Home: focusRow(rows.value(0)); return true;
        case Qt::Key_End: focusRow(rows.value(rows.size() - 1)); return true;
        default: break;
        }
    }
    return Overlay::eventFilter(watched, event);
}

void Drawer::addWidget(QWidget *widget) { items_->insertWidget(items_->count() - 1, widget); }

void Drawer::addDivider()
{
    auto *divider = new Divider;
    auto *wrap = new QWidget;
    auto *l = new QVBoxLayout(wrap);
    l->setContentsMargins(16, 6, 16, 6);
    l->addWidget(divider);
    addWidget(wrap);
}

void Drawer::clearItems()
{
    destinations_.clear();
    while (items_->count() > 1) {
        QLayoutItem *item = items_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

int Drawer::destinationCount() const { return static_cast<int>(destinations_.size()); }

DrawerItem *Drawer::destination(int index) const { return destinations_.value(index); }

int Drawer::currentIndex() const
{
    for (int i = 0; i < destinations_.size(); ++i)
        if (destinations_.at(i) && destinations_.at(i)->isChecked())
            return i;
    return -1;
}

void Drawer::setCurrentIndex(int index)
{
    if (index < 0 || index >= destinations_.size())
        return;
    for (int i = 0; i < destinations_.size(); ++i)
        if (destinations_.at(i))
            destinations_.at(i)->setChecked(i == index);
}

void Drawer::openDrawer()
{
    if (open_)
        return;
    open_ = true;
    previousFocus_ = QApplication::focusWidget();
    // The drawer covers the page: the strip of a message gone has nothing to hold in place, and
    // would cover the drawer's last rows.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->giveBackRoom();
    present();
    // The keyboard starts where the member is.
    if (DrawerItem *current = destination(currentIndex()))
        current->setFocus(Qt::OtherFocusReason);
    animateTo(1.0);
    Q_EMIT openedChanged(true);
}

void Drawer::closeDrawer()
{
    if (!open_)
        return;
    open_ = false;
    // The focus goes back where it was (the menu button), not with the rows out of the window.
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus))) {
        if (previousFocus_ && previousFocus_->isVisible())
            previousFocus_->setFocus(Qt::OtherFocusReason);
        else if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    animateTo(0.0);
    Q_EMIT openedChanged(false);
}

void Drawer::animateTo(qreal shown)
{
    animation_->stop();
    animation_->setStartValue(shown_);
    animation_->setEndValue(shown);
    animation_->start();
}

void Drawer::layoutPanel()
{
    QWidget *p = panel();
    if (!p)
        return;
    const int w = std::min(kPanelWidth, std::max(0, width() - 56));
    p->setGeometry(qRound((shown_ - 1.0) * w), 0, w, height());
}

} // namespace quorvel
