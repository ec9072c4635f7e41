// Figures for the scouting forms, offscreen, with 5,000 stored match reports: a Submit of the
// match form to its success message against addScoutingReport alone (side by side, limit 1.2x),
// the trait picker's filter per keystroke (limit 50 us), and with 20 programs and 40 traits the
// pit form built, the pit sheet opened and its first switch to edit mode (limit 30 ms each).
#include "app/app_scope.h"
#include "bench_reports.h"
#include "core/app_controller.h"
#include "logic/scouting_forms.h"
#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "modules/module_engine.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/sqlite_preferences_store.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_report_modal.h"
#include "screens/scouting/pit_scouting_form.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/deep_link_service.h"
#include "services/device_key_service.h"
#include "services/loading_task_controller.h"
#include "services/network_logger.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "widgets/scouting/pit_inputs_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace quorvel;
using bench::makeMatchReport;

namespace {

constexpr int kStored = 5000;

class MemorySecrets final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (values_.contains(key))
            co_return values_.value(key);
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        values_.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        values_.remove(key);
        co_return true;
    }

private:
    QHash<QString, QString> values_;
};

// A controller with 5,000 stored reports and the right to submit, in a scope as the frame has it.
struct World {
    QTemporaryDir dir;
    SqlitePreferencesStore store{dir.filePath(QStringLiteral("p.sqlite"))};
    MemorySecrets secrets;
    DeviceKeyService keys{secrets};
    OacService oac{secrets, keys};
    AuthService auth{secrets, oac};
    SyncService sync{auth};
    ChatService chat{auth};
    NotificationService notifications;
    ModuleEngine engine{sync};
    NetworkLogger logger;
    DeepLinkService deepLinks;
    LoadingTaskController tasks;
    SystemConnectivity connectivity;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<AppScope> scope;

    World()
    {
        QList<ScoutingReport> reports;
        for (int i = 0; i < kStored; ++i)
            reports.append(makeMatchReport(i));
        store.setString(
            QStringLiteral("scoutingReports"),
            QString::fromUtf8(QJsonDocument(ScoutingReport::listToJson(reports)).toJson(QJsonDocument::Compact)));
        store.setString(QStringLiteral("serverPermissions"), QStringLiteral("[\"submit_match_report\"]"));
        controller = std::make_unique<AppController>(engine, LocalStore(store), sync, auth, chat, notifications, store);
        controller->restoreLocalState();
        scope = std::make_unique<AppScope>(*controller,
                                           AppServices{.preferences = store,
                                                       .deviceKeys = keys,
                                                       .oac = oac,
                                                       .auth = auth,
                                                       .networkLogger = logger,
                                                       .sync = sync,
                                                       .chat = chat,
                                                       .notifications = notifications,
                                                       .deepLinks = deepLinks,
                                                       .loadingTasks = tasks,
                                                       .connectivity = connectivity});
        scope->resize(560, 900);
    }
};

