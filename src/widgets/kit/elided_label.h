#pragma once

#include "widgets/kit/text_style.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <limits>

class QAbstractItemView;

namespace quorvel {

// Plain text that wraps onto at most `maxLines` lines of the current width; what does not fit
// ends in an ellipsis on the last line. With one line, line breaks in the text become spaces.
class ElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    // As many lines as the text needs: it wraps, between words or inside a long one, and is
    // never cut.
    static constexpr int kAllLines = std::numeric_limits<int>::max();

    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    // The lines shown at the current width, joined by "\n".
    QString shownText() const { return linesFor(contentsRect().width()).join(QLatin1Char('\n')); }
    // An invalid colour keeps the palette's text colour.
    void setColor(const QColor &color);
    // The colour the text is drawn in.
    QColor textColor() const { return color_.isValid() ? color_ : palette().color(QPalette::WindowText); }
    // While the text is cut, its whole shows as the tooltip.
    void setFullTextTip(bool on);
    // Where the lines sit across the width (left by default) and, in a taller box, down it (at
    // the top by default).
    void setAlignment(Qt::Alignment alignment);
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
    // The lines of the text in `width` pixels (inside the contents margins).
    QStringList linesFor(int width) const;
    int textHeight(int width) const;
    void updateTip();

    QString text_;
    int maxLines_;
    QColor color_;
    bool fullTextTip_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
};

// The rows of a list view are as wide as the list, never wider: a text that does not fit ends in
// "…" (each of its lines) and shows whole as the row's tooltip; the list never scrolls sideways.
void cutRowsToWidth(QAbstractItemView *view);

// Text a member or the server wrote (a name, a title) in one of the shared looks, on at most
// `maxLines` lines, cut with an ellipsis and whole in its tooltip: it never widens its page.
ElidedLabel *cutLabel(const QString &text, TextStyle style, QFont::Weight weight = QFont::Normal,
                      const QColor &color = QColor(), QWidget *parent = nullptr, int maxLines = 1);

} // namespace quorvel
