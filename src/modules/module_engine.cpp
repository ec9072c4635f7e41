/*
 * Reads the module manifest into a list of entries and decides whether a module is on. Loading has
 * two stages: the shipped asset is parsed first, then the server's document, if it comes in time,
 * replaces those entries. Both stages use the same parser, which swaps the list only after every
 * entry has been read, so a faulty document leaves the earlier list in place.
 */
#include "modules/module_engine.h"

#include "base/json_read.h"
#include "base/log.h"
#include "base/until_signal.h"
#include "platform/timings.h"
#include "services/sync_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <memory>

namespace quorvel {

// The server's manifest as it arrives; the engine stops waiting for it after the start-up bound.
class ManifestFetch : public QObject {
    Q_OBJECT
public:
    std::optional<QJsonObject> document;
    // Tells a fetch that ended without a document from one that is still running.
    bool done = false;

Q_SIGNALS:
    void finished();
};

namespace {

QString textOr(const QJsonObject &json, const char *key, const QString &fallback)
{
    return readStrictText(json.value(QLatin1String(key)), QLatin1String(key), fallback);
}

// Holds its own share of the fetch object, so a late answer still has somewhere to go after the
// engine has stopped waiting.
QCoro::Task<void> fetchServerManifest(QPointer<SyncService> sync, SessionWork session,
                                      std::shared_ptr<ManifestFetch> fetch)
{
    if (sync)
        fetch->document = co_await sync->fetchModuleManifest(session);
    // Document and flag must be set before the signal, because the waiting loader reads both once
    // it resumes.
    fetch->done = true;
    Q_EMIT fetch->finished();
}

} // namespace

ModuleEntry ModuleEntry::fromJson(const QJsonObject &json)
{
    ModuleEntry entry;
    entry.id = textOr(json, "id", QString());
    entry.type = textOr(json, "type", QString());
    entry.version = textOr(json, "version", QStringLiteral("1.0.0"));
    const QJsonValue schema = json.value(QLatin1String("schemaVersion"));
    if (!schema.isUndefined() && !schema.isNull()) {
        const double number = schema.toDouble();
        // Up to 2^53 a double holds every integer exactly, and the cast to qint64 stays in range.
        // 2.0 is accepted as 2, while 2.5 throws.
        if (!schema.isDouble() || number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
            throw JsonReadError("\"schemaVersion\" is not an integer");
        entry.schemaVersion = qint64(number);
    }
    const QJsonValue enabled = json.value(QLatin1String("enabled"));
    if (!enabled.isUndefined() && !enabled.isNull()) {
        if (!enabled.isBool())
            throw JsonReadError("\"enabled\" is not a boolean");
        entry.enabled = enabled.toBool();
    }
    const QJsonValue deps = json.value(QLatin1String("dependencies"));
    if (!deps.isUndefined() && !deps.isNull()) {
        if (!deps.isArray())
            throw JsonReadError("\"dependencies\" is not a list");
        for (const auto &d : deps.toArray()) {
            if (!d.isString())
                throw JsonReadError("a dependency is not text");
            entry.dependencies.append(d.toString());
        }
    }
    entry.definitionUrl = readOptionalText(json.value(QLatin1String("definitionUrl")), QStringLiteral("definitionUrl"));
    return entry;
}

QJsonObject ModuleEntry::toJson() const
{
    // A missing definitionUrl is written as an explicit null, so the object has the same keys for
    // every entry.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("version"), version},
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("dependencies"), QJsonArray::fromStringList(dependencies)},
        {QStringLiteral("definitionUrl"), definitionUrl ? QJsonValue(*definitionUrl) : QJsonValue(QJsonValue::Null)},
    };
}

bool isModuleEnabled(const ModuleEntry &entry, const QStringList &enabledModules)
{
    // A list that is not empty overrides the entry's own flag both ways: a module enabled by
    // default is off when the list lacks its id.
    if (!enabledModules.isEmpty())
        return enabledModules.contains(entry.id);
    return entry.enabled;
}

ModuleEngine::ModuleEngine(SyncService &sync, QObject *parent)
    : QObject(parent)
    , sync_(&sync)
{}

void ModuleEngine::parseManifest(const QJsonObject &document)
{
    // Entries gather in a local list, so an exception halfway through leaves entries_ untouched. A
    // document without "modules" is no fault and empties the list.
    QList<ModuleEntry> entries;
    const QJsonValue modules = document.value(QLatin1String("modules"));
    if (!modules.isUndefined() && !modules.isNull()) {
        if (!modules.isArray())
            throw JsonReadError("\"modules\" is not a list");
        for (const auto &item : modules.toArray()) {
            if (!item.isObject())
                throw JsonReadError("a module entry is not an object");
            entries.append(ModuleEntry::fromJson(item.toObject()));
        }
    }
    entries_ = entries;
}

void ModuleEngine::loadAsset()
{
    // Any fault in the shipped manifest is ignored and the entries stay as they were.
    QFile asset(assetPath_);
    if (!asset.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(asset.readAll());
    if (!doc.isObject())
        return;
    try {
        parseManifest(doc.object());
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> ModuleEngine::loadManifest(SessionWork session)
{
    loadAsset();
    if (!sync_)
        co_return;
    // The engine may be destroyed while the coroutine is suspended, so this guard has to be tested
    // before any member is used again.
    QPointer<ModuleEngine> self(this);
    // A slow server must not hold up the start: past the bound it counts as no answer.
    auto fetch = std::make_shared<ManifestFetch>();
    // The task is not awaited: it starts at once and goes on by itself, which lets the wait below
    // end before the fetch does.
    fetchServerManifest(sync_, session, fetch);
    // A fetch that ended without suspending has already sent its signal, and waiting for it now
    // would use up the whole bound.
    if (!fetch->done)
        co_await untilSignal(fetch.get(), &ManifestFetch::finished, Timings::current().startupNetworkBound);
    // Past the bound the flag is still false and the shipped entries stay; an answer that arrives
    // later is not applied.
    if (!self || !fetch->done || !fetch->document)
        co_return;
    // A bad server manifest must not fail start-up: keep what the asset gave.
    try {
        // The server's entries replace the shipped ones as a whole; the two lists are not merged.
        parseManifest(*fetch->document);
    } catch (const std::exception &e) {
        qCWarning(lcModules).noquote() << QStringLiteral("ModuleEngine: bad server manifest: ")
                + QString::fromUtf8(e.what());
    }
}

} // namespace quorvel

#include "module_engine.moc"
