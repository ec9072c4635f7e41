/*
 * Turns a colour scheme and a set of line settings into one Qt style sheet. The sheet is a
 * template in which ${name} marks a value: buildStyleSheet collects the values in a hash as
 * finished style sheet text, and fill puts them in with a single pass. Small helpers give numbers
 * and colours their unit and syntax beforehand. Only the spelling of the names ties template and
 * hash together, so a name must be added or renamed in both. Nothing outlives a call except the
 * compiled token pattern.
 */
#include "theme/style_sheet.h"

#include "theme/app_theme.h"
#include "theme/tonal_palette.h"

#include <QHash>
#include <QRegularExpression>

namespace quorvel {

namespace {

// Three significant digits, with a decimal point in every locale: 1.0 gives "1px", 0.8 gives
// "0.8px". From about 1000 this format switches to an exponent, so it suits line widths but not
// lengths of any size.
QString px(qreal width) { return QString::number(width, 'g', 3) + QStringLiteral("px"); }

// Gives a complete border value such as "1.2px solid #336699", so a rule needs only "border:
// ${name};" around it.
QString line(qreal width, const QColor &color) { return px(width) + QStringLiteral(" solid ") + cssColor(color); }

// Replaces every ${name} with its value; unknown names are a programming error and stay visible.
QString fill(QString text, const QHash<QString, QString> &values)
{
    // Names may hold letters and digits only; one with a hyphen or underscore would not match and
    // would be left in the sheet. Being static, the pattern is compiled once.
    static const QRegularExpression token(QStringLiteral("\\$\\{([a-zA-Z0-9]+)\\}"));
    QString out;
    // End of the previous token. In "a: ${x};" the token spans 3 to 7: "a: " is copied, then the
    // value of x, last becomes 7, and the tail adds ";".
    qsizetype last = 0;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // The default is the whole match including its braces, which is what leaves an unknown
        // name visible. The value goes straight to the output and is not scanned again, so a value
        // cannot itself contain a token.
        out += values.value(m.captured(1), m.captured(0));
        last = m.capturedEnd();
    }
    // With no token in the text last is still 0, and this copies everything.
    out += QStringView(text).mid(last);
    return out;
}

// Text fields take their text and hint colours from the palette: a "color" here would also make
// the hint that colour at half opacity, too faint to read.
// Qt rounds fractional border widths to whole pixels when it draws; the values are written as
// given so that the intent stays readable and the high-contrast widths stay distinct where
// rounding allows.
const char *const kSheet = R"QSS(
QToolTip { background: ${inverseSurface}; color: ${onInverseSurface}; border: none; padding: 4px 8px; }

QFrame[frameShape="4"], QFrame[frameShape="5"], quorvel--Divider {
  border: none; background: ${divider}; min-height: ${dividerThickness}; max-height: ${dividerThickness}; }
QFrame[frameShape="5"] { min-width: ${dividerThickness}; max-width: ${dividerThickness}; min-height: 0; max-height: 16777215px; }

QToolBar, QWidget#appBar { background: ${surface}; color: ${onSurface}; border: none; spacing: 8px; }
QToolButton { background: transparent; color: ${onSurface}; border: none; border-radius: 18px; padding: 6px; }
QToolButton:hover { background: ${onSurfaceHover}; }
QToolButton:pressed { background: ${onSurfacePressed}; }

quorvel--Card { background: ${surfaceContainerLow}; border: ${baseLine}; border-radius: 12px; margin: 4px 12px; }
quorvel--Card[clickable="true"]:hover { background: ${cardHover}; }

QPushButton { background: transparent; color: ${primary}; border: ${outlinedBorder}; border-radius: ${buttonRadius};
  padding: ${buttonPadV} 20px; min-height: ${buttonMinHeight}; font-weight: 600; outline: none; }
QPushButton:hover { background: ${primaryHover}; }
QPushButton:pressed { background: ${primaryPressed}; }
QPushButton:disabled { color: ${disabledText}; border-color: ${disabledFill}; }
QPushButton[variant="filled"] { background: ${primary}; color: ${onPrimary}; border: ${filledBorder}; }
QPushButton[variant="filled"]:hover { background: ${filledHover}; }
QPushButton[variant="filled"]:pressed { background: ${filledPressed}; }
QPushButton[variant="filled"][destructive="true"] { background: ${error}; color: ${onError}; border: ${destructiveBorder}; }
QPushButton[variant="filled"][destructive="true"]:hover { background: ${destructiveHover}; }
QPushButton[variant="filled"]:disabled { background: ${disabledFill}; color: ${disabledText}; border-color: ${disabledFill}; }
QPushButton[variant="tonal"] { background: ${secondaryContainer}; color: ${onSecondaryContainer}; border: none; }
QPushButton[variant="tonal"]:hover { background: ${tonalHover}; }
QPushButton[variant="text"] { background: transparent; border: none; padding: ${buttonPadV} 12px; }
QPushButton[variant="text"]:hover { background: ${primaryHover}; }
QPushButton[variant="text"][destructive="true"], QPushButton[variant="outlined"][destructive="true"] { color: ${error}; }

QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateTimeEdit, QComboBox {
  background: ${fieldFill}; border: ${baseLine}; border-radius: 12px;
  padding: 12px 16px; selection-background-color: ${primary}; selection-color: ${onPrimary}; }
QTextEdit, QPlainTextEdit { padding: 12px 12px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateTimeEdit:focus, QComboBox:focus { border: ${focusedBorder}; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"], QSpinBox[error="true"],
QComboBox[error="true"] { border: ${errorBorder}; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus,
QSpinBox[error="true"]:focus, QComboBox[error="true"]:focus { border: ${focusedErrorBorder}; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: ${disabledText}; }
QComboBox::drop-down { border: none; width: 28px; }
quorvel--DropDown { padding: 4px 28px 4px 10px; border-radius: 8px; }
QComboBox QAbstractItemView { background: ${surfaceContainer}; color: ${onSurface}; border: ${baseLine};
  selection-background-color: ${secondaryContainer}; selection-color: ${onSecondaryContainer}; }

quorvel--Chip { background: ${chipFill}; color: ${onSurface}; border: ${baseLine}; border-radius: 10px;
  padding: ${chipPadV} 12px; font-weight: 500; }
quorvel--Chip:hover { background: ${chipHover}; }
quorvel--Chip:checked { background: ${chipSelected}; color: ${onSurface}; }
quorvel--Chip:disabled { color: ${disabledText}; }

quorvel--SegmentedButton QPushButton { background: transparent; color: ${onSurface}; border: ${segmentBorder};
  border-radius: 0px; padding: ${buttonPadV} 12px; min-height: ${buttonMinHeight}; font-weight: 500; }
quorvel--SegmentedButton QPushButton:hover { background: ${onSurfaceHover}; }
quorvel--SegmentedButton QPushButton:checked { background: ${secondaryContainer}; color: ${onSecondaryContainer}; }
quorvel--SegmentedButton QPushButton[segment="first"] { border-top-left-radius: ${buttonRadius}; border-bottom-left-radius: ${buttonRadius}; }
quorvel--SegmentedButton QPushButton[segment="last"] { border-top-right-radius: ${buttonRadius}; border-bottom-right-radius: ${buttonRadius}; }
quorvel--SegmentedButton QPushButton[segment="only"] { border-radius: ${buttonRadius}; }
quorvel--SegmentedButton QPushButton[segment="middle"], quorvel--SegmentedButton QPushButton[segment="last"] { border-left: none; }

QListView, QListWidget, QTreeView, QTableView { background: transparent; color: ${onSurface}; border: none; outline: 0; }
QListView::item, QListWidget::item { border-radius: 10px; padding: ${tilePadV} 12px; ${tileBorder} }
QListView::item:hover, QListWidget::item:hover { background: ${onSurfaceHover}; }
QListView::item:selected, QListWidget::item:selected { background: ${secondaryContainer}; color: ${onSecondaryContainer}; }
*[listTile="true"] { border-radius: 10px; ${tileBorder} }

QTabBar::tab { background: transparent; color: ${onSurfaceVariant}; border: none; border-bottom: 2px solid transparent;
  padding: ${tabPadV} 16px; font-weight: 600; }
QTabBar::tab:selected { color: ${primary}; border-bottom: 3px solid ${primary}; }
QTabBar::tab:hover { background: ${onSurfaceHover}; }
QTabBar::scroller { width: 56px; } /* both buttons together */
QTabWidget::pane { border: none; border-top: ${px1Divider}; }

QMenu { background: ${surfaceContainer}; color: ${onSurface}; border: ${baseLine}; padding: 4px 0; }
QMenu::item { padding: 8px 24px 8px 16px; }
QMenu::item:selected { background: ${menuSelected}; }
QMenu::item:disabled { color: ${disabledText}; }
QMenu::separator { height: 1px; background: ${outlineVariant}; margin: 4px 0; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: ${scrollHandle}; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: ${outline}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

quorvel--Drawer QWidget#drawerPanel { background: ${surfaceContainerLow}; border: none; border-right: ${baseLine};
  border-top-right-radius: 16px; border-bottom-right-radius: 16px; }
quorvel--DrawerItem { background: transparent; color: ${onSurfaceVariant}; border: none; border-radius: 12px;
  min-height: ${drawerItemHeight}; padding: 0; text-align: left; font-weight: 600; }
quorvel--DrawerItem:hover { background: ${onSurfaceHover}; }
quorvel--DrawerItem:checked { background: ${drawerSelected}; color: ${onSecondaryContainer}; }
quorvel--DrawerItem[danger="true"] { color: ${error}; }

quorvel--SnackBar { background: ${inverseSurface}; border: ${baseLine}; border-radius: 8px; }
quorvel--SnackBar QLabel, quorvel--SnackBar quorvel--ElidedLabel { color: ${onInverseSurface}; background: transparent; }
quorvel--SnackBar QPushButton { color: ${inversePrimary}; background: transparent; border: none; min-height: 0; padding: 6px 8px; }
quorvel--SnackBar QPushButton:hover { background: ${snackActionHover}; }
quorvel--SnackBar[error="true"] { background: ${error}; }
quorvel--SnackBar[error="true"] QLabel, quorvel--SnackBar[error="true"] QPushButton,
quorvel--SnackBar[error="true"] quorvel--ElidedLabel { color: ${onError}; }

QWidget#bottomSheetPanel { background: ${surfaceContainerLow}; border: ${baseLine}; border-bottom: none; }
QWidget#bottomSheetHandle { background: ${handle}; border-radius: 2px; }
QLabel#confirmTitle, QLabel#emptyStateTitle { color: ${onSurface}; font-weight: 700; }
QLabel#confirmMessage, QLabel#emptyStateMessage, quorvel--ElidedLabel#confirmMessage { color: ${onSurfaceVariant}; }
QDialog { background: ${surfaceContainerHigh}; }
)QSS";

} // namespace

// An invalid QColor reports full alpha and the name "#000000", so a line colour that was left
// unset comes out black.
QString cssColor(const QColor &color)
{
    // The short form has no room for alpha, hence only opaque colours may take it.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Alpha is written on Qt's scale of 0 to 255, not as a fraction: grey 20 with alpha 31 gives
    // "rgba(20, 20, 20, 31)". Each arg call fills the lowest placeholder left, so the calls must
    // keep this order.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Fills the hash in three groups: colours, then borders and lines, then the sizes that depend on
// density. The lines should come from the same theme as the scheme, because the destructive border
// compares a line colour with the scheme's primary. The result is plain text, so a changed scheme
// needs a new call.
QString buildStyleSheet(const ColorScheme &s, const ThemeLines &lines, bool compact)
{
    using colormath::blend;
    // Formatted once because it is used twice: as baseLine, and inside tileBorder, which could not
    // refer to ${baseLine} as inserted values are not scanned.
    const QString base = line(lines.baseLineWidth, lines.baseLine);
    // These colours are translucent so that they adapt to whatever fill lies beneath them. Of 255,
    // 31 is about 12 %, 97 about 38 %, and the handle's 102 is 40 %.
    QColor disabledFill = s.onSurface;
    disabledFill.setAlpha(31);
    QColor disabledText = s.onSurface;
    disabledText.setAlpha(97);
    QColor handle = s.onSurfaceVariant;
    handle.setAlpha(102);

    // Keys are the bare names, without the dollar sign and braces. A second insert under the same
    // key replaces the first.
    QHash<QString, QString> v;
    auto col = [&v](const char *name, const QColor &c) { v.insert(QLatin1String(name), cssColor(c)); };
    col("primary", s.primary);
    col("onPrimary", s.onPrimary);
    col("secondaryContainer", s.secondaryContainer);
    col("onSecondaryContainer", s.onSecondaryContainer);
    col("error", s.error);
    col("onError", s.onError);
    col("surface", s.surface);
    col("onSurface", s.onSurface);
    col("onSurfaceVariant", s.onSurfaceVariant);
    col("surfaceContainerLow", s.surfaceContainerLow);
    col("surfaceContainer", s.surfaceContainer);
    col("surfaceContainerHigh", s.surfaceContainerHigh);
    col("outline", s.outline);
    col("outlineVariant", s.outlineVariant);
    col("inverseSurface", s.inverseSurface);
    col("onInverseSurface", s.onInverseSurface);
    col("inversePrimary", s.inversePrimary);
    col("divider", lines.divider);
    // Fields take the lowest container, which sets them off from cards (surfaceContainerLow) and
    // dialogs (surfaceContainerHigh).
    col("fieldFill", s.surfaceContainerLowest);
    // Dialogs use this role as their background too, so there the base line is what outlines a
    // chip at rest.
    col("chipFill", s.surfaceContainerHigh);
    // The sheet writes onSurface on a checked chip and onSecondaryContainer on a checked drawer
    // item. fromSeed gives both the tone of onPrimaryContainer, 10 in light and 90 in dark, so
    // they suit this fill as well.
    col("chipSelected", s.primaryContainer);
    col("drawerSelected", s.primaryContainer);
    col("disabledFill", disabledFill);
    col("disabledText", disabledText);
    col("handle", handle);
    // Tool buttons, list items, tabs, segments and drawer items are transparent at rest, so their
    // hover colour starts from the page's surface.
    col("onSurfaceHover", blend(s.surface, s.onSurface, 0.08));
    // Measured from the menu's own fill: a hover tint of the page's surface is the menu's fill
    // itself in dark schemes.
    col("menuSelected", blend(s.surfaceContainer, s.onSurface, 0.12));
    col("onSurfacePressed", blend(s.surface, s.onSurface, 0.12));
    // Outlined and text buttons have no fill of their own, so the tint is mixed into the surface.
    col("primaryHover", blend(s.surface, s.primary, 0.08));
    col("primaryPressed", blend(s.surface, s.primary, 0.12));
    // Filled buttons shift towards their own text colour: in fromSeed's tones that makes them
    // lighter in light schemes (40 towards 100) and darker in dark ones (80 towards 20).
    col("filledHover", blend(s.primary, s.onPrimary, 0.08));
    col("filledPressed", blend(s.primary, s.onPrimary, 0.12));
    col("destructiveHover", blend(s.error, s.onError, 0.08));
    col("tonalHover", blend(s.secondaryContainer, s.onSecondaryContainer, 0.08));
    // Cards, and chips below, start from their own resting fill, so hovering changes the shade
    // only slightly.
    col("cardHover", blend(s.surfaceContainerLow, s.onSurface, 0.05));
    col("chipHover", blend(s.surfaceContainerHigh, s.onSurface, 0.06));
    // The action sits on the snack bar's inverse fill, so the mix starts there and not from the
    // page's surface.
    col("snackActionHover", blend(s.inverseSurface, s.onInverseSurface, 0.1));
    // Strong enough to be seen at rest; hovering switches the handle to the outline colour.
    col("scrollHandle", blend(s.surface, s.onSurface, 0.3));

    v.insert(QStringLiteral("baseLine"), base);
    v.insert(QStringLiteral("dividerThickness"), px(lines.dividerThickness));
    // A whole border for the top of the tab pane, whereas dividerThickness is a bare length for
    // the minimum and maximum sizes of dividers.
    v.insert(QStringLiteral("px1Divider"), line(lines.dividerThickness, lines.divider));
    v.insert(QStringLiteral("filledBorder"), line(lines.filledButtonBorderWidth, lines.filledButtonBorder));
    // A filled border in the primary colour would put a primary rim around an error-coloured
    // button, so it becomes the error colour here. A border in another colour is kept for both
    // kinds of button.
    v.insert(QStringLiteral("destructiveBorder"),
             line(lines.filledButtonBorderWidth,
                  lines.filledButtonBorder == s.primary ? s.error : lines.filledButtonBorder));
    v.insert(QStringLiteral("outlinedBorder"), line(lines.outlinedButtonBorderWidth, lines.outlinedButtonBorder));
    // Middle and last segments drop their left border in the sheet, so neighbours share one line
    // instead of showing two side by side.
    v.insert(QStringLiteral("segmentBorder"), line(lines.outlinedButtonBorderWidth, lines.outlinedButtonBorder));
    // A focused field with an error matches the rules for all three borders. The one naming both
    // the error property and :focus is the most specific, so focusedErrorBorder wins.
    v.insert(QStringLiteral("focusedBorder"), line(lines.focusedFieldWidth, s.primary));
    v.insert(QStringLiteral("errorBorder"), line(lines.errorFieldWidth, s.error));
    v.insert(QStringLiteral("focusedErrorBorder"), line(lines.focusedErrorFieldWidth, s.error));
    // A whole declaration with its semicolon, unlike the other values, because the sheet places
    // the token where a property would stand. Dropping the semicolon would run it into whatever
    // follows.
    v.insert(QStringLiteral("tileBorder"),
             lines.listTileBorder ? QStringLiteral("border: ") + base + QLatin1Char(';')
                                  : QStringLiteral("border: none;"));

    // Compact density takes 8 pixels off the height of buttons, chips, tabs and tiles.
    v.insert(QStringLiteral("buttonPadV"), compact ? QStringLiteral("4px") : QStringLiteral("8px"));
    // Padding comes on top of the minimum height: 8 + 24 + 8 makes 40 pixels, compact 4 + 20 + 4
    // makes 28, borders not counted.
    v.insert(QStringLiteral("buttonMinHeight"), compact ? QStringLiteral("20px") : QStringLiteral("24px"));
    // Half of those heights, 20 of 40 and 14 of 28, which gives fully rounded ends. Change it
    // together with the padding and minimum height.
    v.insert(QStringLiteral("buttonRadius"), compact ? QStringLiteral("14px") : QStringLiteral("20px"));
    // The padding applies above and below, so going from 6 to 2 saves 4 pixels twice.
    v.insert(QStringLiteral("chipPadV"), compact ? QStringLiteral("2px") : QStringLiteral("6px"));
    v.insert(QStringLiteral("tilePadV"), compact ? QStringLiteral("4px") : QStringLiteral("8px"));
    v.insert(QStringLiteral("tabPadV"), compact ? QStringLiteral("6px") : QStringLiteral("10px"));
    // Drawer items have no padding in the sheet, so this is their whole minimum height and the 8
    // pixels come off here directly.
    v.insert(QStringLiteral("drawerItemHeight"), compact ? QStringLiteral("44px") : QStringLiteral("52px"));

    // Must come after the last insert, since a name not yet in the hash would stay in the sheet as
    // a raw token.
    return fill(QString::fromUtf8(kSheet), v);
}

} // namespace quorvel
