#include "theme/app_theme.h"
#include "theme/control_style.h"

#include "theme/style_sheet.h"
#include "theme/tonal_palette.h"
#include "theme/theme_seeds.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>

#include <optional>
#include <utility>

namespace quorvel {

namespace {

ThemeLines linesFor(const ColorScheme &s, bool highContrast)
{
    ThemeLines l;
    if (highContrast) {
        l.baseLine = s.primary;
        l.baseLineWidth = 1.6;
        l.divider = s.primary;
        l.dividerThickness = 1.2;
        l.filledButtonBorder = s.onSurface;
        l.filledButtonBorderWidth = 1.8;
        l.outlinedButtonBorder = s.primary;
        l.outlinedButtonBorderWidth = 1.8;
        l.focusedFieldWidth = 2.2;
        l.errorFieldWidth = 2.0;
        l.focusedErrorFieldWidth = 2.2;
        l.listTileBorder = true;
        l.focusRing = s.onSurface;
        l.focusRingWidth = 3.0;
    } else {
        l.baseLine = s.outlineVariant;
        l.baseLineWidth = 1.0;
        l.divider = s.outlineVariant;
        l.dividerThickness = 0.8;
        l.filledButtonBorder = s.primary;
        l.filledButtonBorderWidth = 1.2;
        l.outlinedButtonBorder = s.outline;
        l.outlinedButtonBorderWidth = 1.2;
        l.focusedFieldWidth = 1.6;
        l.errorFieldWidth = 1.4;
        l.focusedErrorFieldWidth = 1.8;
        l.listTileBorder = false;
        l.focusRing = s.primary;
        l.focusRingWidth = 2.0;
    }
    return l;
}

QPalette paletteFor(const ColorScheme &s)
{
    QPalette p;
    auto both = [&p](QPalette::ColorRole role, const QColor &c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
    };
    both(QPalette::Window, s.surface);
    both(QPalette::WindowText, s.onSurface);
    both(QPalette::Base, s.surfaceContainerLowest);
    both(QPalette::AlternateBase, s.surfaceContainer);
    both(QPalette::Text, s.onSurface);
    both(QPalette::Button, s.surfaceContainerHigh);
    both(QPalette::ButtonText, s.onSurface);
    both(QPalette::BrightText, s.onError);
    both(QPalette::Highlight, s.primary);
    both(QPalette::HighlightedText, s.onPrimary);
    both(QPalette::Link, s.primary);
    both(QPalette::LinkVisited, s.tertiary);
    both(QPalette::ToolTipBase, s.inverseSurface);
    both(QPalette::ToolTipText, s.onInverseSurface);
    both(QPalette::PlaceholderText, s.onSurfaceVariant);
    both(QPalette::Light, s.surfaceContainerLowest);
    both(QPalette::Midlight, s.outlineVariant);
    both(QPalette::Mid, s.outline);
    both(QPalette::Dark, s.onSurfaceVariant);
    both(QPalette::Shadow, s.shadow);

    QColor faded = s.onSurface;
    faded.setAlpha(97);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, faded);
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::Light,
          QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow, QPalette::Link, QPalette::ToolTipBase,
          QPalette::ToolTipText, QPalette::PlaceholderText, QPalette::BrightText, QPalette::LinkVisited})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    p.setColor(QPalette::Disabled, QPalette::Highlight, s.outlineVariant);
    return p;
}

// Item views laid out before the style sheet reached them (built without a parent, then added
// to a shown window) keep rows of the unstyled height, so the padded rows overlap. Every view
// lays its items out again once it has been polished.
class ItemViewRelayout final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *view = qobject_cast<QAbstractItemView *>(watched))
                QTimer::singleShot(0, view, &QAbstractItemView::doItemsLayout);
        }
        return false;
    }
};

int &generationStorage()
{
    static int generation = 0;
    return generation;
}

std::optional<Theme> &currentStorage()
{
    static std::optional<Theme> theme;
    return theme;
}

// The platform's palette as it was before our first apply() replaced the application palette.
std::optional<QPalette> &systemPaletteStorage()
{
    static std::optional<QPalette> palette;
    return palette;
}

} // namespace

