// Figures for the scouting forms, offscreen, with 5,000 stored match reports: a Submit of the
// match form to its success message against addScoutingReport alone (side by side, limit 1.2x),
// the trait picker's filter per keystroke (limit 50 us), and a pit sheet with 20 programs and 40
// traits built, view and edit mode both (limit 30 ms).
#include "app/app_scope.h"
#include "bench_reports.h"
#include "core/app_controller.h"
#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "modules/module_engine.h"
#include "platform/connectivity.h"
#include "platform/sqlite_preferences_store.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_report_modal.h"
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

// One Submit, from the click to the success message (the form empties itself then).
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

static void BM_PitSheet20Programs40Traits(benchmark::State &state)
{
    World world;
    const PitScoutingReport report = bigPitReport();
    for (auto _ : state) {
        auto *modal = new PitReportModal(report, *world.controller);
        modal->resize(560, 900);
        modal->ensurePolished();
        delete modal;
    }
}
BENCHMARK(BM_PitSheet20Programs40Traits)->Unit(benchmark::kMillisecond);

static void BM_PitFormEditor20Programs40Traits(benchmark::State &state)
{
    const PitInputs inputs = pitInputsOf(bigPitReport());
    for (auto _ : state) {
        auto *editor = new PitInputsEditor(false);
        editor->setInputs(inputs);
        delete editor;
    }
}
BENCHMARK(BM_PitFormEditor20Programs40Traits)->Unit(benchmark::kMillisecond);

// Submit and the bare add, measured alternately in one run so the ratio is one figure.
static void printSubmitRatio()
{
    constexpr int rounds = 20;
    World world;
    auto *form = new MatchScoutingForm(*world.scope, QStringLiteral("team-1"), std::nullopt, std::nullopt, {});
    world.scope->setContent(form);
    world.scope->show();
    QCoreApplication::processEvents();
    double submit = 0;
    double alone = 0;
    for (int i = 0; i < rounds; ++i) {
        submit += submitOnce(form, i);
        QElapsedTimer timer;
        timer.start();
        world.controller->addScoutingReport(makeMatchReport(kStored + 1000 + i));
        alone += double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
    }
    submit /= rounds;
    alone /= rounds;
    std::printf("Submit to the success message with %d stored: %.2f ms; addScoutingReport alone: %.2f ms; "
                "ratio %.2f (limit 1.2)\n",
                kStored, submit, alone, submit / alone);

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

    const PitScoutingReport big = bigPitReport();
    timer.restart();
    auto *modal = new PitReportModal(big, *world.controller);
    modal->ensurePolished();
    const double sheet = double(timer.nsecsElapsed()) / 1e6;
    delete modal;
    timer.restart();
    auto *editor = new PitInputsEditor(false);
    editor->setInputs(pitInputsOf(big));
    const double formEditor = double(timer.nsecsElapsed()) / 1e6;
    delete editor;
    std::printf("Pit sheet with 20 programs and 40 traits built: %.2f ms; pit form inputs: %.2f ms (limit 30)\n", sheet,
                formEditor);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app, AppTheme::buildLight(false, false, 0xFF0066B3));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSubmitRatio();
    return 0;
}
