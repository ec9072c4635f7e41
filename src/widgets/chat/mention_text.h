#pragma once

#include "logic/chat_mentions.h"

#include <QColor>
#include <QList>
#include <QTextLayout>
#include <QWidget>

namespace quorvel {

// A message's text drawn as plain text with its mention runs in semibold and their own colour.
// Laid out with QTextLayout from the runs themselves, so no character of the text is ever read
// as markup. Wraps to the width it gets.
class MentionText : public QWidget {
    Q_OBJECT
public:
    MentionText(const QString &text, const QColor &textColor, const QColor &mentionColor, QWidget *parent = nullptr);

    QString text() const { return text_; }
    const QList<MentionSpan> &spans() const { return spans_; }
    // The styled ranges of the text (one per mention run).
    const QList<QTextLayout::FormatRange> &mentionFormats() const { return formats_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays the text out at `width`; returns the height. Remembers the last width.
    int layoutFor(int width) const;

    QString text_;
    QList<MentionSpan> spans_;
    QList<QTextLayout::FormatRange> formats_;
    QColor textColor_;
    mutable QTextLayout layout_;
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
    mutable int naturalWidth_ = -1;
};

} // namespace quorvel
