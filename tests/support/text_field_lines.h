#pragma once

#include <QPlainTextEdit>
#include <QScrollBar>

namespace quorvel::test {

// Whether `field` has room for `lines` whole lines of its text (its document margins included)
// and shows no scroll bar: nothing of its text or placeholder is clipped.
inline bool showsLinesWhole(const QPlainTextEdit *field, int lines)
{
    const int text = lines * field->fontMetrics().lineSpacing() + int(2 * field->document()->documentMargin());
    return field->viewport()->height() >= text && !field->verticalScrollBar()->isVisible();
}

} // namespace quorvel::test
