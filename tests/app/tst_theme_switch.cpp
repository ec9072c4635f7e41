// Theme changes while the whole program is on screen: the frame with the real shell, its drawer
// and every tab, switched through every theme mode, high contrast and several accents. Run under
// the sanitizer build, this catches widgets deleted while Qt is still restyling them.
#include "../screens/shell/shell_world.h"

#include "app/app_frame.h"
#include "core/app_controller.h"
#include "screens/options/settings_parts.h"
#include "screens/options/swatch_grid.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/segmented_button.h"
#include "services/content_host.h"
#include "stand_in_content.h"
#include "widgets/legal_web_content.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One step of a walk through the appearance settings.
struct ThemeStep {
    ThemeMode mode;
    bool highContrast;
    int accent;
};

const QList<ThemeStep> kSteps{
    {ThemeMode::dark, false, 0},   {ThemeMode::light, false, 0},  {ThemeMode::system, false, 0},
    {ThemeMode::dark, true, 0},    {ThemeMode::dark, true, 13},   {ThemeMode::light, true, 13},
    {ThemeMode::light, false, 30}, {ThemeMode::dark, false, 53},  {ThemeMode::light, false, 48},
    {ThemeMode::dark, true, 25},   {ThemeMode::system, true, 41}, {ThemeMode::light, false, 0},
};

class FrameWorld : public ShellWorld {
    StandInContent content_{backend()};
    ScopedContentBase contentBase_{content_.contentBase()};
    ScopedDocumentsBase documentsBase_{backend().baseUrl().resolved(QUrl(QStringLiteral("/docs/")))};

public:
    std::unique_ptr<AppFrame> frame;

    // A member with every tab and developer mode, or a guest on a fresh profile (onboarding).
    explicit FrameWorld(bool member = true)
    {
        if (member) {
            seedMember(kAllViews + QStringList{kSyncData}, sampleTeam());
            prefs.setBool(QStringLiteral("onboardingComplete"), true);
        }
        AppController &c = restored();
        c.setDevToolsEnabled(member);
        frame = std::make_unique<AppFrame>(c, services());
        frame->resize(1100, 760);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            throw std::runtime_error("the frame was not shown");
    }
    ~FrameWorld() { frame.reset(); }

    Shell *framedShell() const { return qobject_cast<Shell *>(frame->pageWidget()); }
    Navigator &frameNavigator() const { return frame->scope()->navigator(); }

    // One setting at a time, as a member changes them, then whatever the change set off.
    void apply(const ThemeStep &step) const
    {
        controller->setThemeMode(step.mode);
        controller->setHighContrast(step.highContrast);
        controller->setThemeColorIndex(step.accent);
        QCoreApplication::processEvents();
    }
};

template<typename T>
T *pageControl(Shell *shell, const QString &name = QString())
{
    return shell->currentPage() ? shell->currentPage()->findChild<T *>(name) : nullptr;
}

// The theme the frame should show for a step, as the application would build it.
Theme expectedTheme(const ThemeStep &step)
{
    const Brightness b = AppTheme::brightnessForMode(themeModeName(step.mode), AppTheme::systemBrightness());
    const QRgb seed = seedColorForIndex(step.accent);
    return b == Brightness::dark ? AppTheme::buildDark(false, step.highContrast, seed)
                                 : AppTheme::buildLight(false, step.highContrast, seed);
}

} // namespace

class TstThemeSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every tab in turn, with the drawer built, through two steps of the walk each (one dark, one
    // light), so that the walk as a whole goes through every step.
    void everyTabSurvivesThemeChanges()
    {
        FrameWorld world;
        Shell *shell = world.framedShell();
        QVERIFY(shell);
        const QStringList tabs = shell->visibleTabIds();
        QCOMPARE(tabs.size(), 11);
        shell->openDrawer();
        constexpr int kStepsPerTab = 2;
        for (int i = 0; i < tabs.size(); ++i) {
            world.frameNavigator().setTabIndex(i);
            QCOMPARE(shell->currentTabId(), tabs.at(i));
            for (int k = 0; k < kStepsPerTab; ++k) {
                const ThemeStep &step = kSteps.at((i * kStepsPerTab + k) % kSteps.size());
                world.apply(step);
                QVERIFY2(world.framedShell() == shell, qPrintable(tabs.at(i)));
                QCOMPARE(AppTheme::current().scheme.primary, expectedTheme(step).scheme.primary);
            }
        }
        // The drawer was rebuilt in the last theme and still lists every tab.
        Drawer *drawer = shell->drawer();
        QVERIFY(drawer);
        QCOMPARE(drawer->destinationCount(), tabs.size());
        // No page asked for an icon the table lacks (it would show a letter).
        QVERIFY2(Icons::unresolvedNamesAsked().isEmpty(), qPrintable(Icons::unresolvedNamesAsked().join(u", ")));
    }

    // A fresh profile: the onboarding pages follow the theme too.
    void onboardingSurvivesThemeChanges()
    {
        FrameWorld world(false);
        QCOMPARE(world.frame->page(), AppFrame::Page::onboarding);
        const QList<ThemeStep> steps = kSteps.mid(0, 6);
        for (const ThemeStep &step : steps)
            world.apply(step);
        QCOMPARE(world.frame->page(), AppFrame::Page::onboarding);
        QCOMPARE(AppTheme::current().scheme.primary, expectedTheme(steps.last()).scheme.primary);
    }

    // The member's own path: the Options page's controls, clicked while that page is shown. The
    // page is built again in each new theme, so each control is looked up afresh.
    void optionsControlsSwitchTheme()
    {
        FrameWorld world;
        Shell *shell = world.framedShell();
        shell->openDrawer();
        world.frameNavigator().setTabIndex(int(shell->visibleTabIds().indexOf(QStringLiteral("settings"))));

        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::system, ThemeMode::dark}) {
            auto *modes = pageControl<SegmentedButton>(shell, QStringLiteral("themeModeSegments"));
            QVERIFY(modes);
            QTest::mouseClick(modes->segmentButton(int(mode)), Qt::LeftButton); // Auto, Light, Dark
            QCoreApplication::processEvents();
            QCOMPARE(world.controller->themeMode(), mode);
        }
        QVERIFY(AppTheme::current().isDark());

        for (int index : {13, 30, 53, 0}) {
            auto *grid = pageControl<ColorSwatchGrid>(shell);
            QVERIFY(grid);
            QPointer<QWidget> before = shell->currentPage();
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatchRect(index).center());
            QCoreApplication::processEvents();
            QCOMPARE(world.controller->themeColorIndex(), index);
            QVERIFY(!before); // built again in the new colours
            QVERIFY(shell->currentPage());
        }
        for (bool on : {true, false}) {
            auto *contrast = pageControl<SettingsRow>(shell, QStringLiteral("highContrastRow"));
            QVERIFY(contrast);
            QTest::mouseClick(contrast->toggle(), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(world.controller->highContrast(), on);
        }
        QCOMPARE(shell->currentTabId(), QStringLiteral("settings"));
    }
};

QTEST_MAIN(TstThemeSwitch)
#include "tst_theme_switch.moc"