Theme AppTheme::build(Brightness brightness, bool compact, bool highContrast, QRgb seed)
{
    Theme t;
    const ColorScheme derived = ColorScheme::fromSeed(seed, brightness);
    // High contrast keeps the derived surfaces: softening would pull them towards mid greys.
    t.scheme = highContrast ? derived : softened(derived);
    t.compact = compact;
    t.highContrast = highContrast;
    t.lines = linesFor(t.scheme, highContrast);
    t.palette = paletteFor(t.scheme);
    t.styleSheet = buildStyleSheet(t.scheme, t.lines, compact);
    return t;
}

Theme AppTheme::buildLight(bool compact, bool highContrast, QRgb seed)
{
    return build(Brightness::light, compact, highContrast, seed);
}

Theme AppTheme::buildDark(bool compact, bool highContrast, QRgb seed)
{
    return build(Brightness::dark, compact, highContrast, seed);
}

void AppTheme::apply(QApplication &app, const Theme &theme)
{
    // Qt walks every widget while it installs a palette or a style sheet; an apply from inside
    // that walk would start a second walk over the same widgets. It waits and runs after it.
    static bool applying = false;
    static std::optional<Theme> waiting;
    if (applying) {
        waiting = theme;
        return;
    }
    applying = true;
    const auto done = qScopeGuard([] { applying = false; });
    installTheme(app, theme);
    while (waiting) {
        const Theme next = *std::exchange(waiting, std::nullopt);
        installTheme(app, next);
    }
}

void AppTheme::installTheme(QApplication &app, const Theme &theme)
{
    if (!systemPaletteStorage())
        systemPaletteStorage() = QApplication::palette();
    currentStorage() = theme;
    ++generationStorage();
    // Once a sheet is set, QApplication::style() is a wrapper around the style, so the style we
    // installed is remembered; replacing it each time would re-polish every widget.
    static QPointer<QStyle> installed;
    if (!installed) {
        installed = new ControlStyle;
        QApplication::setStyle(installed);
    }
    static QPointer<ItemViewRelayout> relayout;
    if (!relayout) {
        relayout = new ItemViewRelayout(&app);
        app.installEventFilter(relayout);
    }
    QApplication::setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
}

const Theme &AppTheme::current()
{
    auto &stored = currentStorage();
    if (!stored)
        stored = buildLight(false, false, themeSeeds[0].color);
    return *stored;
}

QColor readableHue(const QColor &hue)
{
    // The surface furthest from the text's side: the darkest in light themes, the lightest in dark.
    const QColor surface = scheme().surfaceContainerHighest;
    // Charts and cards ask for the same few hues on every paint, and the search below costs
    // tens of microseconds; the answer depends only on the hue and the surface.
    thread_local QHash<quint64, QColor> known;
    thread_local quint64 knownSurface = 0;
    if (const quint64 s = surface.rgba64(); s != knownSurface) {
        known.clear();
        knownSurface = s;
    }
    const quint64 key = hue.rgba64();
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    if (known.size() > 4096)
        known.clear();
    const auto reads = [&](const QColor &c) {
        return colormath::contrastRatio(c, colormath::blend(surface, c, 0.2)) >= 4.5;
    };
    QColor readable = hue;
    readable.setAlpha(255);
    // A new shade tints its background too: aiming a little past it makes the shade read on its
    // own tint, so a hue made readable twice stays the same.
    for (int i = 0; i < 8 && !reads(readable); ++i)
        readable = colormath::readableOn(readable, colormath::blend(surface, readable, 0.25));
    readable.setAlpha(hue.alpha());
    known.insert(key, readable);
    return readable;
}

int AppTheme::generation() { return generationStorage(); }

Brightness AppTheme::brightnessOfPalette(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

Brightness AppTheme::systemBrightness()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark: return Brightness::dark;
    case Qt::ColorScheme::Light: return Brightness::light;
    default: break;
    }
#endif
    const auto &system = systemPaletteStorage();
    return brightnessOfPalette(system ? *system : QGuiApplication::palette());
}

Brightness AppTheme::brightnessForMode(QStringView themeModeName, Brightness system)
{
    if (themeModeName == u"light")
        return Brightness::light;
    if (themeModeName == u"dark")
        return Brightness::dark;
    return system;
}

} // namespace quorvel
