/*
 * Makes the small building blocks that chat sheets are put together from: label and value rows,
 * star ratings, climb chips, section headings and the drag handle. Both kinds of row start from
 * the same rowLayout, which keeps their label columns equally wide. The rows, chips and headings
 * read the theme's colours once, when they are made, so they must be made again to follow a theme
 * change; the handle reads its colour at each paint.
 */
#include "widgets/chat/chat_sheet_parts.h"

#include "logic/chat_quick_views.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The plain text format matters: left to itself a QLabel guesses the format, and text that looks
// like markup would be rendered as rich text.
QLabel *textLabel(const QString &text, int pixels, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Starts a row with its label and returns the layout for the caller to append the value to; the
// layout belongs to the row widget.
QHBoxLayout *rowLayout(QWidget *row, const QString &label)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(0);
    QLabel *name = textLabel(label, 13, QFont::Normal, AppTheme::current().scheme.onSurfaceVariant, row);
    name->setObjectName(QStringLiteral("rowLabel"));
    // The fixed width makes values line up from row to row. A longer label wraps within it and
    // makes the row taller.
    name->setFixedWidth(110);
    name->setWordWrap(true);
    layout->addWidget(name, 0, Qt::AlignTop);
    return layout;
}

} // namespace

QWidget *infoRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("infoRow"));
    QHBoxLayout *layout = rowLayout(row, label);
    // Values come from reports: a long word wraps inside the row.
    auto *shown = new ElidedLabel(value, ElidedLabel::kAllLines, row);
    QFont font = shown->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    shown->setFont(font);
    shown->setColor(AppTheme::current().scheme.onSurface);
    shown->setObjectName(QStringLiteral("rowValue"));
    // The stretch gives the value all the width beside the label, and top alignment keeps the
    // first lines level when either side wraps.
    layout->addWidget(shown, 1, Qt::AlignTop);
    return row;
}

// Shows a rating as five stars with the formatted number beside them, as whole stars alone cannot
// show a fraction.
QWidget *starRow(const QString &label, double rating, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("starRow"));
    QHBoxLayout *layout = rowLayout(row, label);
    const int filled = filledStarCount(rating);
    for (int i = 0; i < 5; ++i) {
        auto *star = new QLabel(row);
        // With a count of 3, stars 0 to 2 are filled and 3 and 4 outlined. A count of 0 or less
        // fills none and one above 5 fills all, so the row keeps its five stars.
        const bool on = i < filled;
        star->setObjectName(on ? QStringLiteral("starFilled") : QStringLiteral("starOutlined"));
        star->setPixmap(Icons::pixmap(on ? QStringLiteral("star") : QStringLiteral("star_border"), 16,
                                      on ? scheme.primary : scheme.outlineVariant));
        star->setFixedSize(16, 16);
        layout->addWidget(star, 0, Qt::AlignVCenter);
    }
    layout->addSpacing(4);
    QLabel *value = textLabel(formatStarRating(rating), 11, QFont::Normal, scheme.onSurfaceVariant, row);
    value->setObjectName(QStringLiteral("rowValue"));
    layout->addWidget(value, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// One flag picks text colour, object name, background and border together, so the chip's look and
// its name always agree.
QWidget *climbChip(int level, bool able, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QLabel *chip = textLabel(QStringLiteral("L%1").arg(level), 12, QFont::Bold,
                             able ? scheme.onPrimaryContainer : scheme.onSurfaceVariant, parent);
    chip->setObjectName(able ? QStringLiteral("climbAble") : QStringLiteral("climbUnable"));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 0.75px solid %2; border-radius: 8px;"
                                       " padding: 4px 12px; }")
                            .arg((able ? scheme.primaryContainer : scheme.surfaceContainerLow).name(),
                                 (able ? scheme.primary : scheme.outlineVariant).name()));
    // Holds the chip at its natural size so that a layout with room to spare does not stretch it.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Keeps the text as given in text_ and shows it in capitals, so "Auto" appears as "AUTO". The
// larger top margin sets a section apart from the one before it.
SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , text_(text)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 4);
    QLabel *label = textLabel(text.toUpper(), 11, QFont::Bold, AppTheme::current().scheme.onSurfaceVariant, this);
    // Starts from the label's own font so that the size and weight set by textLabel survive the
    // added letter spacing.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    layout->addWidget(label);
}

SheetHandle::SheetHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().scheme.outlineVariant);
    // Centres a bar of 36 by 4: in a width of 400 it starts at x = 182. It covers y 10 to 14 of
    // the fixed height of 18, and a radius of 2, half its height, makes the ends fully round.
    // Dividing by 2.0 keeps the half pixel of an odd width.
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 10, 36, 4), 2, 2);
}

} // namespace quorvel
