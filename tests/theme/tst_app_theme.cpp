/*
 * Tests how themes are built from a seed colour and how they are installed in the running
 * application. The build tests compare a theme's colours and line widths with the scheme and with
 * rules cut out of its style sheet by ruleBody. The install tests call AppTheme::apply and then
 * look at the application's palette, real widgets or grabbed pixels. apply changes the whole
 * application and nothing here undoes it, so each test that depends on the installed theme applies
 * its own first.
 */
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "theme/theme_seeds.h"
#include "theme/tonal_palette.h"

#include "log_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QProxyStyle>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using namespace quorvel;

namespace {

// The declarations of the first rule whose selector list starts with `selector`.
QString ruleBody(const QString &sheet, const QString &selector)
{
    qsizetype at = 0;
    while ((at = sheet.indexOf(selector, at)) >= 0) {
        // A match counts only at the start of a line. "QLineEdit:focus" in the middle of a longer
        // selector is passed over and the search goes on behind it.
        const bool ruleStart = at == 0 || sheet.at(at - 1) == u'\n';
        if (ruleStart) {
            // Searching from the match itself also works when the selector text ends in its own
            // brace. Callers pass "QPushButton {" that way to keep "QPushButton[variant=...]" from
            // matching.
            const qsizetype open = sheet.indexOf(u'{', at);
            const qsizetype close = sheet.indexOf(u'}', open);
            // simplified() turns line breaks and indentation into single spaces, so callers can
            // look for "border: 1px solid" however the sheet is laid out.
            return sheet.mid(open + 1, close - open - 1).simplified();
        }
        at += selector.size();
    }
    // A missing rule gives an empty string, which makes the callers' contains() checks fail.
    return QString();
}

// Calls a function with every event its watched object receives.
class EventHook final : public QObject {
public:
    // The parent owns the hook but is not watched through that; installEventFilter has to be
    // called as well.
    EventHook(QObject *parent, std::function<void(QEvent *)> hook)
        : QObject(parent)
        , hook_(std::move(hook))
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        hook_(event);
        // Returning false lets the event go on to the widget, so watching does not change what it
        // does.
        return false;
    }

private:
    std::function<void(QEvent *)> hook_;
};

} // namespace

class TstAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void highContrastSkipsSoftening_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void highContrastSkipsSoftening()
    {
        QFETCH(bool, dark);
        const QRgb seed = themeSeeds[23].color;
        const Brightness b = dark ? Brightness::dark : Brightness::light;
        // The unsoftened scheme is the yardstick: high contrast must equal it, and the normal
        // theme must equal its softened form.
        const ColorScheme raw = ColorScheme::fromSeed(seed, b);
        // The arguments are compact, high contrast and seed, in that order.
        const Theme hc = dark ? AppTheme::buildDark(false, true, seed) : AppTheme::buildLight(false, true, seed);
        const Theme normal = dark ? AppTheme::buildDark(false, false, seed) : AppTheme::buildLight(false, false, seed);
        // The lowest and highest containers are checked along with the surface, so softening just
        // one end of the range would show.
        QCOMPARE(hc.scheme.surface, raw.surface);
        QCOMPARE(hc.scheme.surfaceContainerLowest, raw.surfaceContainerLowest);
        QCOMPARE(hc.scheme.surfaceContainerHighest, raw.surfaceContainerHighest);
        QCOMPARE(normal.scheme.surface, softened(raw).surface);
        QCOMPARE(normal.scheme.surfaceContainerHigh, softened(raw).surfaceContainerHigh);
        QCOMPARE(hc.isDark(), dark);
    }

    // The shared settings, read from the generated style sheet, in normal and high contrast.
    void sharedSettings_data()
    {
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("normal") << false;
        QTest::newRow("high contrast") << true;
    }
    void sharedSettings()
    {
        QFETCH(bool, highContrast);
        const Theme t = AppTheme::buildLight(false, highContrast, 0xFF0066B3);
        const ColorScheme &s = t.scheme;
        const QString sheet = t.styleSheet;
        auto solid = [](const char *width, const QColor &c) {
            return QStringLiteral("%1 solid %2").arg(QLatin1String(width), cssColor(c));
        };
        // The line shared by cards, chips, snack bars and text fields: a thin, quiet outline
        // normally, a thicker one in the primary colour with high contrast.
        const QString base = highContrast ? solid("1.6px", s.primary) : solid("1px", s.outlineVariant);

        QCOMPARE(t.lines.baseLine, highContrast ? s.primary : s.outlineVariant);
        QVERIFY2(ruleBody(sheet, "quorvel--Card {").contains(QStringLiteral("border: ") + base),
                 qPrintable(ruleBody(sheet, "quorvel--Card {")));
        QVERIFY(ruleBody(sheet, "quorvel--Card {").contains(QStringLiteral("border-radius: 12px")));
        QVERIFY(ruleBody(sheet, "quorvel--Chip {").contains(QStringLiteral("border: ") + base));
        QVERIFY(ruleBody(sheet, "quorvel--SnackBar {").contains(QStringLiteral("border: ") + base));
        // ruleBody matches a prefix, so this finds the text field rule even if its selector list
        // goes on.
        QVERIFY(ruleBody(sheet, "QLineEdit, QTextEdit").contains(QStringLiteral("border: ") + base));

        // Frame shape 4 is QFrame::HLine, the horizontal divider.
        const QString divider = ruleBody(sheet, "QFrame[frameShape=\"4\"]");
        // The divider's colour is checked as a background and its thickness as a maximum height,
        // since the rule draws it as a filled strip and not as a border.
        QVERIFY2(
            divider.contains(QStringLiteral("background: ") + cssColor(highContrast ? s.primary : s.outlineVariant)),
            qPrintable(divider));
        QVERIFY(
            divider.contains(highContrast ? QStringLiteral("max-height: 1.2px") : QStringLiteral("max-height: 0.8px")));

        // With high contrast a filled button is edged in onSurface, because a primary edge would
        // vanish against its primary fill.
        QVERIFY(ruleBody(sheet, "QPushButton[variant=\"filled\"] {")
                    .contains(QStringLiteral("border: ")
                              + (highContrast ? solid("1.8px", s.onSurface) : solid("1.2px", s.primary))));
        QVERIFY(ruleBody(sheet, "QPushButton {")
                    .contains(QStringLiteral("border: ")
                              + (highContrast ? solid("1.8px", s.primary) : solid("1.2px", s.outline))));

        // List rows have no border of their own until high contrast asks for one.
        const QString tile = ruleBody(sheet, "QListView::item, QListWidget::item {");
        QVERIFY2(tile.contains(highContrast ? QStringLiteral("border: ") + base : QStringLiteral("border: none")),
                 qPrintable(tile));
        QVERIFY(tile.contains(QStringLiteral("border-radius: 10px")));

        // A focused field gets a thicker line than the base one: 1.6px against 1px, or 2.2px
        // against 1.6px with high contrast.
        QVERIFY(ruleBody(sheet, "QLineEdit:focus")
                    .contains(QStringLiteral("border: ") + solid(highContrast ? "2.2px" : "1.6px", s.primary)));
        // The trailing comma picks the rule whose selector list begins with this one, and keeps
        // the ":focus" rule out. The error colour stays the same in both contrasts; only the width
        // changes.
        QVERIFY(ruleBody(sheet, "QLineEdit[error=\"true\"],")
                    .contains(QStringLiteral("border: ") + solid(highContrast ? "2px" : "1.4px", s.error)));
        QVERIFY(ruleBody(sheet, "QLineEdit[error=\"true\"]:focus")
                    .contains(QStringLiteral("border: ") + solid(highContrast ? "2.2px" : "1.8px", s.error)));
        QVERIFY(ruleBody(sheet, "quorvel--Chip:checked")
                    .contains(QStringLiteral("background: ") + cssColor(s.primaryContainer)));
    }

    void compactTightensControls()
    {
        const Theme standard = AppTheme::buildLight(false, false, 0xFFED1C24);
        const Theme compact = AppTheme::buildLight(true, false, 0xFFED1C24);
        QVERIFY(compact.compact);
        // Density takes from the vertical padding alone: 8px becomes 4px while the 20px at the
        // sides stay.
        QVERIFY(ruleBody(standard.styleSheet, "QPushButton {").contains(QStringLiteral("padding: 8px 20px")));
        QVERIFY(ruleBody(compact.styleSheet, "QPushButton {").contains(QStringLiteral("padding: 4px 20px")));
        // Text fields keep their padding whatever the density.
        QVERIFY(ruleBody(compact.styleSheet, "QLineEdit, QTextEdit").contains(QStringLiteral("padding: 12px 16px")));
    }

    void modeChoosesBrightness_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        // The first two rows set the mode against the system, so a build that ignored the mode
        // would fail them.
        QTest::newRow("light on a dark system") << "light" << true << false;
        QTest::newRow("dark on a light system") << "dark" << false << true;
        QTest::newRow("system dark") << "system" << true << true;
        QTest::newRow("system light") << "system" << false << false;
        // The system is dark here, so falling back to a fixed light theme would not pass.
        QTest::newRow("unknown follows system") << "purple" << true << true;
    }
    void modeChoosesBrightness()
    {
        QFETCH(QString, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        const Brightness system = systemDark ? Brightness::dark : Brightness::light;
        QCOMPARE(AppTheme::brightnessForMode(mode, system) == Brightness::dark, dark);
    }

    void paletteLightnessDecidesSystemBrightness()
    {
        QPalette darkPalette;
        // The two window colours are near black and near white, well clear of wherever the line
        // between dark and light is drawn.
        darkPalette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        QPalette lightPalette;
        lightPalette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        QVERIFY(AppTheme::brightnessOfPalette(darkPalette) == Brightness::dark);
        QVERIFY(AppTheme::brightnessOfPalette(lightPalette) == Brightness::light);
    }

    // Installing a theme: Fusion, the palette, the sheet, and a sheet that Qt can parse.
    void applyInstallsTheTheme()
    {
        // Capturing starts before the first apply, so a warning given while the sheet is installed
        // is recorded too.
        test::LogCapture log;
        const Theme t = AppTheme::buildDark(false, true, 0xFF7C3AED);
        // Without a sheet, Qt hands out the style itself rather than its style sheet wrapper.
        Theme bare = t;
        bare.styleSheet.clear();
        AppTheme::apply(*qApp, bare);
        // The cast succeeds if the installed style is a proxy, whose base can then be asked for
        // its name.
        auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
        // The full theme is applied over the bare one, so the checks below also cover replacing a
        // theme already in place.
        AppTheme::apply(*qApp, t);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), t.scheme.primary);
        QCOMPARE(QApplication::palette().color(QPalette::Window), t.scheme.surface);
        QCOMPARE(qApp->styleSheet(), t.styleSheet);
        QCOMPARE(AppTheme::current().scheme.primary, t.scheme.primary);

        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        layout->addWidget(new QLineEdit(&w));
        layout->addWidget(new QPushButton(QStringLiteral("Go"), &w));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Drawing the field and the button makes Qt use their rules, so complaints about the sheet
        // have come up before the log is read.
        w.grab();
        // Qt reports a sheet it can't read as a warning and carries on, so the log is the place
        // where it shows.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("parse"), Qt::CaseInsensitive), qPrintable(line));
    }

    // A check box reads on the page in both schemes: off, its edge stands out from the surface
    // (3:1, as a control's boundary must); on, it is filled with the accent.
    void checkBoxesStandOut()
    {
        for (const bool dark : {false, true}) {
            const Theme t = dark ? AppTheme::buildDark(false, false, 0xFFED1C24)
                                 : AppTheme::buildLight(false, false, 0xFFED1C24);
            AppTheme::apply(*qApp, t);
            QWidget w;
            auto *layout = new QVBoxLayout(&w);
            auto *off = new QCheckBox(&w);
            auto *on = new QCheckBox(&w);
            on->setChecked(true);
            layout->addWidget(off);
            layout->addWidget(on);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QImage shot = w.grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            // Gives the indicator's rectangle in pixels of the grabbed image. The style works in
            // the box's own coordinates, so the corner is mapped to the window and then scaled: at
            // a ratio of 2, a 13 x 13 indicator at (11, 11) becomes 26 x 26 at (22, 22).
            const auto indicator = [&](QCheckBox *box) {
                QStyleOptionButton option;
                // The style places the indicator within the option's rectangle, which initFrom
                // copies from the box.
                option.initFrom(box);
                const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
                return QRect(box->mapTo(&w, r.topLeft()) * dpr, r.size() * dpr);
            };
            // A contrast ratio of 1 means no difference, the lowest there is.
            double edge = 1;
            const QRect offBox = indicator(off);
            // The strongest pixel counts, so a thin edge is enough and the empty inside of the box
            // does not pull the result down.
            for (int x = offBox.left(); x <= offBox.right(); ++x)
                for (int y = offBox.top(); y <= offBox.bottom(); ++y)
                    edge = std::max(edge, colormath::contrastRatio(shot.pixelColor(x, y), t.scheme.surface));
            QVERIFY2(edge >= 3.0, qPrintable(QStringLiteral("%1: edge contrast %2").arg(dark ? "dark" : "light").arg(edge)));
            const QRect onBox = indicator(on);
            // Samples a quarter across and a fifth down, away from both the border and the centre.
            // In an 18 x 18 indicator that is 4 pixels in and 3 down.
            const QColor fill = shot.pixelColor(onBox.left() + onBox.width() / 4, onBox.top() + onBox.height() / 5);
            // A ratio just above 1 leaves room for small rendering differences from the accent.
            QVERIFY2(colormath::contrastRatio(fill, t.scheme.primary) < 1.1, qPrintable(fill.name()));
        }
    }

    // A theme asked for while another is being installed (from a widget told of the first) is
    // installed after it, not inside Qt's walk over the widgets; the later one wins.
    void applyDuringApplyRunsAfter()
    {
        const Theme first = AppTheme::buildLight(false, false, 0xFF0066B3);
        const Theme second = AppTheme::buildDark(true, true, 0xFFF9A825);
        // Starts from a third theme, so that installing the first one is a real change and the
        // widget is told of it.
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFFED1C24));
        QWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool asked = false;
        QString sheetAfterAsking;
        auto *hook = new EventHook(&w, [&](QEvent *event) {
            // Installing the second theme sends StyleChange again; without the flag the hook would
            // ask for it over and over.
            if (event->type() != QEvent::StyleChange || asked)
                return;
            // Set before the call, because apply may send further events before it returns.
            asked = true;
            AppTheme::apply(*qApp, second);
            // Read right after the inner apply returns, to show whether it acted at once or was
            // put off.
            sheetAfterAsking = qApp->styleSheet();
        });
        w.installEventFilter(hook);
        AppTheme::apply(*qApp, first);
        QVERIFY(asked);
        QCOMPARE(sheetAfterAsking, first.styleSheet); // it waited for the first walk to end
        // No event loop runs between the outer apply and this check, so the waiting theme has to
        // be installed before that call returns.
        QCOMPARE(qApp->styleSheet(), second.styleSheet);
        QCOMPARE(AppTheme::current().scheme.primary, second.scheme.primary);
        QCOMPARE(QApplication::palette().color(QPalette::Window), second.scheme.surface);
    }

    // A list built without a parent and then put into a shown window must lay its rows out with
    // the padded tile height, not the unstyled one (else the rows overlap).
    void listRowsTakeTheTileHeight()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFFED1C24));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new QListWidget;
        list->addItems({QStringLiteral("Team 254"), QStringLiteral("Team 1678")});
        layout->addWidget(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The hint comes from the styled row, so it is the height the layout should arrive at.
        const int expected = list->sizeHintForRow(0);
        // Makes sure the hint includes the tile's padding: with a font 15 pixels high it must be
        // more than 23. Otherwise an unstyled hint could agree with an unstyled layout.
        QVERIFY(expected > list->fontMetrics().height() + 8);
        // The distance between the tops of two neighbouring rows is the height really laid out.
        // The list may lay itself out late, so the check is repeated until it holds or times out.
        QTRY_COMPARE(list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top(), expected);
    }

    // The keyboard's focus ring reads on every surface it is drawn over (3:1, an outline that
    // carries meaning) for every accent; with high contrast, which outlines every field, chip and
    // button in the primary colour, it takes another colour and a heavier line than any of them.
    void focusRingStandsApart_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, high contrast") << false << true;
        QTest::newRow("dark, high contrast") << true << true;
    }
    void focusRingStandsApart()
    {
        QFETCH(bool, dark);
        QFETCH(bool, highContrast);
        // Goes through every seed, since the ring and the surfaces are derived from it and one
        // accent can fail where others pass.
        for (int i = 0; i < kThemeSeedCount; ++i) {
            const QRgb seed = themeSeeds[size_t(i)].color;
            const Theme t = dark ? AppTheme::buildDark(false, highContrast, seed)
                                 : AppTheme::buildLight(false, highContrast, seed);
            const ColorScheme &s = t.scheme;
            const ThemeLines &l = t.lines;
            // The seed's name and the ring's colour go into the failure message, as the data row
            // does not tell which accent was at fault.
            const QByteArray name = themeSeeds[size_t(i)].name.toUtf8() + " " + l.focusRing.name().toLatin1();
            // The ring has one colour for all surfaces, so it has to hold against the lightest and
            // the darkest of them.
            for (const QColor &under : {s.surface, s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                                        s.surfaceContainerHigh, s.surfaceContainerHighest})
                QVERIFY2(colormath::contrastRatio(l.focusRing, under) >= 3.0, name + " on " + under.name().toLatin1());
            // Without high contrast the ring may share a colour with an outline, so the rest does
            // not apply.
            if (!highContrast)
                continue;
            for (const QColor &outline : {l.baseLine, l.divider, l.outlinedButtonBorder})
                QVERIFY2(l.focusRing != outline, name);
            // Filled buttons and focused fields count for the width though their colours are not
            // compared above.
            const qreal thickest = std::max({l.baseLineWidth, l.dividerThickness, l.outlinedButtonBorderWidth,
                                             l.filledButtonBorderWidth, l.focusedFieldWidth});
            // With a focused field's 2.2 as the thickest line, the ring has to be at least 2.95
            // wide.
            QVERIFY2(l.focusRingWidth >= thickest + 0.75, name);
        }
    }

    // Fixed hues used as text read on every surface and on a light tint of themselves, in both
    // schemes; one made readable twice (a chart keeps the shade it was given and paints it
    // readable again) stays the same.
    void readableHueReadsEverywhere()
    {
        // The hues run from pale amber to near black, so some need darkening on a light scheme and
        // others lightening on a dark one.
        const QRgb hues[] = {0xFF2196F3, 0xFF1565C0, 0xFF4CAF50, 0xFF2E7D32, 0xFFFF9800, 0xFFFFC107,
                             0xFFF44336, 0xFF9C27B0, 0xFF1A237E, 0xFF9E9E9E, 0xFF212121};
        for (bool dark : {false, true}) {
            for (bool highContrast : {false, true}) {
                // readableHue is given a colour and no scheme, so the theme it should suit has to
                // be installed first.
                AppTheme::apply(*qApp,
                                dark ? AppTheme::buildDark(false, highContrast, 0xFF0066B3)
                                     : AppTheme::buildLight(false, highContrast, 0xFF0066B3));
                const ColorScheme &s = scheme();
                for (QRgb rgb : hues) {
                    const QColor shade = readableHue(QColor::fromRgb(rgb));
                    const QString name = QStringLiteral("%1 %2%3 -> %4")
                                             .arg(QColor::fromRgb(rgb).name(), dark ? "dark" : "light",
                                                  highContrast ? " HC" : "", shade.name());
                    // The last background is a 20% tint of the shade itself. It moves with the
                    // shade, so it is worked out anew for each hue.
                    for (const QColor &bg :
                         {s.surface, s.surfaceContainerLowest, s.surfaceContainer, s.surfaceContainerHighest,
                          colormath::blend(s.surfaceContainerHighest, shade, 0.2)})
                        QVERIFY2(colormath::contrastRatio(shade, bg) >= 4.5, qPrintable(name + " on " + bg.name()));
                    // The colours must be equal, not just close, or a shade passed through
                    // repeatedly would drift.
                    QVERIFY2(readableHue(shade) == shade, qPrintable(name));
                }
            }
        }
    }
};

// Creates the QApplication that qApp, the palettes and the widgets above need, then runs the
// tests.
QTEST_MAIN(TstAppTheme)
#include "tst_app_theme.moc"
