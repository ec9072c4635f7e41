/*
 * Draws named icons from the Material Icons font. A table turns the name into a code point, and
 * drawGlyph() paints it as the font's glyph, as that glyph's contour, or, when neither can be had,
 * as the first letter of the name. Icons::icon() wraps this in an engine that draws anew at the
 * size asked for, while Icons::pixmap() draws once at a fixed size. The font is loaded when first
 * needed; its family and the list of unresolved names live in static variables without a lock, so
 * use them from the GUI thread.
 */
#include "widgets/kit/icons.h"

#include "theme/app_theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <optional>
#include <utility>

namespace quorvel {

namespace {

// Code points from the font's own table (fonts-material-design-icons-iconfont). Kept sorted.
constexpr std::pair<const char *, char32_t> kCodepoints[] = {
    {"access_time", 0xe192},
    {"add", 0xe145},
    {"add_alert", 0xe003},
    {"add_circle", 0xe147},
    {"add_circle_outline", 0xe148},
    {"add_comment", 0xe266},
    {"add_task", 0xf23a},
    {"admin_panel_settings", 0xef3d},
    {"alarm", 0xe855},
    {"alarm_add", 0xe856},
    {"all_inclusive", 0xeb3d},
    {"alternate_email", 0xe0e6},
    {"analytics", 0xef3e},
    {"arrow_back", 0xe5c4},
    {"arrow_drop_down", 0xe5c5},
    {"arrow_forward", 0xe5c8},
    {"article", 0xef42},
    {"assessment", 0xe85c},
    {"assignment", 0xe85d},
    {"assignment_ind", 0xe85e},
    {"assignment_late", 0xe85f},
    {"attach_file", 0xe226},
    {"attachment", 0xe2bc},
    {"auto_awesome", 0xe65f},
    {"auto_fix_high", 0xe663},
    {"badge", 0xea67},
    {"bar_chart", 0xe26b},
    {"bolt", 0xea0b},
    {"brightness_6", 0xe3ab},
    {"brightness_auto", 0xe1ab},
    {"broken_image", 0xe3ad},
    {"bug_report", 0xe868},
    {"build", 0xe869},
    {"calculate", 0xea5f},
    {"calendar_today", 0xe935},
    {"cancel", 0xe5c9},
    {"chat", 0xe0b7},
    {"chat_bubble", 0xe0ca},
    {"chat_bubble_outline", 0xe0cb},
    {"check", 0xe5ca},
    {"check_circle", 0xe86c},
    {"check_circle_outline", 0xe92d},
    {"checklist", 0xe6b1},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"circle", 0xef4a},
    {"cleaning_services", 0xf0ff},
    {"clear", 0xe14c},
    {"close", 0xe5cd},
    {"cloud_done", 0xe2bf},
    {"cloud_off", 0xe2c1},
    {"cloud_queue", 0xe2c2},
    {"cloud_sync", 0xeb5a},
    {"compare_arrows", 0xe915},
    {"construction", 0xea3c},
    {"content_copy", 0xe14d},
    {"content_paste", 0xe14f},
    {"dangerous", 0xe99a},
    {"dark_mode", 0xe51c},
    {"dashboard", 0xe871},
    {"delete", 0xe872},
    {"delete_forever", 0xe92b},
    {"delete_outline", 0xe92e},
    {"description", 0xe873},
    {"developer_mode", 0xe1b0},
    {"directions_car", 0xe531},
    {"done_all", 0xe877},
    {"edit", 0xe3c9},
    {"edit_note", 0xe745},
    {"emoji_events", 0xea23},
    {"error", 0xe000},
    {"error_outline", 0xe001},
    {"event", 0xe878},
    {"event_available", 0xe614},
    {"event_busy", 0xe615},
    {"event_note", 0xe616},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"extension", 0xe87b},
    {"fact_check", 0xf0c5},
    {"fast_forward", 0xe01f},
    {"fiber_new", 0xe05e},
    {"filter_alt_off", 0xeb32},
    {"filter_list", 0xe152},
    {"flag", 0xe153},
    {"flag_circle", 0xeaf8},
    {"flip", 0xe3e8},
    {"format_line_spacing", 0xe240},
    {"format_quote", 0xe244},
    {"gavel", 0xe90e},
    {"gps_fixed", 0xe1b3},
    {"group", 0xe7ef},
    {"group_add", 0xe7f0},
    {"group_remove", 0xe7ad},
    {"groups", 0xf233},
    {"handshake", 0xebcb},
    {"help_outline", 0xe8fd},
    {"history", 0xe889},
    {"hourglass_empty", 0xe88b},
    {"how_to_reg", 0xe174},
    {"image", 0xe3f4},
    {"inbox", 0xe156},
    {"info", 0xe88e},
    {"info_outline", 0xe88f},
    {"label", 0xe892},
    {"language", 0xe894},
    {"layers_clear", 0xe53c},
    {"leaderboard", 0xf20c},
    {"light_mode", 0xe518},
    {"lightbulb", 0xe0f0},
    {"lightbulb_outline", 0xe90f},
    {"link", 0xe157},
    {"list", 0xe896},
    {"location_on", 0xe0c8},
    {"lock", 0xe897},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"mail", 0xe158},
    {"manage_accounts", 0xf02e},
    {"menu", 0xe5d2},
    {"menu_book", 0xea19},
    {"more_vert", 0xe5d4},
    {"my_location", 0xe55c},
    {"note_add", 0xe89c},
    {"notes", 0xe26c},
    {"notifications", 0xe7f4},
    {"notifications_active", 0xe7f7},
    {"notifications_none", 0xe7f5},
    {"notifications_off", 0xe7f6},
    {"open_in_new", 0xe89e},
    {"palette", 0xe40a},
    {"pause", 0xe034},
    {"person", 0xe7fd},
    {"person_add", 0xe7fe},
    {"person_remove", 0xef66},
    {"person_search", 0xf106},
    {"photo", 0xe410},
    {"picture_as_pdf", 0xe415},
    {"place", 0xe55f},
    {"play_arrow", 0xe037},
    {"play_circle_filled", 0xe038},
    {"playlist_add", 0xe03b},
    {"policy", 0xea17},
    {"precision_manufacturing", 0xf049},
    {"public", 0xe80b},
    {"qr_code", 0xef6b},
    {"query_stats", 0xe4fc},
    {"radio_button_unchecked", 0xe836},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"remove_circle_outline", 0xe15d},
    {"replay", 0xe042},
    {"reply", 0xe15e},
    {"restart_alt", 0xf053},
    {"rocket_launch", 0xeb9b},
    {"route", 0xeacd},
    {"rule", 0xf1c2},
    {"save", 0xe161},
    {"schedule", 0xe8b5},
    {"science", 0xea4b},
    {"score", 0xe269},
    {"scoreboard", 0xebd0},
    {"search", 0xe8b6},
    {"search_off", 0xea76},
    {"send", 0xe163},
    {"settings", 0xe8b8},
    {"share", 0xe80d},
    {"shield", 0xe9e0},
    {"skip_next", 0xe044},
    {"smart_toy", 0xf06c},
    {"sort", 0xe164},
    {"sort_by_alpha", 0xe053},
    {"speed", 0xe9e4},
    {"sports", 0xea30},
    {"sports_esports", 0xea28},
    {"sports_motorsports", 0xea2d},
    {"sports_score", 0xf06e},
    {"stadium", 0xeb90},
    {"star", 0xe838},
    {"star_border", 0xe83a},
    {"star_outline", 0xf06f},
    {"stop", 0xe047},
    {"storage", 0xe1db},
    {"swap_horiz", 0xe8d4},
    {"sync", 0xe627},
    {"sync_problem", 0xe629},
    {"system_update", 0xe62a},
    {"tag", 0xe9ef},
    {"timer", 0xe425},
    {"timer_off", 0xe426},
    {"tune", 0xe429},
    {"upgrade", 0xf0fb},
    {"verified_user", 0xe8e8},
    {"vertical_align_top", 0xe25a},
    {"videocam", 0xe04b},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"vpn_key", 0xe0da},
    {"warning", 0xe002},
    {"warning_amber", 0xf083},
    {"waving_hand", 0xe766},
    {"wifi", 0xe63e},
    {"wifi_off", 0xe648},
    {"workspaces", 0xe1a0},
};

