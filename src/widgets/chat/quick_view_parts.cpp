/*
 * Builds the small widgets a quick view is put together from: wrapped text, text limited to a
 * number of lines, an icon on a coloured box and a dividing line. Each function returns a new
 * widget under the given parent and keeps no state. Theme colours are read once, when the widget
 * is made.
 */
#include "widgets/chat/quick_view_parts.h"

#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quorvel {

QLabel *quickViewText(const QString &text, int pixels, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be drawn as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

ElidedLabel *quickViewOutsideText(const QString &text, int pixels, QFont::Weight weight, const QColor &color,
                                  int maxLines, QWidget *parent)
{
    auto *label = new ElidedLabel(text, maxLines, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setColor(color);
    label->setFullTextTip(true);
    return label;
}

QWidget *quickViewIconBox(const QString &iconName, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *box = new QLabel(parent);
    box->setObjectName(QStringLiteral("quickViewIcon"));
    box->setFixedSize(44, 44);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(Icons::pixmap(iconName, 24, scheme.onPrimaryContainer));
    // The selector by object name keeps the background and radius off other widgets, such as a
    // tooltip, that inherit the style sheet.
    box->setStyleSheet(QStringLiteral("#quickViewIcon { background: %1; border-radius: 10px; }")
                           .arg(scheme.primaryContainer.name()));
    return box;
}

QWidget *quickViewDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette's Window colour unless told to fill its
    // background.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::current().scheme.outlineVariant);
    line->setPalette(palette);
    return line;
}

} // namespace quorvel
