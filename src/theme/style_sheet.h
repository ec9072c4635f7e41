#pragma once

#include <QColor>
#include <QString>

namespace quorvel {

struct ColorScheme;
struct ThemeLines;

// The application-wide Qt style sheet for a scheme: dividers, app bar, cards, buttons, text
// fields, chips, segmented buttons, drawer, list tiles, snack bars and sheets.
QString buildStyleSheet(const ColorScheme &scheme, const ThemeLines &lines, bool compact);

// "#rrggbb", or "rgba(r, g, b, a)" when the colour is not opaque.
QString cssColor(const QColor &color);

} // namespace quorvel