// In order of preference: ensureLoaded() stops at the first file that yields a font family, so the
// system's copy goes before the one beside the program. The second path needs the application
// object to exist.
QStringList fontCandidates()
{
    return {
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
        // A packaged build carries the font beside the program.
        QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf"),
    };
}

// Holds three states: unset before the first try, empty when no candidate could be loaded, and
// otherwise the family's name.
std::optional<QString> &loadedFamily()
{
    static std::optional<QString> family;
    return family;
}

// resolves() and drawGlyph() both strip this suffix and must keep to the same rule, or a name
// would be reported as missing and still be drawn, or the reverse.
const QLatin1String kOutlined("_outlined");

Q_LOGGING_CATEGORY(lcIcons, "quorvel.icons")

QStringList &unresolvedNames()
{
    static QStringList names;
    return names;
}

// A name that draws a letter is a mistake in the code; it is said once, where it is asked for.
void noteAsked(const QString &name)
{
    // An empty name is no mistake: icon() passes one on when the checked state has no glyph of its
    // own. The list doubles as the record of what was already logged, so it holds no name twice.
    if (name.isEmpty() || Icons::resolves(name) || unresolvedNames().contains(name))
        return;
    unresolvedNames().append(name);
    qCWarning(lcIcons).noquote() << "[Icons] no icon named" << name << "- its first letter is drawn instead";
}

