#pragma once

// A controller over a real SQLite preferences file with a season of match reports stored, and
// the plain write of a list's bytes that adding to it is measured against (bench_report_store,
// bench_stalls).

#include "bench_reports.h"
#include "core/app_controller.h"
#include "core/encoded_list.h"
#include "modules/module_engine.h"
#include "platform/sqlite_preferences_store.h"
#include "services/report_op.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/device_key_service.h"
#include "services/notification_service.h"
#include "services/oac_service.h"
#include "services/sync_service.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace quorvel::bench {

class MemorySecrets final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
};

struct Services {
    MemorySecrets secrets;
    DeviceKeyService keys{secrets};
    OacService oac{secrets, keys};
    AuthService auth{secrets, oac};
    SyncService sync{auth};
    ChatService chat{auth};
    NotificationService notifications;
    ModuleEngine engine{sync};
};

inline QList<ScoutingReport> reports(int count)
{
    QList<ScoutingReport> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(makeMatchReport(i));
    return list;
}

inline QByteArray encodeWhole(const QList<ScoutingReport> &list)
{
    return QJsonDocument(ScoutingReport::listToJson(list)).toJson(QJsonDocument::Compact);
}

struct World {
    QTemporaryDir dir;
    SqlitePreferencesStore store{dir.filePath(QStringLiteral("p.sqlite"))};
    Services services;
    std::unique_ptr<AppController> controller;

    // The list stored as the previous version left it (one text), or as one element per report;
    // `waiting` report creations in the outbox, stored as one text.
    explicit World(int stored, bool asElements = false, int waiting = 0)
    {
        if (waiting > 0) {
            QJsonArray ops;
            for (int i = 0; i < waiting; ++i) {
                const ScoutingReport report = makeMatchReport(200000 + i);
                ops.append(PendingReportOp{ReportKind::match, ReportChange::create, report.id, report.toJson()}.toJson());
            }
            store.setText(QStringLiteral("pendingReportOps"), QJsonDocument(ops).toJson(QJsonDocument::Compact));
        }
        if (stored > 0 && asElements)
            store.setArrayText(QStringLiteral("scoutingReports"),
                               *EncodedList<ScoutingReport>::splitArray(encodeWhole(reports(stored))));
        else if (stored > 0)
            store.setString(QStringLiteral("scoutingReports"), QString::fromUtf8(encodeWhole(reports(stored))));
        controller = restore();
    }
    std::unique_ptr<AppController> restore()
    {
        auto c = std::make_unique<AppController>(services.engine, LocalStore(store), services.sync, services.auth,
                                                 services.chat, services.notifications, store);
        c->restoreLocalState();
        return c;
    }
};

// The program started again on a world's file: a new connection reads what the world stored (its
// own controller is gone first, as a closed program's is).
struct Restarted {
    SqlitePreferencesStore store;
    AppController controller;
    explicit Restarted(World &world)
        : store((world.controller.reset(), world.dir.filePath(QStringLiteral("p.sqlite"))),
                AppController::storedListDecoders())
        , controller(world.services.engine, LocalStore(store), world.services.sync, world.services.auth,
                     world.services.chat, world.services.notifications, store)
    {
        controller.restoreLocalState();
    }
};

inline double msPer(int rounds, const std::function<void(int)> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        step(i);
    return double(timer.nsecsElapsed()) / rounds / 1e6;
}

// What an add writes: the list of n + 1 reports over the list of n. The two are written in
// turn, so each write replaces a stored value of another size; rewriting the very same bytes
// would let SQLite skip the pages that did not change.
inline double writeAlone(int n, int rounds)
{
    World world(0);
    const QByteArray texts[2] = {encodeWhole(reports(n)), encodeWhole(reports(n + 1))};
    world.store.setText(QStringLiteral("benchBytes"), texts[0]);
    return msPer(rounds, [&](int i) { world.store.setText(QStringLiteral("benchBytes"), texts[(i + 1) % 2]); });
}

// What an add stores now, each its own write as an add makes them: its report appended to the
// stored array of n, and its operation appended to the outbox's stored queue.
inline double writeAddAlone(int n, int rounds)
{
    World world(0);
    QList<ScoutingReport> all = reports(n + rounds);
    QList<QByteArray> elements = *EncodedList<ScoutingReport>::splitArray(encodeWhole(all));
    QList<QByteArray> stored = elements.mid(0, n);
    QList<QByteArray> queue;
    world.store.setArrayText(QStringLiteral("benchBytes"), stored);
    world.store.setArrayText(QStringLiteral("benchQueue"), queue);
    return msPer(rounds, [&](int i) {
        const ScoutingReport &report = all.at(n + i);
        const PendingReportOp op{ReportKind::match, ReportChange::create, report.id, report.toJson()};
        stored.append(elements.at(n + i));
        world.store.setArrayText(QStringLiteral("benchBytes"), stored);
        queue.append(QJsonDocument(op.toJson()).toJson(QJsonDocument::Compact));
        world.store.setArrayText(QStringLiteral("benchQueue"), queue);
    });
}

// One element appended to the stored array of n: the report's half of an add.
inline double writeElementAlone(int n, int rounds)
{
    World world(0);
    QList<QByteArray> elements = *EncodedList<ScoutingReport>::splitArray(encodeWhole(reports(n + rounds)));
    QList<QByteArray> stored = elements.mid(0, n);
    world.store.setArrayText(QStringLiteral("benchBytes"), stored);
    return msPer(rounds, [&](int i) {
        stored.append(elements.at(n + i));
        world.store.setArrayText(QStringLiteral("benchBytes"), stored);
    });
}

} // namespace quorvel::bench
