#include "widgets/kit/fitted_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <algorithm>
#include <cmath>

namespace quorvel {

FittedTextEdit::FittedTextEdit(int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , minLines_(std::max(1, minLines))
    , maxLines_(std::max(minLines_, maxLines))
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A field among others in a form: Tab moves on to the next control instead of typing a tab.
    setTabChangesFocus(true);
    // The plain-text layout measures its document in lines; it tells when their number changes,
    // also when the text is replaced or the width makes it wrap differently.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &FittedTextEdit::refit);
}

int FittedTextEdit::textLines() const
{
    return std::max(1, int(std::ceil(document()->documentLayout()->documentSize().height())));
}

int FittedTextEdit::shownLines() const { return std::clamp(textLines(), minLines_, maxLines_); }

QSize FittedTextEdit::sizeHint() const
{
    // The border and padding of the style sheet reach the margins only once the field is
    // polished.
    ensurePolished();
    const QMargins m = contentsMargins();
    const int text = shownLines() * fontMetrics().lineSpacing() + int(std::ceil(2 * document()->documentMargin()));
    return QSize(QPlainTextEdit::sizeHint().width(), text + m.top() + m.bottom());
}

QSize FittedTextEdit::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), sizeHint().height());
}

bool FittedTextEdit::event(QEvent *event)
{
    const bool done = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Polish)
        refit();
    return done;
}

void FittedTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        refit();
}

void FittedTextEdit::refit()
{
    // Past the last line it can show, the text scrolls.
    const Qt::ScrollBarPolicy bar = textLines() > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != bar)
        setVerticalScrollBarPolicy(bar);
    // Fixed, so that the layouts around give it exactly that, at once.
    setFixedHeight(sizeHint().height());
}

} // namespace quorvel