// The font holds the filled glyphs only: "<name>_outlined" draws the glyph's contour.
void drawContour(QPainter *painter, const QRect &rect, char32_t cp, const QColor &color)
{
    // The glyph is fitted to the shorter side, so it keeps its proportions in a rectangle that is
    // not square.
    const int side = qMin(rect.width(), rect.height());
    QFont font(Icons::fontFamily());
    // A pixel size must be above 0, and an empty rectangle would give 0.
    font.setPixelSize(qMax(1, side));
    // Without merging, Qt does not take the glyph from some other font when this one lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    QPainterPath path;
    path.addText(0, 0, font, QString::fromUcs4(&cp, 1));
    // addText() puts the glyph on a baseline at the origin. This moves the middle of its outline
    // to the middle of the rectangle, going by the shape itself and not by the font's line height.
    path.translate(QRectF(rect).center() - path.boundingRect().center());
    painter->setRenderHint(QPainter::Antialiasing);
    // The line grows with the icon: 2 pixels at 24, 4 at 48. Below 12 it stays at 1, so that small
    // icons do not fade.
    painter->strokePath(path, QPen(color, qMax(1.0, side / 12.0)));
}

void drawGlyph(QPainter *painter, const QRect &rect, const QString &name, const QColor &color)
{
    // Paired with restore() at the end, so the pen, font and render hints set here and in
    // drawContour() do not leak into the caller's drawing.
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(color);
    const char32_t cp = Icons::codepoint(name);
    const int side = qMin(rect.width(), rect.height());
    // The suffix counts only when the full name is not in the table. "lock_outlined" is not, so
    // its last 9 characters go and "lock" gives 0xe897, drawn as a contour; plain "lock" leaves
    // this at 0 and is drawn filled.
    const char32_t filled =
        cp == 0 && name.endsWith(kOutlined) ? Icons::codepoint(QStringView(name).chopped(kOutlined.size())) : 0;
    // Both glyph branches also ask for the font. When it cannot be loaded, even a known name falls
    // through to the letter: "lock" shows an "L".
    if (filled != 0 && Icons::ensureLoaded()) {
        drawContour(painter, rect, filled, color);
    } else if (cp != 0 && Icons::ensureLoaded()) {
        QFont font(Icons::fontFamily());
        font.setPixelSize(qMax(1, side));
        font.setStyleStrategy(QFont::NoFontMerging);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    } else if (!name.isEmpty()) {
        QFont font = QGuiApplication::font();
        // Two thirds of the side, 16 pixels in a 24 pixel icon, leaves some room around the
        // letter. An empty name never gets here and draws nothing.
        font.setPixelSize(qMax(1, side * 2 / 3));
        font.setBold(true);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, name.left(1).toUpper());
    }
    painter->restore();
}

