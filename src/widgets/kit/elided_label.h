#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <limits>

namespace quorvel {

// Plain text that wraps onto at most `maxLines` lines of the current width; what does not fit
// ends in an ellipsis on the last line. With one line, line breaks in the text become spaces.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    // As many lines as the text needs: it wraps, between words or inside a long one, and is
    // never cut.
    static constexpr int kAllLines = std::numeric_limits<int>::max();

    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    // The lines shown at the current width, joined by "\n".
    QString shownText() const { return linesFor(width()).join(QLatin1Char('\n')); }
    // An invalid colour keeps the palette's text colour.
    void setColor(const QColor &color);
    // While the text is cut, its whole shows as the tooltip.
    void setFullTextTip(bool on);
    bool isElided() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList linesFor(int width) const;
    void updateTip();

    QString text_;
    int maxLines_;
    QColor color_;
    bool fullTextTip_ = false;
};

} // namespace quorvel
