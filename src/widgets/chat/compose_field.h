#pragma once

#include "widgets/kit/fitted_text_edit.h"

namespace quorvel {

// The compose bar's text field: plain text only, at most `maxChars` characters (whatever is typed
// or pasted past that is cut to fit), growing from 1 to 5 lines; Control+Enter and Meta+Enter ask
// for a send, plain Enter starts a new line.
class ComposeField : public FittedTextEdit {
    Q_OBJECT
public:
    explicit ComposeField(int maxChars, QWidget *parent = nullptr);

    int length() const { return int(toPlainText().size()); }
    // Changes made from code, which do not count as the member's edits.
    void setTextQuietly(const QString &text, int caret = -1);

Q_SIGNALS:
    void submitRequested();
    // A change the member made (not one made by setPlainText from code).
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    void enforceLimit();

    int maxChars_;
    bool trimming_ = false;
    bool quiet_ = false;
};

} // namespace quorvel
