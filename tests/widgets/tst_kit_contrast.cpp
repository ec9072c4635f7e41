// Each kit widget, on a card of the page, keeps its texts and icons readable in both schemes,
// with high contrast on and off and over light, dark and grey accents.
#include "contrast_audit.h"
#include "screens/options/settings_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/card.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_strip.h"
#include "widgets/kit/text_style.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Build = std::function<QWidget *()>;

// Theme variants: both schemes, high contrast off and on, over a light (sunflower), a dark
// (midnight), a grey (silver) and a saturated (red) accent.
struct Variant {
    const char *name;
    bool dark;
    bool highContrast;
    // Opaque accent the scheme is built from, as 0xAARRGGBB: 0xFFFFC107 is alpha FF, red FF, green
    // C1, blue 07.
    QRgb seed;
};
// Six picked combinations, not the full product: two schemes, two contrast settings and four seeds
// would make 16. Silver is tried only in light and midnight only in dark. Test rows refer to an
// entry by its index.
const Variant kVariants[] = {
    {"light red", false, false, 0xFFF44336},       {"dark red", true, false, 0xFFF44336},
    {"light sunflower", false, false, 0xFFFFC107}, {"dark sunflower HC", true, true, 0xFFFFC107},
    {"light silver HC", false, true, 0xFF9E9E9E},  {"dark midnight", true, false, 0xFF1A237E},
};

// A named recipe for a group of widgets. It stores a builder instead of the widgets, because they
// have to be created again for each variant, after its theme has been applied.
struct Sample {
    const char *name;
    Build build;
};

// The strip has no parent here; the card's layout adopts it later. Choosing index 1 leaves
// unselected tabs on both sides of the selected one.
QWidget *tabStrip(int width)
{
    auto *tabs = new TabStrip;
    for (const char *label : {"Overview", "Teams", "Predictions", "Picklist", "Compare", "Matches"})
        tabs->addTab(QString::fromLatin1(label));
    tabs->setCurrentIndex(1);
    // Narrow, the strip shows its scroll arrows.
    tabs->setFixedWidth(width);
    return tabs;
}

// Adding a widget to the layout makes the box its parent, so deleting the box deletes the whole
// column.
QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

