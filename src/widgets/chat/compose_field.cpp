#include "widgets/chat/compose_field.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

namespace quorvel {

namespace {
constexpr int kMaxLines = 5;
constexpr int kPadding = 7; // the style sheet's padding above and below the text, and a pixel
} // namespace

ComposeField::ComposeField(int maxChars, QWidget *parent) : QPlainTextEdit(parent), maxChars_(maxChars)
{
    setObjectName(QStringLiteral("composeField"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(4);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (trimming_)
            return;
        enforceLimit();
        fitHeight();
        if (!quiet_)
            Q_EMIT edited();
    });
    fitHeight();
}

void ComposeField::enforceLimit()
{
    const int excess = length() - maxChars_;
    if (excess <= 0)
        return;
    // What just came in ends at the caret: cut its end, so text already there is never lost.
    QTextCursor c = textCursor();
    const int end = c.position() >= excess ? c.position() : length();
    trimming_ = true;
    c.setPosition(end - excess);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
    trimming_ = false;
}

bool ComposeField::canInsertFromMimeData(const QMimeData *source) const { return source->hasText(); }

void ComposeField::insertFromMimeData(const QMimeData *source)
{
    // Plain text only, whatever the clipboard offers.
    if (source->hasText())
        textCursor().insertText(source->text());
}

void ComposeField::setTextQuietly(const QString &text, int caret)
{
    quiet_ = true;
    setPlainText(text);
    QTextCursor c = textCursor();
    c.setPosition(caret < 0 ? int(toPlainText().size()) : std::min(caret, int(toPlainText().size())));
    setTextCursor(c);
    quiet_ = false;
}

void ComposeField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        Q_EMIT submitRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

int ComposeField::visibleLines() const
{
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && lines < kMaxLines; b = b.next()) {
        const QTextLayout *layout = b.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return std::clamp(lines, 1, kMaxLines);
}

QSize ComposeField::sizeHint() const
{
    // Lines, the document's margins, the style sheet's padding and the frame.
    const int text = visibleLines() * fontMetrics().lineSpacing() + int(2 * document()->documentMargin());
    return QSize(200, text + 2 * kPadding + 2 * frameWidth());
}

void ComposeField::fitHeight()
{
    // Past five lines the text scrolls.
    setVerticalScrollBarPolicy(visibleLines() >= kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int h = sizeHint().height();
    if (height() != h)
        setFixedHeight(h);
}

} // namespace quorvel
