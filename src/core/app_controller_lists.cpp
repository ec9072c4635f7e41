// The stored lists: read at start, written whole on every change, removed by the local clears.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "base/json_read.h"
#include "services/local_store.h"
#include "platform/large_pages.h"

#include <QFuture>
#include <QJsonDocument>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace quorvel {

namespace keys = controller_keys;

namespace {

template<typename T>
QList<T> readElements(const QJsonArray &array)
{
    if constexpr (requires { T::listFromJson(array); }) {
        return T::listFromJson(array);
    } else {
        QList<T> list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (!element.isObject())
                throw JsonReadError("an element is not a JSON object");
            list.append(T::fromJson(element.toObject()));
        }
        return list;
    }
}

// A report list stored one element per report, decoded straight into its place: every report of
// the list is made at once (in memory the system may back with large pages) and each part of the
// elements is read into its own reports, so parts can be read on several threads at once.
template<typename T>
class ReportListDecoding final : public PreferencesStore::ArrayDecoding {
public:
    explicit ReportListDecoding(qsizetype size)
    {
        // Room beyond the stored reports, so the first adds after a start do not move the list.
        list_.reserve(size + std::max<qsizetype>(size / 8, 64));
        adviseLargePages(list_.data(), std::size_t(size) * sizeof(T));
        list_.resize(size);
        reports_ = list_.data(); // taken once: the parts' threads never call the list's own data()
    }

    bool decode(const QList<QByteArray> &elements, qsizetype from) override
    {
        if (from < 0 || from > list_.size() - elements.size())
            return false;
        return T::readElements(elements, 0, elements.size(), reports_ + from);
    }

    // In the form loadList takes it.
    std::any finish() override { return std::any(std::optional<QList<T>>(std::move(list_))); }

private:
    QList<T> list_;
    T *reports_ = nullptr;
};

// The elements read here, chunks of them in parallel; nothing when an element cannot be read.
template<typename T>
std::optional<QList<T>> readStoredElements(const QList<QByteArray> &elements)
{
    constexpr qsizetype kLeastPerChunk = 512;
    const qsizetype n = elements.size();
    const qsizetype chunks =
        std::clamp<qsizetype>(n / kLeastPerChunk, 1, std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    ReportListDecoding<T> decoding(n);
    // The first chunk is read here while the others are read in the pool.
    QList<QFuture<bool>> others;
    for (qsizetype c = 1; c < chunks; ++c) {
        const qsizetype from = n * c / chunks;
        const qsizetype count = n * (c + 1) / chunks - from;
        others.append(QtConcurrent::run([&decoding, &elements, from, count] {
            return decoding.decode(elements.mid(from, count), from);
        }));
    }
    bool read = decoding.decode(elements.mid(0, n / chunks), 0);
    for (QFuture<bool> &part : others)
        read = part.result() && read;
    if (!read)
        return std::nullopt;
    return std::any_cast<std::optional<QList<T>>>(decoding.finish());
}

// A list that cannot be read, or holds one element that cannot be read, loads as empty.
template<typename T>
QList<T> loadList(PreferencesStore &store, const QString &key)
{
    if (!store.contains(key))
        return {};
    if constexpr (requires(const QList<QByteArray> &e, T *out) { T::readElements(e, 0, 0, out); }) {
        // Decoded while the store read it (storedListDecoders), else read here. When an element
        // cannot be read the whole text is read below, for the same outcome and the same message
        // as before.
        if (std::optional<std::any> decoded = store.takeDecoded(key)) {
            if (auto *list = std::any_cast<std::optional<QList<T>>>(&*decoded); list && *list)
                return std::move(**list);
        }
        if (const std::optional<QList<QByteArray>> elements = store.getArrayElements(key)) {
            if (std::optional<QList<T>> list = readStoredElements<T>(*elements))
                return std::move(*list);
        }
    }
    const std::optional<QByteArray> text = store.getText(key);
    try {
        if (!text)
            throw JsonReadError("the stored value is not text");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
        if (error.error != QJsonParseError::NoError)
            throw JsonReadError(
                (error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset)).toStdString());
        if (!doc.isArray())
            throw JsonReadError("not a JSON array");
        return readElements<T>(doc.array());
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote() << QStringLiteral("AppController._loadList: failed to parse \"%1\": %2")
                                                 .arg(key, QString::fromUtf8(e.what()));
        keys::keepUnreadable(store, key, text);
        return {};
    }
}

template<typename Report>
void seedEncoded(EncodedList<Report> &encoded, const QList<Report> &list, const PreferencesStore &store,
                 const QString &key)
{
    if (std::optional<QList<QByteArray>> elements = store.getArrayElements(key))
        encoded.seed(list, *elements);
    else
        encoded.seed(list, store.getText(key).value_or(QByteArray()));
}

template<typename T>
PreferencesStore::ArrayDecoder reportListDecoder()
{
    return [](qsizetype size) -> std::unique_ptr<PreferencesStore::ArrayDecoding> {
        return std::make_unique<ReportListDecoding<T>>(size);
    };
}

} // namespace

PreferencesStore::ArrayDecoders AppController::storedListDecoders()
{
    return {
        {keys::scoutingReports, reportListDecoder<ScoutingReport>()},
        {keys::pitReports, reportListDecoder<PitScoutingReport>()},
    };
}

