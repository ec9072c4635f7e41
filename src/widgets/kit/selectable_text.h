#pragma once

#include <QTextEdit>

namespace quorvel {

// Plain text the member can select with the mouse and copy, as tall as its lines at the width it
// gets: it wraps between words and inside a word longer than a line (a request body, a token, a
// URL), so it never makes anything around it wider. No frame, no scroll bars, no Tab stop.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    explicit SelectableText(const QString &text, QWidget *parent = nullptr);

    // An invalid colour keeps the palette's text colour.
    void setTextColor(const QColor &color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
};

} // namespace quorvel
