#pragma once

#include <QPlainTextEdit>

namespace quorvel {

// A multi-line plain-text field as tall as its text: from `minLines` to `maxLines` lines, past
// which it scrolls. The height counts the border and padding the style sheet gives it, so
// neither the text nor the placeholder is clipped and no scroll bar shows while the text fits;
// it follows the text as it is typed, sent or cleared, and the font or style as they change.
class FittedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    FittedTextEdit(int minLines, int maxLines, QWidget *parent = nullptr);

    // Lines of text at the current width (at least one).
    int textLines() const;
    // Lines the field is tall enough to show.
    int shownLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    int minLines_;
    int maxLines_;
};

} // namespace quorvel
