/*
 * The fixed policy holds the field to a size hint measured from its text, so whatever alters the
 * hint must call updateGeometry for the layout to ask again.
 */
#include "widgets/kit/number_field.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace quorvel {

namespace {

// QLineEdit's own room on each side of its text, inside the frame, and the cursor's after it.
constexpr int kTextMargin = 2;
constexpr int kCursor = 2;

} // namespace

NumberField::NumberField(int minDigits, QWidget *parent)
    : QLineEdit(parent)
    , minDigits_(minDigits)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
}

QSize NumberField::sizeHint() const
{
    // The style sheet may set the font, so it is applied before anything is measured.
    ensurePolished();
    const QFontMetrics metrics(font());
    const int digits = metrics.horizontalAdvance(QString(minDigits_, QLatin1Char('0')));
    const int text = metrics.horizontalAdvance(this->text()) + kCursor;
    const QMargins margins = textMargins() + contentsMargins();
    // With digits 8 px wide and minDigits 3, "1314" needs 32 + 2 = 34 against 24, so the width is
    // 38 before margins.
    const int width = std::max(digits, text) + 2 * kTextMargin + margins.left() + margins.right();
    const int height = QLineEdit::sizeHint().height();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize contents(width, metrics.height() + margins.top() + margins.bottom());
    // Only the width is taken from the style; the height stays QLineEdit's own.
    return QSize(style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this).width(), height);
}

QSize NumberField::minimumSizeHint() const { return sizeHint(); }

void NumberField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // A new font or style alters the hint without any textChanged.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

} // namespace quorvel
