#pragma once

#include "theme/color_scheme.h"

#include <QPalette>
#include <QPen>
#include <QRgb>
#include <QString>
#include <QStringView>

#include <algorithm>

class QApplication;

namespace quorvel {

// Lines and borders of the shared theme settings; widths in device-independent pixels.
struct ThemeLines {
    QColor baseLine;
    qreal baseLineWidth = 1.0;
    QColor divider;
    qreal dividerThickness = 0.8;
    QColor filledButtonBorder;
    qreal filledButtonBorderWidth = 1.2;
    QColor outlinedButtonBorder;
    qreal outlinedButtonBorderWidth = 1.2;
    qreal focusedFieldWidth = 1.6;
    qreal errorFieldWidth = 1.4;
    qreal focusedErrorFieldWidth = 1.8;
    bool listTileBorder = false;
    // The keyboard's focus ring. High contrast outlines every field, chip and button in the primary
    // colour: the ring then takes the text colour and a heavier line, to stand apart from them.
    QColor focusRing;
    qreal focusRingWidth = 2.0;
    // The pen of a ring drawn by hand (a painted cell, a bubble), at least `leastWidth` wide.
    QPen focusPen(qreal leastWidth = 0) const { return QPen(focusRing, std::max(focusRingWidth, leastWidth)); }
};

// One complete theme: the colour roles, the lines, and what Qt needs to show them.
struct Theme {
    ColorScheme scheme;
    ThemeLines lines;
    bool compact = false;
    bool highContrast = false;
    QPalette palette;
    QString styleSheet;

    bool isDark() const { return scheme.isDark(); }
};

// Turns the appearance settings into themes and installs one. Holds no state of its own apart
// from the theme last applied, which custom-painted widgets read.
class AppTheme {
public:
    static Theme buildLight(bool compact, bool highContrast, QRgb seed);
    static Theme buildDark(bool compact, bool highContrast, QRgb seed);

    // Fusion (with the check boxes of ControlStyle), the theme's palette and its style sheet, for the whole application.
    static void apply(QApplication &app, const Theme &theme);

    // The theme last applied; before any, the light theme of the first seed.
    static const Theme &current();
    // Counts the themes applied, so a widget can tell whether it was built in the current one.
    static int generation();

    // Brightness the system asks for; on Qt before 6.5 judged from the platform's window colour.
    static Brightness systemBrightness();
    // The stored theme mode name ("system", "light", "dark"); anything else counts as system.
    static Brightness brightnessForMode(QStringView themeModeName, Brightness system);
    static Brightness brightnessOfPalette(const QPalette &palette);

private:
    static void installTheme(QApplication &app, const Theme &theme);
    static Theme build(Brightness brightness, bool compact, bool highContrast, QRgb seed);
};

// The colours of the theme last applied, for widgets that paint or style themselves.
inline const ColorScheme &scheme() { return AppTheme::current().scheme; }

// A fixed hue (an alliance red, a level's green ...) in the shade that reads as text in the
// current theme: on every surface, and on a tint of itself of up to 20 %.
QColor readableHue(const QColor &hue);

} // namespace quorvel