// Holds names and colours rather than pixels, so the icon is sharp at each size. The colours are
// fixed when the icon is made: after a theme change, its owner has to ask for a new one.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(QString name, QColor color, QColor checkedColor, QString checkedName)
        : name_(std::move(name))
        , color_(std::move(color))
        , checkedColor_(std::move(checkedColor))
        , checkedName_(std::move(checkedName))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const bool on = state == QIcon::On;
        // Colour and glyph fall back separately: a checked icon may change only its colour, only
        // its glyph, or both.
        QColor c = on && checkedColor_.isValid() ? checkedColor_ : color_;
        // Multiplied rather than set, so a colour that is already translucent fades in proportion:
        // 1.0 becomes 0.38, and 0.5 becomes 0.19.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        drawGlyph(painter, rect, on && !checkedName_.isEmpty() ? checkedName_ : name_, c);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's content is undefined until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon calls this when a shared icon has to be detached, and owns the copy.
    QIconEngine *clone() const override { return new GlyphIconEngine(name_, color_, checkedColor_, checkedName_); }

    QString key() const override { return QStringLiteral("quorvel-glyph"); }

private:
    QString name_;
    QColor color_;
    QColor checkedColor_;
    QString checkedName_;
};

} // namespace

bool Icons::ensureLoaded()
{
    auto &family = loadedFamily();
    if (!family) {
        // Marks the attempt as made before the search starts. If it fails, the empty name stays,
        // and later paints do not look through the files again; a font installed meanwhile is not
        // noticed until the program restarts.
        family = QString();
        for (const QString &path : fontCandidates()) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            // The id is -1 when the file could not be read as a font; the family list is then
            // empty and the loop goes on to the next candidate.
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (!families.isEmpty()) {
                family = families.first();
                break;
            }
        }
    }
    return !family->isEmpty();
}

QString Icons::fontFamily()
{
    // Gives the optional a value, possibly an empty one, without which the next line could not
    // dereference it.
    ensureLoaded();
    return *loadedFamily();
}

// An exact, case-sensitive match, found by going through the table from the top. 0 means not
// found, which is unambiguous as no entry has that code point.
char32_t Icons::codepoint(QStringView name)
{
    for (const auto &[key, cp] : kCodepoints) {
        if (name == QLatin1String(key))
            return cp;
    }
    return 0;
}

// The table's own names only; the "_outlined" forms that resolves() also accepts are not listed.
QStringList Icons::names()
{
    QStringList out;
    for (const auto &entry : kCodepoints)
        out << QLatin1String(entry.first);
    return out;
}

// Judges the name alone, not whether the font is there: a name that resolves is still drawn as a
// letter when no font could be loaded.
bool Icons::resolves(QStringView name)
{
    return has(name) || (name.endsWith(kOutlined) && has(name.chopped(kOutlined.size())));
}

QStringList Icons::unresolvedNamesAsked() { return unresolvedNames(); }

QIcon Icons::icon(const QString &name, const QColor &color, const QColor &checkedColor, const QString &checkedName)
{
    // Noted here, as the icon is made, so a wrong name is logged even if the icon is never
    // painted.
    noteAsked(name);
    noteAsked(checkedName);
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(name, color, checkedColor, checkedName));
}

// Reads the theme's colour at the time of the call; the icon does not follow a later change.
QIcon Icons::icon(const QString &name) { return icon(name, AppTheme::current().scheme.onSurface); }

QPixmap Icons::pixmap(const QString &name, int size, const QColor &color)
{
    noteAsked(name);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size is in logical pixels: 20 at a ratio of 1.5 gives 30 real ones. The minimum of 1 keeps a
    // size of 0 from making a null pixmap, which cannot be painted on.
    const int side = qMax(1, qRound(size * ratio));
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        // Drawn in real pixels, from 0 to side, so the ratio is set only after this painter has
        // ended; set earlier, it would scale the drawing a second time.
        QPainter p(&pm);
        drawGlyph(&p, QRect(0, 0, side, side), name, color);
    }
    // From here on the pixmap counts as `size` logical pixels wide, and a label shows it at that
    // size with full detail.
    pm.setDevicePixelRatio(ratio);
    return pm;
}

} // namespace quorvel
