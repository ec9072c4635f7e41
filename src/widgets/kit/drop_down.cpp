/*
 * A combo box that measures, cuts and paints its own text. sizeHint() keeps the measured size in
 * hint_, and signals from the followed model clear it, so the rows are walked again only after a
 * change. shownText() alone decides how much of an item fits: paintEvent() draws its result and
 * updateTip() compares it with the full text, so the tooltip and the painted ellipsis agree.
 */
#include "widgets/kit/drop_down.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/wheel_guard.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace quorvel {

namespace {
// Side of the arrow's square in pixels. shownText() and paintEvent() each add the same 6 pixel gap
// to it, so the two sums must stay equal or the text runs under the arrow.
constexpr int kArrowSize = 20;
}

DropDown::DropDown(QWidget *parent)
    : QComboBox(parent)
{
    // Its padding and corners come from the application's style sheet: a style sheet of its own
    // would make every drop-down build its popup list at once.
    followModel();
    guardWheel(this);
    connect(this, &QComboBox::currentTextChanged, this, &DropDown::updateTip);
}

// Ties the cached hint to the model now in use. sizeHint() calls this every time, so a replaced
// model is noticed at the next size query; for an unchanged model it returns early and connects
// nothing twice.
void DropDown::followModel() const
{
    QAbstractItemModel *current = model();
    if (followed_ == current)
        return;
    // A QPointer reads as null once its model is destroyed, so only a living model is
    // disconnected.
    if (followed_)
        disconnect(followed_, nullptr, this, nullptr);
    followed_ = current;
    hint_ = QSize();
    if (!current)
        return;
    auto *self = const_cast<DropDown *>(this);
    connect(current, &QAbstractItemModel::rowsInserted, self, [self] { self->forgetHint(); });
    connect(current, &QAbstractItemModel::rowsRemoved, self, [self] { self->forgetHint(); });
    connect(current, &QAbstractItemModel::dataChanged, self, [self] { self->forgetHint(); });
    connect(current, &QAbstractItemModel::modelReset, self, [self] { self->forgetHint(); });
    connect(current, &QAbstractItemModel::layoutChanged, self, [self] { self->forgetHint(); });
}

// updateGeometry() makes the parent layout ask for the size again. minimumHint_ is kept, so new
// rows do not move the minimum.
void DropDown::forgetHint() const
{
    hint_ = QSize();
    const_cast<DropDown *>(this)->updateGeometry();
}

QSize DropDown::sizeHint() const
{
    followModel();
    if (!hint_.isValid())
        hint_ = measure();
    return hint_;
}

QSize DropDown::minimumSizeHint() const
{
    if (!minimumHint_.isValid())
        minimumHint_ = measure(true);
    return minimumHint_;
}

QSize DropDown::measure(bool capped) const
{
    // The longest item (with its icon), or seven x's when empty, and the placeholder.
    const QFontMetrics fm = fontMetrics();
    // The cap limits the text alone; the icon and its 4 pixel gap come on top. With an x of 7
    // pixels the cap is 84, so a 300 pixel item with a 16 pixel icon counts as 84 + 16 + 4 = 104.
    const int cap = capped ? 12 * fm.horizontalAdvance(QLatin1Char('x')) : std::numeric_limits<int>::max();
    const QSize icon = iconSize();
    QSize text;
    bool hasIcon = false;
    for (int i = 0; i < count(); ++i) {
        const bool withIcon = !itemIcon(i).isNull();
        hasIcon = hasIcon || withIcon;
        text.setWidth(std::max(text.width(),
                               std::min(cap, fm.boundingRect(itemText(i)).width()) + (withIcon ? icon.width() + 4 : 0)));
    }
    if (count() == 0)
        text.setWidth(7 * fm.horizontalAdvance(QLatin1Char('x')));
    if (!placeholderText().isEmpty())
        text.setWidth(std::max(text.width(), std::min(cap, fm.boundingRect(placeholderText()).width())));
    text.setHeight(std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2);
    if (hasIcon)
        text.setHeight(std::max(text.height(), icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

// The base class opens the list first; then, with nothing chosen, the highlight moves to the first
// enabled row. Only the view's index is set, so the drop-down's own choice stays empty until the
// user accepts a row.
void DropDown::showPopup()
{
    QComboBox::showPopup();
    if (currentIndex() >= 0 || !view())
        return;
    for (int row = 0; row < count(); ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootModelIndex());
        if (index.flags() & Qt::ItemIsEnabled) {
            view()->setCurrentIndex(index);
            return;
        }
    }
}

void DropDown::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        // Both sizes depend on font and style, so they are dropped before the base class reacts
        // and anything asks for them again.
        hint_ = QSize();
        minimumHint_ = QSize();
    }
    QComboBox::changeEvent(event);
}

QString DropDown::shownText(const QStyleOptionComboBox &option) const
{
    // The text starts where the style puts it and may run up to the arrow this drop-down paints.
    int left = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).left();
    if (!option.currentIcon.isNull())
        left += option.iconSize.width() + 4;
    // At a width of 150 with the text starting at 28, this leaves 150 - 20 - 6 - 28 = 96 pixels. A
    // very narrow field gives a negative number, which is raised to 0 below.
    const int room = width() - kArrowSize - 6 - left;
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
}

void DropDown::updateTip()
{
    // A tooltip the owner gave stays; the drop-down's own follows whether its item is cut.
    if (!toolTip().isEmpty() && toolTip() != tipShown_)
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const bool cut = !option.currentText.isEmpty() && shownText(option) != option.currentText;
    // Remembering the tooltip set here is what lets the next call tell it from one the owner gave.
    tipShown_ = cut ? plainToolTip(option.currentText) : QString();
    setToolTip(tipShown_);
}

void DropDown::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    updateTip();
}

void DropDown::paintEvent(QPaintEvent *)
{
    // As QComboBox draws itself, with the chosen item cut to the field.
    {
        // This painter lives in its own block because it must end before the second one opens on
        // the same widget.
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        // Cut after the placeholder is put in, so a long placeholder gets the ellipsis too.
        option.currentText = shownText(option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    QPainter painter(this);
    const QColor color = isEnabled() ? AppTheme::current().scheme.onSurfaceVariant : AppTheme::current().scheme.outline;
    painter.drawPixmap(width() - kArrowSize - 6, (height() - kArrowSize) / 2,
                       Icons::pixmap(QStringLiteral("arrow_drop_down"), kArrowSize, color));
}

} // namespace quorvel
