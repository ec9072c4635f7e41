#include "widgets/kit/chip.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QEvent>
#include <QToolButton>

namespace quorvel {

Chip::Chip(const QString &text, const QString &iconName, QWidget *parent)
    : QPushButton(literalButtonText(text), parent)
    , iconName_(iconName)
{
    setObjectName(QStringLiteral("chip"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QPushButton::toggled, this, [this](bool on) {
        refreshIcon();
        Q_EMIT selectedChanged(on);
    });
    refreshIcon();
}

void Chip::setSelectable(bool selectable)
{
    if (!selectable)
        setChecked(false);
    setCheckable(selectable);
}

void Chip::setShowCheckmark(bool show)
{
    showCheckmark_ = show;
    refreshIcon();
}

void Chip::setIconName(const QString &name)
{
    iconName_ = name;
    refreshIcon();
}

void Chip::setAccent(const QColor &color)
{
    accent_ = color;
    updateOwnStyle();
    refreshIcon();
}

void Chip::setCloseable(bool closeable)
{
    if (closeable == (closeButton_ != nullptr))
        return;
    if (closeable) {
        closeButton_ = new QToolButton(this);
        closeButton_->setObjectName(QStringLiteral("chipClose"));
        closeButton_->setFocusPolicy(Qt::NoFocus);
        closeButton_->setCursor(Qt::PointingHandCursor);
        closeButton_->setIconSize(QSize(14, 14));
        closeButton_->setFixedSize(20, 20);
        closeButton_->setStyleSheet(QStringLiteral("QToolButton { padding: 0; border-radius: 10px; }"));
        connect(closeButton_, &QToolButton::clicked, this, &Chip::closeClicked);
        closeButton_->show();
    } else {
        delete closeButton_;
        closeButton_ = nullptr;
    }
    updateOwnStyle();
    refreshIcon();
    placeCloseButton();
}

void Chip::updateOwnStyle()
{
    QString sheet;
    if (accent_.isValid()) {
        const ColorScheme &s = AppTheme::current().scheme;
        const QColor idle = colormath::blend(s.surface, accent_, 0.12);
        const QColor selected = colormath::blend(s.surface, accent_, 0.28);
        sheet += QStringLiteral("quorvel--Chip { background: %1; border-color: %2; color: %3; } "
                                "quorvel--Chip:checked, quorvel--Chip:hover { background: %4; } ")
                     .arg(cssColor(idle), cssColor(accent_), cssColor(s.onSurface), cssColor(selected));
    }
    // Room for the close mark on the right.
    if (closeButton_)
        sheet += QStringLiteral("quorvel--Chip { padding-right: 30px; }");
    setStyleSheet(sheet);
}

void Chip::placeCloseButton()
{
    if (closeButton_)
        closeButton_->move(width() - closeButton_->width() - 6, (height() - closeButton_->height()) / 2);
}

void Chip::refreshIcon()
{
    const ColorScheme &s = AppTheme::current().scheme;
    const QColor ink = accent_.isValid() ? accent_ : (isChecked() ? s.onPrimaryContainer : s.primary);
    QString name = iconName_;
    if (showCheckmark_ && isChecked())
        name = QStringLiteral("check");
    setIcon(name.isEmpty() ? QIcon() : Icons::icon(name, ink));
    if (closeButton_)
        closeButton_->setIcon(Icons::icon(QStringLiteral("close"), s.onSurfaceVariant));
}

void Chip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
    QPushButton::changeEvent(event);
}

void Chip::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeCloseButton();
}

} // namespace quorvel
