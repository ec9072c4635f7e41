// Every tab's texts and icons stay readable in light and dark, with high contrast on and off and
// with light, dark and grey accents, after the member switched the theme while on that tab.
#include "../screens/shell/shell_world.h"

#include "app/app_frame.h"
#include "contrast_audit.h"
#include "core/app_controller.h"
#include "logic/test_data.h"
#include "services/content_host.h"
#include "stand_in_content.h"
#include "theme/app_theme.h"
#include "widgets/kit/sliding_pager.h"
#include "widgets/legal_web_content.h"

#include <QRegularExpression>
#include <QTabBar>

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct Variant {
    const char *name;
    ThemeMode mode;
    bool highContrast;
    int accent;
};

// Both schemes with high contrast off and on, over red, sunflower (a light accent), mint, silver
// (grey) and midnight (near black).
const Variant kVariants[] = {
    {"light red", ThemeMode::light, false, 0},          {"dark red", ThemeMode::dark, false, 0},
    {"light sunflower HC", ThemeMode::light, true, 13}, {"dark mint HC", ThemeMode::dark, true, 25},
    {"light silver", ThemeMode::light, false, 48},      {"dark midnight", ThemeMode::dark, false, 53},
};

class ContrastWorld : public ShellWorld {
    StandInContent content_{backend()};
    ScopedContentBase contentBase_{content_.contentBase()};
    ScopedDocumentsBase documentsBase_{backend().baseUrl().resolved(QUrl(QStringLiteral("/docs/")))};

public:
    std::unique_ptr<AppFrame> frame;

    ContrastWorld()
    {
        const TeamData team = sampleTeam();
        seedMember(kAllViews + QStringList{kSyncData}, team);
        prefs.setBool(QStringLiteral("onboardingComplete"), true);
        prefs.setBool(QStringLiteral("legal_terms_accepted"), true);
        GenerateRequest request;
        request.teamCount = 6;
        request.matchCount = 4;
        request.includeOwnTeam = true;
        request.ownTeamNumber = team.teamNumber;
        request.ownTeamId = team.id;
        request.now = DateTime::fromMicros(1'760'000'000'000'000, true);
        request.seed = 7;
        const GeneratedReports reports = buildTestReports(request);
        storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(reports.match));
        storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson(reports.pit));
        prefs.setString(QStringLiteral("selectedEventCode"), kTestEventCode);
        AppController &c = restored();
        c.setDevToolsEnabled(true);
        frame = std::make_unique<AppFrame>(c, services());
        frame->resize(1100, 2000); // tall, so that most of each page is in view
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            throw std::runtime_error("the frame was not shown");
    }
    ~ContrastWorld() { frame.reset(); }

    Shell *framedShell() const { return qobject_cast<Shell *>(frame->pageWidget()); }

    void apply(const Variant &v) const
    {
        controller->setThemeMode(v.mode);
        controller->setHighContrast(v.highContrast);
        controller->setThemeColorIndex(v.accent);
        // The page is built again in the new theme once the change has been delivered.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The picture of the old theme that fades out over the window is not what is measured.
        for (QWidget *cover : frame->findChildren<QWidget *>(QStringLiteral("themeFade")))
            delete cover;
    }
};

} // namespace

class TstThemeContrast : public QObject {
    Q_OBJECT

    QStringList problems_;

    void audit(ContrastWorld &world, const QString &where)
    {
        if (qEnvironmentVariableIsSet("QUORVEL_CONTRAST_SHOTS"))
            world.frame->grab().save(qEnvironmentVariable("QUORVEL_CONTRAST_SHOTS") + QLatin1Char('/')
                                     + QString(where).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                              QStringLiteral("_"))
                                     + QStringLiteral(".png"));
        for (const ContrastIssue &issue : auditContrast(world.frame.get()))
            problems_.append(where + QStringLiteral(": ") + issue.text());
    }

private Q_SLOTS:
    // In each variant (set while a page is shown, which is then built again): the drawer, and
    // every tab with each of its sub-tabs.
    void everyTabIsReadable()
    {
        ContrastWorld world;
        Shell *shell = world.framedShell();
        QVERIFY(shell);
        const QStringList tabs = shell->visibleTabIds();
        problems_.clear();
        for (const Variant &v : kVariants) {
            world.apply(v);
            const QString variant = QLatin1String(v.name);
            shell->openDrawer();
            QTRY_COMPARE(shell->drawer()->panel()->x(), 0);
            audit(world, variant + QStringLiteral(", drawer"));
            shell->drawer()->closeDrawer();
            QTRY_VERIFY(!shell->drawer()->isVisible());
            for (int i = 0; i < tabs.size(); ++i) {
                world.frame->scope()->navigator().setTabIndex(i);
                QWidget *page = shell->currentPage();
                QVERIFY(page);
                auto *subTabs = page->findChild<QTabBar *>();
                const int count = subTabs ? subTabs->count() : 1;
                for (int sub = 0; sub < count; ++sub) {
                    QString where = variant + QStringLiteral(", ") + tabs.at(i);
                    if (subTabs) {
                        subTabs->setCurrentIndex(sub);
                        where += QStringLiteral(" / ") + subTabs->tabText(sub);
                        // A sliding pager shows the sub-tab once it rests.
                        if (auto *pager = page->findChild<SlidingPager *>())
                            QTRY_VERIFY(!pager->isMoving());
                    }
                    audit(world, where);
                }
            }
        }
        problems_.removeDuplicates();
        for (const QString &problem : std::as_const(problems_))
            qWarning().noquote() << problem;
        QVERIFY2(problems_.isEmpty(),
                 qPrintable(QStringLiteral("%1 texts or icons are hard to read").arg(problems_.size())));
    }
};

QTEST_MAIN(TstThemeContrast)
#include "tst_theme_contrast.moc"
