#include "widgets/kit/drop_down.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"

#include <QPainter>

namespace quorvel {

namespace {
constexpr int kArrowSize = 20;
}

DropDown::DropDown(QWidget *parent)
    : QComboBox(parent)
{
    setStyleSheet(QStringLiteral("QComboBox { padding: 4px 28px 4px 10px; border-radius: 8px; }"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void DropDown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    const QColor color = isEnabled() ? AppTheme::current().scheme.onSurfaceVariant : AppTheme::current().scheme.outline;
    painter.drawPixmap(width() - kArrowSize - 6, (height() - kArrowSize) / 2,
                       Icons::pixmap(QStringLiteral("arrow_drop_down"), kArrowSize, color));
}

} // namespace quorvel
