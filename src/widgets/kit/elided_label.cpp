/*
 * Fits text into a given width, both for a label that paints itself and for the rows of item
 * views. In the label, linesFor() does the breaking and cutting, and painting, height and the test
 * for cut text all build on it, so they agree for the same width. Changes of text, font or width
 * lead to updateTip(), which sets or clears the full-text tooltip. For views, a delegate gives up
 * the rows' width and works out at hover time whether a row was cut.
 */
#include "widgets/kit/elided_label.h"

#include "widgets/kit/text_style.h"
#include "widgets/kit/tooltip_placement.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quorvel {

namespace {

// Replaces one character by one, so the length stays the same.
QString flattened(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    return text;
}

// Rows that ask for no width of their own: the view gives each the whole of its width, and the
// style cuts what does not fit.
class CutRowsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height is the real one; a width of 1 keeps long rows from widening the view's
        // contents.
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Rows that bring their own tooltip, and help events of other kinds, keep the standard
        // handling.
        if (event->type() != QEvent::ToolTip || !index.data(Qt::ToolTipRole).isNull())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        // The option passed in lacks the row's data; this fills in the text and font that the
        // measuring below reads.
        initStyleOption(&item, index);
        const QWidget *widget = view;
        const QRect room = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        int widest = 0;
        for (const QString &line : item.text.split(QLatin1Char('\n')))
            widest = std::max(widest, item.fontMetrics.horizontalAdvance(line));
        // The style keeps a margin inside the text's room.
        const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The margin counts on both sides: with a room of 200 and a margin of 3, lines up to 194
        // pixels count as fitting. The tip is then hidden, so one left from another row does not
        // linger.
        if (widest <= room.width() - 2 * margin) {
            QToolTip::hideText();
            return true;
        }
        showTooltipInside(event->globalPos(), plainToolTip(item.text), view->viewport(), option.rect);
        return true;
    }
};

} // namespace

void cutRowsToWidth(QAbstractItemView *view)
{
    // The view does not take ownership of a delegate set on it, so making the view its parent is
    // what deletes it.
    view->setItemDelegate(new CutRowsDelegate(view));
    view->setTextElideMode(Qt::ElideRight);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// At least one line is enforced here, because linesFor() compares against maxLines_ - 1 and would
// never reach its cutting branch with a limit of 0.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , text_(text)
    , maxLines_(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
    updateTip();
}

void ElidedLabel::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void ElidedLabel::setFullTextTip(bool on)
{
    fullTextTip_ = on;
    updateTip();
}

// Compares what linesFor() yields with the text, leaving out spaces and line breaks. For "ab cd
// ef" shown as "ab" and "cd…", "abcd…" differs from "abcdef", so it is cut. No lines, from empty
// text or no width, counts as not cut.
bool ElidedLabel::isElided() const
{
    const QStringList lines = linesFor(contentsRect().width());
    if (lines.isEmpty())
        return false;
    // Wrapping only drops the spaces where it breaks: the lines cut nothing when they hold every
    // other character of the text.
    QString shown = lines.join(QString());
    shown.remove(QLatin1Char(' '));
    QString whole = flattened(text_);
    whole.remove(QLatin1Char(' '));
    return shown != whole;
}

// Does nothing while the option is off, so a tooltip set by the owner is left alone.
void ElidedLabel::updateTip()
{
    if (fullTextTip_)
        setToolTip(isElided() ? plainToolTip(text_) : QString());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTip();
}

QStringList ElidedLabel::linesFor(int width) const
{
    if (width <= 0 || text_.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    if (maxLines_ == 1)
        return {metrics.elidedText(flattened(text_), Qt::ElideRight, width)};

    // QTextLayout breaks lines only at its own separator.
    QString text = text_;
    // A swap of one character for one, so the positions the layout reports can index this string
    // directly.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textLength() is read, since it decides where the line
        // ends.
        line.setLineWidth(width);
        // With a limit of 3, two lines are broken normally and the third starts at its own
        // textStart() and takes everything after it. With kAllLines the limit is out of practical
        // reach, so every line is kept whole.
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest, cut to fit.
            lines.append(metrics.elidedText(flattened(text.mid(line.textStart())).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(flattened(text.mid(line.textStart(), line.textLength())).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return textHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

int ElidedLabel::textHeight(int width) const
{
    // One line is one line at any width: no need to lay the text out (layouts ask often, for
    // every label of a long list).
    if (maxLines_ == 1)
        return QFontMetrics(font()).lineSpacing();
    // An empty text still takes the height of one line, so the label does not collapse.
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(flattened(text_)) + 1;
    // Text that may wrap asks for a readable line, not for the whole text on one (a dialog sizes
    // itself by this): its widest paragraph, at most about eighty characters.
    if (maxLines_ > 1) {
        int widest = 0;
        for (const QString &paragraph : text_.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(paragraph) + 1);
        // With an average character of 7 pixels the limit is 560: a widest paragraph of 300 asks
        // for 301, one of 900 asks for 560 and wraps. The height below is then worked out for that
        // same width.
        width = std::min(widest, 80 * metrics.averageCharWidth());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), textHeight(width) + margins.top() + margins.bottom()};
}

// Room for three ellipses on one line, however long the text, so a layout may squeeze the label
// far below its size hint.
QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3 + margins.left() + margins.right(),
            metrics.lineSpacing() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor());
    const QFontMetrics metrics(font());
    const QRect box = contentsRect();
    const QStringList lines = linesFor(box.width());
    // drawText() takes the baseline, not the top of the line, hence the ascent.
    int y = box.top() + metrics.ascent();
    if (alignment_ & (Qt::AlignVCenter | Qt::AlignBottom)) {
        // Two lines of 16 pixels in a box of 60 leave 28: centred text moves down 14, bottom text
        // 28. Text taller than the box leaves 0 and starts at the top.
        const int free = std::max(0, box.height() - int(lines.size()) * metrics.lineSpacing());
        y += (alignment_ & Qt::AlignBottom) ? free : free / 2;
    }
    for (const QString &line : lines) {
        int x = box.left();
        if (alignment_ & (Qt::AlignRight | Qt::AlignHCenter)) {
            const int free = std::max(0, box.width() - metrics.horizontalAdvance(line));
            x += (alignment_ & Qt::AlignRight) ? free : free / 2;
        }
        painter.drawText(x, y, line);
        y += metrics.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateTip();
    } else if (event->type() == QEvent::ContentsRectChange) {
        // The contents margins take part of the width, so the text may now be cut, or fit again,
        // without a resize.
        updateTip();
    }
    QWidget::changeEvent(event);
}

ElidedLabel *cutLabel(const QString &text, TextStyle style, QFont::Weight weight, const QColor &color, QWidget *parent,
                      int maxLines)
{
    auto *label = new ElidedLabel(text, maxLines, parent);
    label->setFont(textFont(style, weight, label->font()));
    label->setColor(color);
    // Switched on last, so the test for cut text runs with the final font.
    label->setFullTextTip(true);
    return label;
}

} // namespace quorvel
