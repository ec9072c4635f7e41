/*
 * Shows read-only text whose height follows from its width. Layouts ask heightForWidth(), which
 * measures the wrapped text and adds the margins; sizeHint() goes the same way with the current
 * width. A font or style change makes the layouts ask again.
 */
#include "widgets/kit/selectable_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace quorvel {

SelectableText::SelectableText(const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setPlainText(text);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTextColor(QColor());
}

void SelectableText::setTextColor(const QColor &color)
{
    // Text on what lies behind it: none of the text field's box the application's style gives.
    QString sheet = QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px;");
    // HexArgb keeps the alpha, so a translucent colour stays so.
    if (color.isValid())
        sheet += QStringLiteral(" color: %1;").arg(color.name(QColor::HexArgb));
    setStyleSheet(sheet + QStringLiteral(" }"));
}

int SelectableText::heightForWidth(int width) const
{
    // Measured on a copy: laying out the shown document at another width would move its text.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    const QMargins m = contentsMargins();
    // At least 1, since QTextDocument takes a width of -1 as no width set and would not wrap.
    copy->setTextWidth(std::max(1, width - m.left() - m.right()));
    // Rounded up: a height of 33.2 gives 34, as 33 would clip the last line with no scroll bar to
    // reach it.
    return int(std::ceil(copy->size().height())) + m.top() + m.bottom();
}

QSize SelectableText::sizeHint() const
{
    // A width below 100 would wrap the text into a tall, narrow column and make the hint far too
    // high.
    const int width = std::max(this->width(), 100);
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const { return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()}; }

void SelectableText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

} // namespace quorvel
