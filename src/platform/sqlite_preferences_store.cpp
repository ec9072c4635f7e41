#include "platform/sqlite_preferences_store.h"

#include "base/log.h"
#include "platform/sqlite_array_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// The preferences row of an array value; its elements are in array_elements. An older reader
// does not know the type and passes over the key.
constexpr char kArrayType[] = "array";
// Room left between two elements' positions, for elements inserted between them later.
constexpr qint64 kGap = qint64(1) << 20;

QString encode(PreferencesStore::Type type, const QVariant &value)
{
    switch (type) {
    case PreferencesStore::Type::String: return value.toString();
    case PreferencesStore::Type::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PreferencesStore::Type::Int: return QString::number(value.toLongLong());
    case PreferencesStore::Type::StringList:
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QVariant decode(PreferencesStore::Type type, const QString &text)
{
    switch (type) {
    case PreferencesStore::Type::String: return text;
    case PreferencesStore::Type::Bool: return text == QLatin1String("1");
    case PreferencesStore::Type::Int: return QVariant::fromValue(text.toLongLong());
    case PreferencesStore::Type::StringList: {
        QStringList list;
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        for (const auto &item : array)
            list.append(item.toString());
        return list;
    }
    }
    return QVariant();
}

} // namespace

SqlitePreferencesStore::SqlitePreferencesStore(const QString &filePath, const ArrayDecoders &decoders,
                                               const ArrayReader &reader)
    : connectionName_(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , filePath_(filePath)
    , statements_(connectionName_)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath);
    if (!db.open()) {
        setError(db.lastError().text());
        qCWarning(lcStore).noquote() << "[PreferencesStore] cannot open" << filePath << ":" << db.lastError().text();
        return;
    }
    // A report list is one value of several megabytes. The cache holds its old pages, so
    // replacing it does not read them back from the file, and the log is folded into the file
    // (and synced) every 32 MB rather than every 4 MB, so not after each such write.
    open_ = execOnce(QStringLiteral("PRAGMA journal_mode=WAL")) && execOnce(QStringLiteral("PRAGMA synchronous=NORMAL"))
        && execOnce(QStringLiteral("PRAGMA cache_size=-32768"))
        && execOnce(QStringLiteral("PRAGMA wal_autocheckpoint=8192"))
        && execOnce(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                                   "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL)"))
        && execOnce(QStringLiteral("CREATE TABLE IF NOT EXISTS array_elements (key TEXT NOT NULL, pos INTEGER NOT "
                                   "NULL, element TEXT NOT NULL, PRIMARY KEY (key, pos))"));
    if (!open_)
        return;
    loadAll(decoders, reader);
    statements_.prepareWrites();
}

SqlitePreferencesStore::~SqlitePreferencesStore()
{
    if (arrays_.isValid()) // not once its result was taken: waiting on it then never ends
        arrays_.waitForFinished();
    statements_.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QString SqlitePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

bool SqlitePreferencesStore::execOnce(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.exec(sql)) {
        setError(query.lastError().text());
        return false;
    }
    return true;
}

bool SqlitePreferencesStore::exec(const QString &sql, const QVariantList &values)
{
    QString error;
    if (statements_.run(sql, values, &error))
        return true;
    setError(error);
    return false;
}

bool SqlitePreferencesStore::inTransaction(const std::function<bool()> &writes)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) {
        setError(db.lastError().text());
        return false;
    }
    if (writes() && db.commit())
        return true;
    if (db.lastError().isValid())
        setError(db.lastError().text());
    db.rollback();
    return false;
}

