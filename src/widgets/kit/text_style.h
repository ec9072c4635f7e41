#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace quorvel {

// Text looks shared by the pages: a size relative to the application font and a weight.
enum class TextStyle {
    titleLarge,  // sheet titles
    titleMedium, // card titles
    body,
    bodySmall,  // subtitles, secondary lines
    labelSmall, // badges, chips, row labels
};

QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal, const QFont &base = QFont());

// A plain-text label (outside text never turns into markup) in the given look. An invalid colour
// keeps the palette's text colour.
QLabel *styledLabel(const QString &text, TextStyle style, QFont::Weight weight = QFont::Normal,
                    const QColor &color = QColor(), QWidget *parent = nullptr);

// An invalid colour gives the label back the palette's text colour.
void setTextColor(QLabel *label, const QColor &color);

// A tooltip that shows `text` as written. Tooltips turn text that looks like markup into rich
// text, so a name such as "<b>Arm</b>" from a report would show in bold: such text is escaped.
QString plainToolTip(const QString &text);
void setPlainToolTip(QWidget *widget, const QString &text);

} // namespace quorvel