void AppController::loadAll(PreferencesStore &store)
{
    matches_ = loadList<MatchData>(store, keys::matches);
    scoutingReports_ = loadList<ScoutingReport>(store, keys::scoutingReports);
    pitReports_ = loadList<PitScoutingReport>(store, keys::pitReports);
    // The first change after start reuses the stored text of every report it did not touch.
    seedEncoded(encoded_->match, scoutingReports_, store, keys::scoutingReports);
    seedEncoded(encoded_->pit, pitReports_, store, keys::pitReports);
    driveReminders_ = loadList<DriveReminder>(store, keys::driveReminders);
    roster_ = loadList<RosterMember>(store, keys::roster);
    events_ = loadList<EventData>(store, keys::events);
    eventTeams_ = loadList<EventTeam>(store, keys::eventTeams);
    eventMatches_ = loadList<FrcMatch>(store, keys::eventMatches);
    savedPredictions_ = loadList<SavedPrediction>(store, keys::savedPredictions);

    const bool outboxInEarlierForm = restoreOutbox(store);
    outbox_->restoreRefused(loadList<RefusedReport>(store, keys::refusedReports));
    listsLoaded_ = true;
    // Stored again as elements. The store swaps the earlier text for them in one transaction, so
    // a refused write leaves the text as it was; a text that already reads exactly as the
    // elements would is swapped at the outbox's first change instead, the same way.
    if (outboxInEarlierForm)
        outbox_->writeQueue();
}

namespace controller_detail {

namespace {

// The encoded list's element type: a saved prediction with the list writer it needs.
struct StoredPrediction : SavedPrediction {
    static QJsonArray listToJson(const QList<StoredPrediction> &list)
    {
        QJsonArray array;
        for (const StoredPrediction &p : list)
            array.append(p.toJson());
        return array;
    }
};

} // namespace

QByteArray encodedPredictions(const QList<SavedPrediction> &list)
{
    // One cache for the process: it reuses a piece only for a record equal to the one it was made
    // from, so what it writes is right whichever controller asks.
    static EncodedList<StoredPrediction> cache;
    QList<StoredPrediction> stored;
    stored.reserve(list.size());
    for (const SavedPrediction &p : list)
        stored.append(StoredPrediction{p});
    return cache.assemble(stored);
}

} // namespace controller_detail

bool AppController::mayWriteList(const QString &key) const
{
    if (listsLoaded_)
        return true;
    // Writing now would replace what is stored with a list that never held it.
    qCWarning(lcController).noquote()
        << QStringLiteral("AppController._save: \"%1\" not written: the stored lists have not been read").arg(key);
    return false;
}

namespace controller_keys {

void keepUnreadable(PreferencesStore &store, const QString &key, const std::optional<QByteArray> &text)
{
    if (!text)
        return;
    const QString copyKey = unreadableCopy(key);
    if (store.getText(copyKey) == text)
        return;
    noteWrite(store.setText(copyKey, *text), store, copyKey);
}

} // namespace controller_keys

void AppController::writeList(const QString &key, const QJsonArray &list)
{
    writeText(key, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void AppController::writeText(const QString &key, const QByteArray &text)
{
    PreferencesStore &store = prefs();
    // Bytes equal to what the store holds are not written again (a sync that changed nothing
    // writes nothing). The store keeps the very bytes it was given, so this rarely compares more
    // than two sizes.
    if (store.getText(key) == text)
        return;
    if (!store.setText(key, text))
        throw PreferencesWriteError(QStringLiteral("AppController._save: failed to write \"%1\": %2")
                                        .arg(key, store.lastError())
                                        .toStdString());
}

void AppController::writeArray(const QString &key, const QList<QByteArray> &elements, ListChange change)
{
    // The store writes only the elements that changed, and nothing when none did.
    PreferencesStore &store = prefs();
    if (!store.setArrayText(key, elements, change))
        throw PreferencesWriteError(QStringLiteral("AppController._save: failed to write \"%1\": %2")
                                        .arg(key, store.lastError())
                                        .toStdString());
}

quint64 AppController::reportsRevision() const { return encoded_->match.revision() + encoded_->pit.revision(); }

QCoro::Task<void> AppController::removeListKeys(QStringList listKeys)
{
    PreferencesStore &store = prefs();
    for (const QString &key : listKeys) {
        if (!mayWriteList(key))
            continue;
        if (!store.remove(key))
            throw PreferencesWriteError(
                QStringLiteral("AppController: failed to remove \"%1\": %2").arg(key, store.lastError()).toStdString());
    }
    co_return;
}

QCoro::Task<void> AppController::clearLocalScoutingReports(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalScoutingReports"))
        co_return;
    scoutingReports_ = {};
    encoded_->match.distrust(); // emptied without a save
    const QStringList removed{keys::scoutingReports};
    co_await removeListKeys(removed);
    notifyListeners();
}

QCoro::Task<void> AppController::clearLocalPitReports(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalPitReports"))
        co_return;
    pitReports_ = {};
    encoded_->pit.distrust(); // emptied without a save
    const QStringList removed{keys::pitReports};
    co_await removeListKeys(removed);
    notifyListeners();
}

QCoro::Task<void> AppController::clearLocalMatches(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalMatches"))
        co_return;
    matches_ = {};
    const QStringList removed{keys::matches};
    co_await removeListKeys(removed);
    notifyListeners();
}

QCoro::Task<void> AppController::clearLocalEventData(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalEventData"))
        co_return;
    events_ = {};
    eventTeams_ = {};
    eventMatches_ = {};
    eventLists_.clear();
    const QStringList removed{keys::events, keys::eventTeams, keys::eventMatches};
    co_await removeListKeys(removed);
    notifyListeners();
}

QCoro::Task<void> AppController::clearLocalDriveReminders(SessionWork session)
{
    if (!mayChangeUnder(session, "clearLocalDriveReminders"))
        co_return;
    driveReminders_ = {};
    const QStringList removed{keys::driveReminders};
    co_await removeListKeys(removed);
    notifyListeners();
}

} // namespace quorvel