void SqlitePreferencesStore::loadAll(const ArrayDecoders &decoders, const ArrayReader &reader)
{
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT key, type, CAST(value AS BLOB) FROM preferences ORDER BY rowid"))) {
        setError(query.lastError().text());
        return;
    }
    while (query.next()) {
        const QString typeText = query.value(1).toString();
        if (typeText == QLatin1String(kArrayType)) {
            // Its place in the order now; its elements when they have been read.
            const QString key = query.value(0).toString();
            loadArray(key, {});
            arrayKeys_.append(key);
            continue;
        }
        const auto type = typeFromName(typeText);
        if (!type)
            continue;
        // Text stays the UTF-8 bytes the file holds: a long list is read without a detour
        // through UTF-16, and converted only when asked for as a QString.
        const QByteArray bytes = query.value(2).toByteArray();
        loadEntry(query.value(0).toString(),
                  Entry{*type, *type == Type::String ? QVariant(bytes) : decode(*type, QString::fromUtf8(bytes))});
    }
    if (arrayKeys_.isEmpty())
        return;
    // Tens of thousands of element rows (a season's reports) are read, and decoded, on another
    // thread while the program carries on starting; the first use of the store waits for them.
    arrays_ = QtConcurrent::run(reader, filePath_, decoders);
    setSettling(arrayKeys_);
}

void SqlitePreferencesStore::settle()
{
    StoredArrays arrays = arrays_.takeResult();
    if (!arrays.error.isEmpty()) {
        qCWarning(lcStore).noquote() << "[PreferencesStore] cannot read the array values in the background:"
                                     << arrays.error;
        arrays = readArraysHere();
    }
    if (!arrays.error.isEmpty()) {
        // The arrays would look empty, and the next write of one would replace what the file
        // holds: nothing is written to this file any more.
        setError(arrays.error);
        open_ = false;
        qCWarning(lcStore).noquote() << "[PreferencesStore] cannot read the array values:" << arrays.error
                                     << "- the preferences file takes no more writes";
    }
    for (const QString &key : std::as_const(arrayKeys_)) {
        loadArray(key, arrays.elements.value(key));
        positions_.insert(key, arrays.positions.value(key)); // an empty array has no rows
        const auto decoded = arrays.decoded.find(key);
        if (decoded != arrays.decoded.end())
            keepDecoded(key, std::move(*decoded));
    }
    arrayKeys_.clear();
}

StoredArrays SqlitePreferencesStore::readArraysHere()
{
    StoredArrays arrays;
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT key, pos, CAST(element AS BLOB) FROM array_elements ORDER BY key, pos"))) {
        arrays.error = query.lastError().text();
        return arrays;
    }
    while (query.next()) {
        const QString key = query.value(0).toString();
        arrays.positions[key].append(query.value(1).toLongLong());
        arrays.elements[key].append(query.value(2).toByteArray());
    }
    if (query.lastError().isValid()) {
        arrays = StoredArrays();
        arrays.error = query.lastError().text();
    }
    return arrays;
}

bool SqlitePreferencesStore::persist(const QString &key, const Entry &entry)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    // A value replacing an array takes its rows with it, in the same transaction.
    if (positions_.contains(key)) {
        if (!inTransaction([&] {
                return exec(sql::deleteElements, {key})
                    && persistText(key, entry);
            }))
            return false;
        positions_.remove(key);
        return true;
    }
    return persistText(key, entry);
}

bool SqlitePreferencesStore::persistText(const QString &key, const Entry &entry)
{
    // Text given as UTF-8 bytes is bound as they are and stored as the same TEXT value a QString
    // would give.
    if (entry.value.typeId() == QMetaType::QByteArray)
        return exec(sql::upsertUtf8Value, {key, typeName(entry.type), entry.value});
    return exec(sql::upsertValue, {key, typeName(entry.type), encode(entry.type, entry.value)});
}

bool SqlitePreferencesStore::persistRemove(const QString &key)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    if (!inTransaction([&] {
            return exec(sql::deleteValue, {key})
                && exec(sql::deleteElements, {key});
        }))
        return false;
    positions_.remove(key);
    return true;
}

bool SqlitePreferencesStore::persistClear(const QStringList &kept)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    QString but;
    QVariantList keys;
    if (!kept.isEmpty()) {
        QStringList marks(kept.size(), QStringLiteral("?"));
        but = QStringLiteral(" WHERE key NOT IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        for (const QString &key : kept)
            keys.append(key);
    }
    if (!inTransaction([&] {
            return exec(QStringLiteral("DELETE FROM preferences") + but, keys)
                && exec(QStringLiteral("DELETE FROM array_elements") + but, keys);
        }))
        return false;
    positions_.removeIf([&kept](const auto &entry) { return !kept.contains(entry.key()); });
    return true;
}

