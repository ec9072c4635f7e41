/*
 * Draws a message through one QTextLayout, with the mention runs styled as character ranges.
 * layoutFor breaks the lines for a width and remembers the result, which size hints and painting
 * share. A size hint can leave the layout at another width, so painting asks for the real width
 * first.
 */
#include "widgets/chat/mention_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace quorvel {

MentionText::MentionText(const QString &text, const QColor &textColor, const QColor &mentionColor, QWidget *parent)
    : QWidget(parent)
    , text_(text)
    , spans_(buildMentionSpans(text))
    , textColor_(textColor)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Plain runs move the position on too: "Hi " followed by "@Ann" gives a range at 3 with length
    // 4. The runs together must therefore make up the whole text.
    int at = 0;
    for (const MentionSpan &span : spans_) {
        if (span.mention) {
            QTextCharFormat format;
            format.setFontWeight(QFont::DemiBold);
            format.setForeground(mentionColor);
            formats_.append({at, int(span.text.size()), format});
        }
        at += int(span.text.size());
    }
    // Line breaks of the message stay line breaks.
    QString shown = text_;
    // One character replaces one, so the ranges computed above still fit.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_.setText(shown);
    layout_.setFormats(formats_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);
}

int MentionText::layoutFor(int width) const
{
    // Widths below 1 count as 1, so the -1 that marks an unset width never matches and forces a
    // layout.
    width = std::max(width, 1);
    if (width == laidOutWidth_)
        return laidOutHeight_;
    layout_.setFont(font());
    layout_.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout_.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_.endLayout();
    laidOutWidth_ = width;
    laidOutHeight_ = int(std::ceil(y));
    return laidOutHeight_;
}

int MentionText::heightForWidth(int width) const { return layoutFor(width); }

QSize MentionText::sizeHint() const
{
    if (naturalWidth_ < 0) {
        // The widest line when nothing wraps.
        layoutFor(1 << 20);
        qreal widest = 0;
        for (int i = 0; i < layout_.lineCount(); ++i)
            widest = std::max(widest, layout_.lineAt(i).naturalTextWidth());
        // Rounding up plus one spare pixel keeps the widest line from wrapping at its own natural
        // width: 81.3 becomes 83.
        naturalWidth_ = int(std::ceil(widest)) + 1;
    }
    return QSize(naturalWidth_, layoutFor(naturalWidth_));
}

QSize MentionText::minimumSizeHint() const { return QSize(40, fontMetrics().height()); }

void MentionText::paintEvent(QPaintEvent *)
{
    layoutFor(width());
    QPainter painter(this);
    painter.setPen(textColor_);
    layout_.draw(&painter, QPointF(0, 0));
}

void MentionText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        laidOutWidth_ = -1;
        naturalWidth_ = -1;
        updateGeometry();
    }
}

} // namespace quorvel
