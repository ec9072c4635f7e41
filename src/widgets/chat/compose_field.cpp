#include "widgets/chat/compose_field.h"

#include "widgets/kit/pop_up_menu.h"

#include <QKeyEvent>
#include <QMimeData>

namespace quorvel {

ComposeField::ComposeField(int maxChars, QWidget *parent)
    : FittedTextEdit(1, 5, parent)
    , maxChars_(maxChars)
{
    setObjectName(QStringLiteral("composeField"));
    childMenusHighlightFirstOnKey(this);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    // A pill without a border: its focus shows by the ring, not by a heavier border.
    setProperty("focusRing", true);
    document()->setDocumentMargin(4);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (trimming_)
            return;
        enforceLimit();
        if (!quiet_)
            Q_EMIT edited();
    });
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

} // namespace quorvel