bool SqlitePreferencesStore::persistArray(const QString &key, const QList<QByteArray> *stored,
                                          const QList<QByteArray> &elements)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    const auto known = positions_.constFind(key);
    const bool inRows = stored && known != positions_.cend() && known->size() == stored->size();
    QList<qint64> written;
    const bool ok = inTransaction([&] {
        if (inRows)
            return writeElements(key, *stored, *known, elements, &written);
        // The key held text or nothing: its row becomes the array's, and every element is written.
        return rewriteElements(key, elements, &written)
            && exec(sql::upsertArrayRow, {key, QString::fromLatin1(kArrayType)});
    });
    if (ok)
        positions_.insert(key, written);
    return ok;
}

// One row written for the change; its neighbours' positions are not looked at.
PreferencesStore::ChangeWritten SqlitePreferencesStore::persistArrayChange(const QString &key, qsizetype heldSize,
                                                                           ListChange change, const QByteArray &element)
{
    const auto known = positions_.find(key);
    if (!open_ || known == positions_.end() || known->size() != heldSize)
        return ChangeWritten::whole;
    QList<qint64> &positions = *known;
    const qsizetype i = change.index;
    switch (change.kind) {
    case ListChange::Kind::appended: {
        const qint64 pos = positions.isEmpty() ? kGap : positions.last() + kGap;
        if (!exec(sql::insertElement,
                  {key, pos, element}))
            return ChangeWritten::failed;
        positions.append(pos);
        return ChangeWritten::written;
    }
    case ListChange::Kind::replaced:
        return exec(sql::updateElement,
                    {element, key, positions.at(i)})
            ? ChangeWritten::written
            : ChangeWritten::failed;
    case ListChange::Kind::removed:
        if (!exec(sql::deleteElement, {key, positions.at(i)}))
            return ChangeWritten::failed;
        positions.removeAt(i);
        return ChangeWritten::written;
    case ListChange::Kind::unknown: break;
    }
    return ChangeWritten::whole;
}

// Only the elements between the unchanged start and the unchanged end are written: replaced in
// place when the length is the same, otherwise deleted and inserted between their neighbours.
bool SqlitePreferencesStore::writeElements(const QString &key, const QList<QByteArray> &stored,
                                           const QList<qint64> &positions, const QList<QByteArray> &elements,
                                           QList<qint64> *written)
{
    const qsizetype n = stored.size();
    const qsizetype m = elements.size();
    qsizetype head = 0;
    while (head < n && head < m && sameElement(stored.at(head), elements.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head && sameElement(stored.at(n - 1 - tail), elements.at(m - 1 - tail)))
        ++tail;

    if (n == m) {
        for (qsizetype i = head; i < n - tail; ++i) {
            if (sameElement(stored.at(i), elements.at(i)))
                continue;
            if (!exec(sql::updateElement,
                      {elements.at(i), key, positions.at(i)}))
                return false;
        }
        *written = positions;
        return true;
    }

    const qsizetype count = m - head - tail;
    const qint64 low = head > 0 ? positions.at(head - 1) : 0;
    qint64 step = kGap;
    if (tail > 0)
        step = (positions.at(n - tail) - low) / (count + 1);
    if (step < 1)
        return rewriteElements(key, elements, written); // no room between the neighbours
    if (n - tail > head
        && !exec(sql::deleteElementRange,
                 {key, positions.at(head), positions.at(n - tail - 1)}))
        return false;
    written->reserve(m);
    *written = positions.mid(0, head);
    for (qsizetype k = 0; k < count; ++k) {
        const qint64 pos = low + step * (k + 1);
        if (!exec(sql::insertElement, {key, pos, elements.at(head + k)}))
            return false;
        written->append(pos);
    }
    written->append(positions.mid(n - tail));
    return true;
}

bool SqlitePreferencesStore::rewriteElements(const QString &key, const QList<QByteArray> &elements,
                                             QList<qint64> *written)
{
    if (!exec(sql::deleteElements, {key}))
        return false;
    written->clear();
    written->reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const qint64 pos = kGap * (i + 1);
        if (!exec(sql::insertElement, {key, pos, elements.at(i)}))
            return false;
        written->append(pos);
    }
    return true;
}

} // namespace quorvel