// One Submit of the numbers `i` stands for, from the click to the success message (the form
// empties itself then).
double submitOnce(MatchScoutingForm *form, int i)
{
    form->teamField()->setText(QString::number(100 + i));
    form->matchField()->setText(QString::number(1 + i));
    QElapsedTimer timer;
    timer.start();
    form->submit();
    while (!form->teamField()->text().isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    if (!form->teamField()->text().isEmpty())
        std::printf("the submit did not end\n");
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same report a Submit of the empty form with the numbers `i` stands for stores, stored
// through addScoutingReport alone.
double addOnce(World &world, int i)
{
    AppController &c = *world.controller;
    const ReportAuthor author{QUuid::createUuid().toString(QUuid::WithoutBraces),
                              QStringLiteral("team-1"),
                              c.selectedEventCode(),
                              c.userId(),
                              c.username(),
                              Clock::instance().now()};
    const ScoutingReport report =
        buildMatchReport(MatchInputs(), QString::number(100 + i), QString::number(1 + i), author);
    QElapsedTimer timer;
    timer.start();
    c.addScoutingReport(c.sessionWork(), report);
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the application's event loop does between two clicks: the posted events, and the
// deletions they asked for (processEvents alone leaves those to a running loop).
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

PitScoutingReport bigPitReport()
{
    PitScoutingReport r;
    r.id = QStringLiteral("pit-big");
    r.teamNumber = QStringLiteral("254");
    r.timestamp = bench::kStart;
    for (int i = 0; i < 20; ++i)
        r.autoPrograms.append(AutoProgram()
                                  .withAlliance(i % 2 ? QStringLiteral("blue") : QStringLiteral("red"))
                                  .withStartingPosition(i % 11)
                                  .withPickupCount(i % 6)
                                  .withNotes(QStringLiteral("Path %1").arg(i)));
    const QList<RobotTraitTemplate> &catalogue = robotTraitTemplates();
    for (int i = 0; i < 40; ++i)
        r.traits.append(RobotTrait{catalogue.at(i * 2).id, defaultTraitValue(catalogue.at(i * 2))});
    return r;
}

} // namespace

static void BM_TraitFilterKeystroke(benchmark::State &state)
{
    const QStringList queries{QStringLiteral("h"), QStringLiteral("hu"), QStringLiteral("hub"), QStringLiteral("spe"),
                              QStringLiteral("climb")};
    int i = 0;
    for (auto _ : state) {
        auto found = filterTraitTemplates(robotTraitTemplates(), queries.at(i++ % queries.size()), std::nullopt);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TraitFilterKeystroke)->Unit(benchmark::kMicrosecond);

// "Built": constructed, inputs set and polished (the style sheet's rules matched for every
// widget). The summary also shows the first frame: that, laid out, shown and painted once.
// Deleting is left out of the figures.
static void showOnce(QWidget *built)
{
    built->resize(560, 900);
    built->show();
    QCoreApplication::processEvents();
}

template <typename Build>
static void runBuilt(benchmark::State &state, Build build)
{
    for (auto _ : state) {
        QWidget *built = build();
        built->ensurePolished();
        state.PauseTiming();
        delete built;
        state.ResumeTiming();
    }
}

static void BM_PitFormBuilt(benchmark::State &state)
{
    World world;
    const PitInputs inputs = pitInputsOf(bigPitReport());
    runBuilt(state, [&world, &inputs] {
        auto *form = new PitScoutingForm(*world.scope, QStringLiteral("team-1"), QStringLiteral("254"), {});
        form->editor()->setInputs(inputs);
        return form;
    });
}
BENCHMARK(BM_PitFormBuilt)->Name("PitFormBuilt/programs:20/traits:40")->Unit(benchmark::kMillisecond);

static void BM_PitSheetOpened(benchmark::State &state)
{
    World world;
    const PitScoutingReport report = bigPitReport();
    runBuilt(state, [&world, &report] { return new PitReportModal(report, *world.controller); });
}
BENCHMARK(BM_PitSheetOpened)->Name("PitSheetOpened/programs:20/traits:40")->Unit(benchmark::kMillisecond);

// The first Edit of an open sheet builds its edit page.
static void BM_PitSheetFirstEdit(benchmark::State &state)
{
    World world;
    const PitScoutingReport report = bigPitReport();
    for (auto _ : state) {
        state.PauseTiming();
        auto *modal = new PitReportModal(report, *world.controller);
        modal->ensurePolished();
        state.ResumeTiming();
        modal->setEditing(true);
        modal->ensurePolished();
        state.PauseTiming();
        delete modal;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PitSheetFirstEdit)->Name("PitSheetFirstEdit/programs:20/traits:40")->Unit(benchmark::kMillisecond);

// Submit and the bare add of the same report into the same store, measured alternately in one run
// so the ratio is one figure. Each side goes first every other round, after the events and
// deletions the other left have run, and one untimed round of each comes first: the store's first write (it turns the
// stored text into rows) and the window's first message are paid once, by neither side.
static void printSubmitRatio()
{
    constexpr int rounds = 60;
    World world;
    auto *form = new MatchScoutingForm(*world.scope, QStringLiteral("team-1"), std::nullopt, std::nullopt, {});
    world.scope->setContent(form);
    world.scope->show();
    settle();
    submitOnce(form, 0);
    addOnce(world, 0);
    settle();
    QList<double> submit;
    QList<double> alone;
    for (int i = 1; i <= rounds; ++i) {
        if (i % 2) {
            submit.append(submitOnce(form, i));
            settle();
            alone.append(addOnce(world, i));
        } else {
            alone.append(addOnce(world, i));
            settle();
            submit.append(submitOnce(form, i));
        }
        settle();
    }
    std::printf("Submit to the success message with %d stored (median of %d): %.2f ms; addScoutingReport alone, "
                "same report: %.2f ms; ratio %.2f (limit 1.2)\n",
                kStored, rounds, median(submit), median(alone), median(submit) / median(alone));

    QElapsedTimer timer;
    timer.start();
    constexpr int filters = 10000;
    int found = 0;
    for (int i = 0; i < filters; ++i)
        found += int(filterTraitTemplates(robotTraitTemplates(), i % 2 ? QStringLiteral("hub") : QStringLiteral("sp"),
                                          std::nullopt)
                         .size());
    std::printf("Trait picker filter over %lld templates: %.2f us a keystroke (limit 50)\n",
                qint64(robotTraitTemplates().size()), double(timer.nsecsElapsed()) / filters / 1e3);
    Q_UNUSED(found);

    // Median of several builds each, so one slow round on a busy machine does not decide.
    const PitScoutingReport big = bigPitReport();
    struct Figures {
        double built;
        double firstFrame;
    };
    const auto medianBuild = [](auto build) {
        QList<double> built;
        QList<double> frame;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer t;
            t.start();
            QWidget *w = build();
            w->ensurePolished();
            built.append(double(t.nsecsElapsed()) / 1e6);
            showOnce(w);
            frame.append(double(t.nsecsElapsed()) / 1e6);
            delete w;
        }
        return Figures{median(built), median(frame)};
    };
    const Figures pitForm = medianBuild([&world, &big] {
        auto *f = new PitScoutingForm(*world.scope, QStringLiteral("team-1"), QStringLiteral("254"), {});
        f->editor()->setInputs(pitInputsOf(big));
        return f;
    });
    const Figures sheet = medianBuild([&world, &big] { return new PitReportModal(big, *world.controller); });
    const Figures sheetEdit = medianBuild([&world, &big] {
        auto *m = new PitReportModal(big, *world.controller);
        m->setEditing(true);
        return m;
    });
    std::printf("20 programs and 40 traits (median of 9), built (limit 30 ms) / up to the first frame:\n"
                "  pit form %.2f / %.2f ms | pit sheet opened %.2f / %.2f ms | opened and switched to edit %.2f / "
                "%.2f ms\n",
                pitForm.built, pitForm.firstFrame, sheet.built, sheet.firstFrame, sheetEdit.built,
                sheetEdit.firstFrame);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app, AppTheme::buildLight(false, false, 0xFF0066B3));
    // A filtered run (profiling one figure) skips the side-by-side summary.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!filtered)
        printSubmitRatio();
    return 0;
}
