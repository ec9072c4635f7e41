/*
 * Paints the theme colours as round swatches on a single widget and reports a choice through a
 * callback. Places are not stored: swatchRect() works them out from the current width, and
 * painting, clicks and tooltips all rely on it. The selected swatch and the one the keyboard is on
 * are separate indexes. Choosing only calls the callback, so the mark moves when
 * setSelectedIndex() is called.
 */
#include "screens/options/swatch_grid.h"

#include "logic/colour_contrast.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/icons.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace quorvel {

namespace {

constexpr int kSwatch = 34;
constexpr int kGap = 10;
// The focus ring is drawn 5 pixels outside a swatch and the glow 4, so a smaller pad would clip
// them at the top and bottom rows.
constexpr int kPad = 6; // room for the ring and glow

} // namespace

QColor swatchMarkColor(const QColor &swatch)
{
    // Adding 0.5 makes the cast round to nearest: 0.87 * 255 is 221.85, which gives an alpha of
    // 222 and not 221.
    if (wantsDarkMark(swatch.red(), swatch.green(), swatch.blue()))
        return QColor(0, 0, 0, int(0.87 * 255 + 0.5));
    return QColor(Qt::white);
}

ColorSwatchGrid::ColorSwatchGrid(std::function<void(int)> onSelected, QWidget *parent)
    : QWidget(parent)
    , onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("colorSwatchGrid"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when this flag is set. Without it a narrow page would
    // wrap the swatches into more rows than it leaves room for.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // One stop; it draws the ring on the swatch the keyboard is on itself.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", false);
}

void ColorSwatchGrid::setSelectedIndex(int index)
{
    if (selected_ == index)
        return;
    selected_ = index;
    // The keyboard's place follows the selection unless the arrow keys are in use. An index
    // outside the list means no mark and leaves cursor_ alone, so that stays a valid swatch.
    if (!keyboard_ && index >= 0 && index < kThemeSeedCount)
        cursor_ = index;
    update();
}

// n swatches take n * 44 - 10 pixels, hence the added gap before dividing. At width 400 that is
// (400 - 12 + 10) / 44 = 9. The minimum of 1 also keeps callers from dividing by zero on a very
// narrow widget.
int ColorSwatchGrid::perRow(int width) const { return std::max(1, (width - 2 * kPad + kGap) / (kSwatch + kGap)); }

int ColorSwatchGrid::heightForWidth(int width) const
{
    // Division rounded up, so a partly filled row counts: 12 colours at 9 to a row would give (12
    // + 8) / 9 = 2.
    const int rows = (kThemeSeedCount + perRow(width) - 1) / perRow(width);
    return rows * kSwatch + (rows - 1) * kGap + 2 * kPad;
}

QSize ColorSwatchGrid::sizeHint() const { return QSize(400, heightForWidth(400)); }

QRect ColorSwatchGrid::swatchRect(int index) const
{
    if (index < 0 || index >= kThemeSeedCount)
        return {};
    const int n = perRow(width());
    const int row = index / n;
    // Each row is centred by its own count. At width 400 a full row of 9 is 386 wide and starts at
    // 7, while a last row of 3 is 122 wide and starts at 139.
    const int inRow = std::min(n, kThemeSeedCount - row * n);
    const int rowWidth = inRow * kSwatch + (inRow - 1) * kGap;
    const int left = (width() - rowWidth) / 2;
    return QRect(left + (index % n) * (kSwatch + kGap), kPad + row * (kSwatch + kGap), kSwatch, kSwatch);
}

int ColorSwatchGrid::indexAt(const QPoint &point) const
{
    for (int i = 0; i < kThemeSeedCount; ++i) {
        const QRect r = swatchRect(i);
        const QPoint d = point - r.center();
        // Compares squared distances, so only the disc of radius 17 counts. The gaps and the
        // corners of the square belong to no swatch and lead to -1.
        if (d.x() * d.x() + d.y() * d.y() <= (kSwatch / 2) * (kSwatch / 2))
            return i;
    }
    return -1;
}

int ColorSwatchGrid::markedCount() const { return selected_ >= 0 && selected_ < kThemeSeedCount ? 1 : 0; }

void ColorSwatchGrid::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kThemeSeedCount; ++i) {
        const QRectF r = swatchRect(i);
        const QColor color = QColor::fromRgb(themeSeeds[size_t(i)].color);
        // The glow goes down before the disc, which covers its middle; the ring and the check mark
        // come after the disc so that they stay on top.
        if (i == selected_) {
            QColor glow = color;
            glow.setAlphaF(0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(r.adjusted(-4, -4, 4, 4));
        }
        // The painter still has the pen of the previous swatch's ring, which would otherwise
        // outline this one.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(r);
        if (i == selected_) {
            p.setPen(QPen(s.onSurface, 2.5));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width of 2.5, so the ring's outer edge meets the edge of the
            // disc.
            p.drawEllipse(r.adjusted(1.25, 1.25, -1.25, -1.25));
            const QPixmap check = Icons::pixmap(QStringLiteral("check"), 18, swatchMarkColor(color));
            p.drawPixmap(QPointF(r.center().x() - 9, r.center().y() - 9), check);
        }
        if (keyboard_ && hasFocus() && i == cursor_) {
            p.setPen(AppTheme::current().lines.focusPen());
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(-5, -5, 5, 5));
        }
    }
}

void ColorSwatchGrid::keyPressEvent(QKeyEvent *event)
{
    const int n = perRow(width());
    int next = cursor_;
    switch (event->key()) {
    case Qt::Key_Left: next = cursor_ - 1; break;
    case Qt::Key_Right: next = cursor_ + 1; break;
    case Qt::Key_Up: next = cursor_ - n; break;
    case Qt::Key_Down: next = cursor_ + n; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = kThemeSeedCount - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down chooses once. The return leaves the event accepted, so Enter does
        // not travel on to a parent.
        if (!event->isAutoRepeat() && onSelected_)
            onSelected_(cursor_);
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    keyboard_ = true;
    // Moves past either end stop there: Up from index 3 with 9 to a row gives -6 and lands on 0.
    cursor_ = std::clamp(next, 0, kThemeSeedCount - 1);
    update();
}

void ColorSwatchGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus ring appears when Tab brings the focus, not when a click does. Tabbing in starts
    // from the selected swatch if there is one.
    keyboard_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (keyboard_ && selected_ >= 0 && selected_ < kThemeSeedCount)
        cursor_ = selected_;
    update();
}

void ColorSwatchGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The ring depends on hasFocus(), so it needs a repaint to disappear.
    update();
}

void ColorSwatchGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    // Cleared before the callback, so that a setSelectedIndex() made from it also moves the
    // keyboard's place to the clicked swatch.
    keyboard_ = false;
    if (event->button() == Qt::LeftButton && index >= 0 && onSelected_)
        onSelected_(index);
}

bool ColorSwatchGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = indexAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), themeSeeds[size_t(index)].name, this);
        else
            QToolTip::hideText();
        // Reported as handled even between swatches, so the base class does not add a tooltip of
        // its own.
        return true;
    }
    return QWidget::event(event);
}

} // namespace quorvel
