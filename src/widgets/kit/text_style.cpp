#include "widgets/kit/text_style.h"

#include "theme/style_sheet.h"

#include <QLabel>
#include <QTextDocument>

namespace quorvel {

namespace {

double scaleOf(TextStyle style)
{
    switch (style) {
    case TextStyle::titleLarge: return 1.35;
    case TextStyle::titleMedium: return 1.1;
    case TextStyle::body: return 1.0;
    case TextStyle::bodySmall: return 0.9;
    case TextStyle::labelSmall: return 0.8;
    }
    return 1.0;
}

} // namespace

QFont textFont(TextStyle style, QFont::Weight weight, const QFont &base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scaleOf(style));
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(8, qRound(font.pixelSize() * scaleOf(style))));
    font.setWeight(weight);
    return font;
}

QLabel *styledLabel(const QString &text, TextStyle style, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(textFont(style, weight, label->font()));
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

QString plainToolTip(const QString &text)
{
    // The tooltip decides as a label with automatic format does. Kept on its lines as written:
    // rich text would otherwise wrap at every "/" of the markup.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainToolTip(QWidget *widget, const QString &text) { widget->setToolTip(plainToolTip(text)); }

void setTextColor(QLabel *label, const QColor &color)
{
    // No colour: the label paints with the theme's text colour (an invalid colour would be black).
    if (!color.isValid()) {
        label->setStyleSheet(QString());
        return;
    }
    // A style sheet rule, since the application's style sheet would override a palette colour.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
}

} // namespace quorvel