// The list is made on the first call and kept for the whole run. It holds only names and builders,
// so no widget exists until a builder is called. Test rows store positions in it, so it must not
// change during a run.
const QList<Sample> &samples()
{
    static const QList<Sample> list = {
        {"buttons",
         [] {
             return column({makeButton(QStringLiteral("Filled"), ButtonVariant::filled),
                            makeButton(QStringLiteral("Tonal"), ButtonVariant::tonal),
                            makeButton(QStringLiteral("Outlined"), ButtonVariant::outlined),
                            makeButton(QStringLiteral("Text"), ButtonVariant::text),
                            makeButton(QStringLiteral("Delete"), ButtonVariant::outlined, nullptr, true),
                            new BusyButton(QStringLiteral("Save"))});
         }},
        {"chips",
         [] {
             auto *selected = new Chip(QStringLiteral("Selected"), QStringLiteral("check"));
             selected->setSelectable(true);
             selected->setSelected(true);
             return column({new Chip(QStringLiteral("Plain"), QStringLiteral("star")), selected});
         }},
        {"segmented button",
         [] {
             auto *segments = new SegmentedButton;
             segments->addSegment(QStringLiteral("Auto"));
             segments->addSegment(QStringLiteral("Light"));
             segments->addSegment(QStringLiteral("Dark"));
             segments->setCurrentIndex(2);
             return segments;
         }},
        {"fields",
         [] {
             // A line edit draws its placeholder only while it is empty, so the hint and the
             // filled field put two kinds of text to the test.
             auto *hint = new QLineEdit;
             hint->setPlaceholderText(QStringLiteral("Display Name"));
             auto *filled = new QLineEdit(QStringLiteral("Quorvel Demo"));
             auto *drop = new DropDown;
             drop->addItems({QStringLiteral("Swerve"), QStringLiteral("Tank")});
             return column({hint, filled, drop});
         }},
        {"settings rows",
         [] {
             auto *row = new SettingsRow(QStringLiteral("format_line_spacing"), QStringLiteral("Compact Layout"),
                                         QStringLiteral("Tighter spacing"));
             row->addSwitch();
             auto *danger = new SettingsRow(QStringLiteral("delete"), QStringLiteral("Delete Account"));
             danger->setDanger(true);
             return column({row, danger});
         }},
        {"texts",
         [] {
             auto *error = new ErrorBox(QStringLiteral("error"));
             error->setMessage(QStringLiteral("Wrong password"));
             // The muted label is handed its colour when the builder runs. Built before the theme
             // change, it would be given the colour of the scheme before.
             return column(
                 {styledLabel(QStringLiteral("Title"), TextStyle::titleMedium, QFont::Bold),
                  styledLabel(QStringLiteral("Muted"), TextStyle::labelSmall, QFont::Normal, scheme().onSurfaceVariant),
                  new ElidedLabel(QStringLiteral("A long note that may be cut"), 2), error,
                  new EmptyState(QStringLiteral("inbox"), QStringLiteral("Nothing here"),
                                 QStringLiteral("Reports appear once scouted."), QStringLiteral("Scout"))});
         }},
        {"app bar and drawer items",
         [] {
             auto *bar = new AppBar;
             bar->setLeadingButton(QStringLiteral("menu"), QStringLiteral("menuButton"), QStringLiteral("Menu"));
             bar->setTitle(QStringLiteral("Analytics"), QStringLiteral("barTitle"));
             auto *selected = new DrawerItem(QStringLiteral("dashboard"), QStringLiteral("Dashboard"));
             // A button ignores setChecked() until it is checkable, so this order is needed for
             // the selected look.
             selected->setCheckable(true);
             selected->setChecked(true);
             auto *danger = new DrawerItem(QStringLiteral("logout"), QStringLiteral("Sign Out"));
             danger->setDanger(true);
             return column({bar, selected, new DrawerItem(QStringLiteral("chat"), QStringLiteral("Chat")), danger});
         }},
        {"tab strip narrow", [] { return tabStrip(260); }},
        {"tab strip wide", [] { return tabStrip(760); }},
    };
    return list;
}

} // namespace

// The rows pair each sample with each variant, 9 times 6, so 54 windows are built, shown and
// measured one after another. Rows share the application's theme, which each one sets for itself
// first.
class TstKitContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kitWidgetIsReadable_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("variant");
        for (int s = 0; s < samples().size(); ++s)
            for (int v = 0; v < int(std::size(kVariants)); ++v)
                QTest::addRow("%s, %s", samples().at(s).name, kVariants[v].name) << s << v;
    }

    void kitWidgetIsReadable()
    {
        QFETCH(int, sample);
        QFETCH(int, variant);
        const Variant &v = kVariants[variant];
        // The theme belongs to the application and stays from the row before until it is replaced,
        // so this has to come before the builder is called.
        AppTheme::apply(*qApp,
                        v.dark ? AppTheme::buildDark(false, v.highContrast, v.seed)
                               : AppTheme::buildLight(false, v.highContrast, v.seed));
        // Built in the theme, as pages build their parts.
        QWidget window;
        window.setAutoFillBackground(true);
        // The window lives on the stack and owns the card through this layout, so a failed check,
        // which returns early, still deletes the widgets of the row.
        auto *layout = new QVBoxLayout(&window);
        auto *card = new Card;
        card->body()->addWidget(samples().at(sample).build());
        layout->addWidget(card);
        layout->addStretch(1);
        window.resize(800, 700);
        window.show();
        // Waits until the window is on screen, so that the audit meets widgets that are laid out
        // and visible.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int measured = 0;
        const QList<ContrastIssue> issues = auditContrast(&window, &measured);
        // If nothing were measured, the list of issues would be empty too and the row would pass
        // without testing anything, so the count is checked first.
        QVERIFY2(measured > 0, "nothing was measured");
        QVERIFY2(issues.isEmpty(), qPrintable(QLatin1Char('\n') + contrastReport(issues)));
    }
};

QTEST_MAIN(TstKitContrast)
#include "tst_kit_contrast.moc"
