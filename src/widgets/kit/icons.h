#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorvel {

// Material icons drawn from the Material Design icon font. Names are Material's own
// ("sync", "menu", "chat_bubble" ...). When the font is missing or a name is unknown, the icon
// shows the name's first letter instead, so a screen never loses its controls.
class Icons {
public:
    // Loads the font once; true when its glyphs are available.
    static bool ensureLoaded();
    static QString fontFamily();

    // The font's code point for a name, or 0 when the table does not know it.
    static char32_t codepoint(QStringView name);
    static bool has(QStringView name) { return codepoint(name) != 0; }
    // Whether a name draws an icon: a name of the table, or one of them followed by "_outlined".
    static bool resolves(QStringView name);
    // Every name asked for so far that does not resolve (each is also logged once).
    static QStringList unresolvedNamesAsked();
    // Every name the table knows.
    static QStringList names();

    // A scalable icon in one colour; `checkedColor` (when valid) is used for the checked state,
    // and `checkedName` (when not empty) draws a different glyph there, e.g. a filled variant.
    static QIcon icon(const QString &name, const QColor &color, const QColor &checkedColor = QColor(),
                      const QString &checkedName = QString());
    // The same, in the current theme's on-surface colour.
    static QIcon icon(const QString &name);

    // A pixmap of size x size device-independent pixels at the screen's pixel ratio.
    static QPixmap pixmap(const QString &name, int size, const QColor &color);
};

} // namespace quorvel
