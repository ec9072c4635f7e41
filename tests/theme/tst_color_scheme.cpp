/*
 * Checks a colour scheme built from a seed colour: the seed list and its index lookup, the
 * contrast of its colour pairs, the softening of its surfaces, and the helper that makes one
 * colour readable on another. Qt Test runs a slot ending in _data first and then its namesake once
 * per row, so the expected values sit in the tables and the arithmetic in the test bodies. The
 * softening tests work from both ends: a scheme painted in one known colour proves the exact
 * blends, and a real seeded scheme proves which roles stay untouched. No state passes from one
 * test to the next.
 */
#include "theme/color_scheme.h"
#include "theme/theme_seeds.h"
#include "theme/tonal_palette.h"

#include <QTest>

#include <cmath>

using namespace quorvel;

namespace {

// Gives the six surface roles one colour, so any difference between them after softening comes
// from the softening alone. Roles not set here keep their defaults.
ColorScheme filled(Brightness brightness, const QColor &c)
{
    ColorScheme s;
    s.brightness = brightness;
    s.surface = s.surfaceContainerLowest = s.surfaceContainerLow = s.surfaceContainer = c;
    s.surfaceContainerHigh = s.surfaceContainerHighest = c;
    return s;
}

// Maps the role column of softeningTable_data to a field. Any name not tested above the last line,
// "highest" included, yields surfaceContainerHighest, so a new role needs its own branch here.
QColor roleOf(const ColorScheme &s, const QString &name)
{
    if (name == u"surface")
        return s.surface;
    if (name == u"lowest")
        return s.surfaceContainerLowest;
    if (name == u"low")
        return s.surfaceContainerLow;
    if (name == u"container")
        return s.surfaceContainer;
    if (name == u"high")
        return s.surfaceContainerHigh;
    return s.surfaceContainerHighest;
}

} // namespace

class TstColorScheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seedsAreTheFixedList()
    {
        // The size goes first: a failed QCOMPARE leaves the function, so the indexes up to 53
        // below are read only from a list that has them. The cast is there because QCOMPARE wants
        // the same type on both sides.
        QCOMPARE(themeSeeds.size(), std::size_t(54));
        QCOMPARE(themeSeeds[0].name, QStringLiteral("VOZUD Red"));
        QCOMPARE(themeSeeds[30].name, QStringLiteral("VOZUD Blue"));
        QCOMPARE(themeSeeds[30].color, QRgb(0xFF0066B3));
        QCOMPARE(themeSeeds[47].name, QStringLiteral("Hot Pink"));
        QCOMPARE(themeSeeds[53].name, QStringLiteral("Midnight"));
    }

    // An index outside 0 to 53 falls back to the first seed and is not clamped to the nearest end:
    // 54 gives the colour of index 0, not Midnight's.
    void seedForIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("first") << 0 << QRgb(0xFFED1C24);
        QTest::newRow("last is Midnight") << 53 << QRgb(0xFF1A1A2E);
        QTest::newRow("one past the end") << 54 << QRgb(0xFFED1C24);
        QTest::newRow("far past the end") << 1000 << QRgb(0xFFED1C24);
        QTest::newRow("negative") << -1 << QRgb(0xFFED1C24);
    }
    void seedForIndex()
    {
        QFETCH(int, index);
        QFETCH(QRgb, color);
        QCOMPARE(seedColorForIndex(index), color);
    }

    // Every "on" colour must stay readable on its background, for every seed, both brightnesses,
    // softened or not.
    void readableForEverySeed()
    {
        // Two passes, two brightnesses and 54 seeds make 216 schemes, with 17 pairs checked in
        // each.
        for (int soft = 0; soft < 2; ++soft) {
            for (Brightness b : {Brightness::light, Brightness::dark}) {
                for (const ThemeSeed &seed : themeSeeds) {
                    ColorScheme s = ColorScheme::fromSeed(seed.color, b);
                    // Softening moves the surfaces but not the text colours on them, so a pair
                    // that passes raw has to be measured again.
                    if (soft)
                        s = softened(s);
                    // Foreground first, background second; the failure message relies on that
                    // order. A new role that carries text belongs in this list.
                    const std::pair<QColor, QColor> pairs[] = {
                        {s.onPrimary, s.primary},
                        {s.onPrimaryContainer, s.primaryContainer},
                        {s.onSecondaryContainer, s.secondaryContainer},
                        {s.onTertiaryContainer, s.tertiaryContainer},
                        {s.onError, s.error},
                        {s.onErrorContainer, s.errorContainer},
                        {s.onSurface, s.surface},
                        {s.onBackground, s.background},
                        {s.onSurface, s.surfaceContainerLowest},
                        {s.onSurface, s.surfaceContainerHighest},
                        {s.onSurfaceVariant, s.surface},
                        {s.onSurfaceVariant, s.surfaceContainerHigh},
                        {s.primary, s.surface},            // outlined and text buttons
                        {s.error, s.surface},              // failure texts
                        {s.onSurface, s.primaryContainer}, // selected chip label
                        {s.onInverseSurface, s.inverseSurface},
                        {s.inversePrimary, s.inverseSurface}, // snack bar action
                    };
                    // Counts from 0 and is printed on failure to find the pair in the list above:
                    // pair 12 is primary on surface.
                    int i = 0;
                    for (const auto &[fg, bg] : pairs) {
                        const double ratio = colormath::contrastRatio(fg, bg);
                        if (ratio < 4.5) {
                            // QFAIL leaves the function, so one run reports the first bad pair
                            // only. The three-string arg call fills %1 to %3 at once, and the
                            // later calls take the lowest markers left, so their order must follow
                            // the text.
                            QFAIL(qPrintable(
                                QStringLiteral("%1 %2 %3 pair %4: %5 on %6 = %7")
                                    .arg(seed.name, b == Brightness::dark ? "dark" : "light", soft ? "softened" : "raw")
                                    .arg(i)
                                    .arg(fg.name(), bg.name())
                                    .arg(ratio)));
                        }
                        ++i;
                    }
                }
            }
        }
    }

    void primaryFollowsSeedHue()
    {
        const auto seed = colormath::toOkLch(QColor::fromRgb(0xFF0066B3));
        const auto primary = colormath::toOkLch(ColorScheme::fromSeed(0xFF0066B3, Brightness::light).primary);
        // A plain difference in degrees is enough for this blue, which lies far from the point
        // where the angle wraps round. The readableOn test takes arbitrary colours and needs a
        // remainder instead.
        QVERIFY(std::abs(primary.hue - seed.hue) < 6);
        // A grey seed stays grey.
        const QColor grey = ColorScheme::fromSeed(0xFF9E9E9E, Brightness::light).primary;
        // The hue angle of a grey means nothing, so the chroma is what shows that no tint was
        // added.
        QVERIFY(colormath::toOkLch(grey).chroma < 0.01);
    }

    // The fraction is the share of the target in the result, not of the original colour. Light and
    // dark are not mirror images: surface gets 0.55 and lowest 0.5 in light, the other way round
    // in dark, where both head for the same target.
    void softeningTable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QRgb>("target");
        QTest::addColumn<double>("fraction");
        QTest::newRow("light surface") << false << "surface" << QRgb(0xFFFFFFFF) << 0.55;
        QTest::newRow("light lowest") << false << "lowest" << QRgb(0xFFFFFFFF) << 0.5;
        QTest::newRow("light low") << false << "low" << QRgb(0xFFFFFFFF) << 0.45;
        QTest::newRow("light container") << false << "container" << QRgb(0xFFF5F5F5) << 0.4;
        QTest::newRow("light high") << false << "high" << QRgb(0xFFEEEEEE) << 0.35;
        QTest::newRow("light highest") << false << "highest" << QRgb(0xFFE8E8E8) << 0.3;
        QTest::newRow("dark surface") << true << "surface" << QRgb(0xFF121212) << 0.5;
        QTest::newRow("dark lowest") << true << "lowest" << QRgb(0xFF121212) << 0.55;
        QTest::newRow("dark low") << true << "low" << QRgb(0xFF1E1E1E) << 0.45;
        QTest::newRow("dark container") << true << "container" << QRgb(0xFF272727) << 0.4;
        QTest::newRow("dark high") << true << "high" << QRgb(0xFF323232) << 0.35;
        QTest::newRow("dark highest") << true << "highest" << QRgb(0xFF3D3D3D) << 0.3;
    }
    void softeningTable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QRgb, target);
        QFETCH(double, fraction);
        // From a known colour, a blend shows both the target and the fraction in every channel.
        const QColor from(200, 0, 100);
        const ColorScheme out = softened(filled(dark ? Brightness::dark : Brightness::light, from));
        const QColor t = QColor::fromRgb(target);
        // Light surface, for example: red 200 + 55 * 0.55 = 230.25 gives 230, green 255 * 0.55 =
        // 140.25 gives 140, blue 100 + 155 * 0.55 = 185.25 gives 185. Green has no base term
        // because the starting green is 0.
        const QColor expected(qRound(200 + (t.red() - 200) * fraction), qRound(t.green() * fraction),
                              qRound(100 + (t.blue() - 100) * fraction));
        // Names are compared because QColor keeps 16 bits per channel and its equality sees them
        // all, while name() rounds both sides to the 8 bits computed above.
        QCOMPARE(roleOf(out, role).name(), expected.name());
    }

    // Background stays while surface moves, so the two may differ in a softened scheme even where
    // a seed gave them one colour.
    void softeningLeavesAccentsAlone()
    {
        const ColorScheme raw = ColorScheme::fromSeed(0xFFED1C24, Brightness::light);
        const ColorScheme soft = softened(raw);
        QCOMPARE(soft.primary, raw.primary);
        QCOMPARE(soft.onSurface, raw.onSurface);
        QCOMPARE(soft.background, raw.background);
        QVERIFY(soft.surface != raw.surface);
    }

    // A fixed hue made readable: reaches the ratio by moving away from the background's side,
    // no further than needed, keeping its hue; left as it is when it already reads.
    void readableOn_data()
    {
        QTest::addColumn<QColor>("fg");
        QTest::addColumn<QColor>("bg");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("navy on white reads") << QColor(0x1A, 0x23, 0x7E) << QColor(Qt::white) << 4.5 << true;
        QTest::newRow("amber on white") << QColor(0xFF, 0xA0, 0x00) << QColor(Qt::white) << 4.5 << false;
        QTest::newRow("amber under an icon") << QColor(0xFF, 0xA0, 0x00) << QColor(Qt::white) << 3.0 << false;
        QTest::newRow("green on dark") << QColor(0x2E, 0x7D, 0x32) << QColor(0x12, 0x12, 0x12) << 4.5 << false;
        QTest::newRow("navy on dark") << QColor(0x1A, 0x23, 0x7E) << QColor(0x1E, 0x1E, 0x1E) << 4.5 << false;
        QTest::newRow("grey outline on dark") << QColor(0x79, 0x74, 0x7E) << QColor(0x14, 0x12, 0x18) << 4.5 << false;
        QTest::newRow("red on its light tint") << QColor(0xF4, 0x43, 0x36) << QColor(0xFD, 0xE3, 0xE1) << 4.5 << false;
        QTest::newRow("faded white on blue") << QColor(255, 255, 255, 179) << QColor(0x19, 0x76, 0xD2) << 4.5 << false;
        // The tightest case: on #777777 white reaches only about 4.48, while black reaches about
        // 4.69, so darkening is the one way to 4.5.
        QTest::newRow("mid grey background") << QColor(0x80, 0x80, 0x80) << QColor(0x77, 0x77, 0x77) << 4.5 << false;
    }
    void readableOn()
    {
        QFETCH(QColor, fg);
        QFETCH(QColor, bg);
        QFETCH(double, ratio);
        QFETCH(bool, unchanged);
        const QColor out = colormath::readableOn(fg, bg, ratio);
        // Holds for the half-transparent row too: the result is a solid colour, so its contrast
        // does not depend on what lies beneath.
        QCOMPARE(out.alpha(), 255);
        const double reached = colormath::contrastRatio(out, bg);
        QVERIFY2(reached >= ratio, qPrintable(QStringLiteral("%1 on %2 = %3").arg(out.name(), bg.name()).arg(reached)));
        // The checks below demand that the colour has moved, so a row that already reads ends
        // here.
        if (unchanged) {
            QCOMPARE(out, fg);
            return;
        }
        QVERIFY(out != fg);
        // Towards black on a light background, towards white on a dark one, from the colour as
        // it shows over the background.
        QColor opaque = fg;
        // The alpha goes into the blend once, as the fraction. For an opaque colour that fraction
        // is 1 and the blend is the colour itself.
        opaque.setAlpha(255);
        const QColor seen = colormath::blend(bg, opaque, fg.alphaF());
        // Black and white contrast equally, at about 4.58, with a luminance near 0.179, so this
        // threshold picks the side with more room. The blue #1976D2, at about 0.178, still counts
        // as dark, and #777777, at about 0.184, as light.
        const bool lightBg = colormath::relativeLuminance(bg) > 0.18;
        // One comparison covers both directions: the result must be darker than the seen colour
        // exactly when the background is light.
        QCOMPARE(colormath::toneOf(out) < colormath::toneOf(seen), lightBg);
        // Only as far as needed (black and white may overshoot: they are the ends).
        if (out.lightness() > 0 && out.lightness() < 255)
            QVERIFY2(reached < ratio + 0.2, qPrintable(QString::number(reached)));
        const auto before = colormath::toOkLch(fg);
        const auto after = colormath::toOkLch(out);
        // Near grey the hue angle swings on rounding alone, so it is compared only where both
        // colours keep enough chroma. The grey and white rows skip this check.
        if (before.chroma > 0.05 && after.chroma > 0.02) {
            // The remainder takes the short way round the circle: hues of 350 and 10 differ by
            // 340, which becomes 20.
            const double turn = std::abs(std::remainder(after.hue - before.hue, 360.0));
            QVERIFY2(turn < 15, qPrintable(QString::number(turn)));
        }
    }
};

// QColor needs no GUI application, so the test runs without a display. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstColorScheme)
#include "tst_color_scheme.moc"
