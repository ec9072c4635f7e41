/*
 * Answers reads from a memory table and passes writes to the storage's virtual hooks before
 * changing that table, so a failed write leaves the held value as it was. Calls that read or write
 * values settle first, as values still being read in the background would otherwise land on top of
 * newer ones. Text is held as a QString, UTF-8 bytes or array elements, and the text getters
 * bridge the three. Array writes try a one-element change, then a full comparison, then a full
 * write.
 */
#include "platform/preferences_store.h"

namespace quorvel {

// The String type alone does not tell the held form: setText leaves bytes and setArrayText a list,
// so the QVariant's own type id picks the conversion. Elements 1 and 2 come back as "[1,2]".
std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::String)
        return std::nullopt;
    if (it->value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(it->value.toByteArray());
    if (it->value.typeId() == QMetaType::QByteArrayList)
        return QString::fromUtf8(joinArray(it->value.value<QList<QByteArray>>()));
    return it->value.toString();
}

std::optional<QByteArray> PreferencesStore::getText(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::String)
        return std::nullopt;
    if (it->value.typeId() == QMetaType::QByteArray)
        return it->value.toByteArray();
    if (it->value.typeId() == QMetaType::QByteArrayList)
        return joinArray(it->value.value<QList<QByteArray>>());
    return it->value.toString().toUtf8();
}

// Nothing for an array held as plain text, which is not parsed. The returned list shares its data
// with the held one; while a caller keeps it, the next in-place change has to copy the list first.
std::optional<QList<QByteArray>> PreferencesStore::getArrayElements(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::String || it->value.typeId() != QMetaType::QByteArrayList)
        return std::nullopt;
    return it->value.value<QList<QByteArray>>();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::Bool)
        return std::nullopt;
    return it->value.toBool();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::Int)
        return std::nullopt;
    return it->value.toLongLong();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    ready(&key);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::StringList)
        return std::nullopt;
    return it->value.toStringList();
}

QStringList PreferencesStore::keys() const
{
    ready();
    return order_;
}

// Settling comes before the lookup because settle() may be what puts the result there. The result
// is moved out and its slot erased, so a second call finds nothing.
std::optional<std::any> PreferencesStore::takeDecoded(const QString &key)
{
    ready(&key);
    const auto it = decoded_.find(key);
    if (it == decoded_.end())
        return std::nullopt;
    std::any value = std::move(*it);
    decoded_.erase(it);
    return value;
}

bool PreferencesStore::setString(const QString &key, const QString &value) { return write(key, Type::String, value); }
bool PreferencesStore::setText(const QString &key, const QByteArray &utf8)
{
    // Empty, not null: a null value would reach the storage as no value at all.
    return write(key, Type::String, utf8.isNull() ? QByteArray("") : utf8);
}
bool PreferencesStore::setArrayText(const QString &key, const QList<QByteArray> &elements, ListChange change)
{
    ready(&key);
    decoded_.remove(key);
    if (const std::optional<bool> written = writeChange(key, elements, change))
        return *written;
    const auto it = values_.constFind(key);
    const bool heldArray =
        it != values_.cend() && it->type == Type::String && it->value.typeId() == QMetaType::QByteArrayList;
    const QList<QByteArray> stored = heldArray ? it->value.value<QList<QByteArray>>() : QList<QByteArray>();
    // Equal to what is stored: nothing to write. Shared pieces compare by their address first.
    if (heldArray && sameElements(stored, elements))
        return true;
    if (!heldArray && it != values_.cend() && it->type == Type::String && getText(key) == joinArray(elements))
        return true;
    if (!persistArray(key, heldArray ? &stored : nullptr, elements))
        return false;
    lastError_.clear();
    loadArray(key, elements);
    return true;
}

bool PreferencesStore::persistArray(const QString &key, const QList<QByteArray> *, const QList<QByteArray> &elements)
{
    return persist(key, Entry{Type::String, joinArray(elements)});
}

PreferencesStore::ChangeWritten PreferencesStore::persistArrayChange(const QString &, qsizetype, ListChange,
                                                                     const QByteArray &)
{
    return ChangeWritten::whole;
}

// Answers true when the change is stored or already held, false when the storage failed, and
// nothing when setArrayText has to go on with the whole array. The held elements change only after
// the storage took the change.
std::optional<bool> PreferencesStore::writeChange(const QString &key, const QList<QByteArray> &elements,
                                                  ListChange change)
{
    const auto it = values_.find(key);
    if (it == values_.end() || it->type != Type::String || it->value.typeId() != QMetaType::QByteArrayList)
        return std::nullopt;
    // Changed in place: the held list is not shared, so adding to a long array copies nothing.
    auto &held = *static_cast<QList<QByteArray> *>(it->value.data());
    const qsizetype i = change.index;
    if (!change.fits(held.size(), elements.size()))
        return std::nullopt;
    // The elements beside the change must be the held ones: a caller whose idea of the stored
    // array went stale gets the full comparison.
    const auto besideIs = [&](qsizetype given, qsizetype stored) {
        // A negative `given` means the change has no neighbour on that side and counts as a match;
        // so does a position past the held end.
        return given < 0 || stored >= held.size() || sameElement(elements.at(given), held.at(stored));
    };
    QByteArray element;
    switch (change.kind) {
    case ListChange::Kind::appended:
        // Appending c to [a, b] compares given index 1 with held index 1, both b. For the first
        // element of an empty array the given index is -1, so nothing is compared.
        if (!besideIs(elements.size() - 2, held.size() - 1))
            return std::nullopt;
        element = elements.last();
        break;
    case ListChange::Kind::replaced:
        if (!besideIs(i - 1, i - 1) || !besideIs(i + 1 < elements.size() ? i + 1 : -1, i + 1))
            return std::nullopt;
        if (sameElement(held.at(i), elements.at(i)))
            return true; // equal to what is stored
        element = elements.at(i);
        break;
    case ListChange::Kind::removed:
        // What follows the gap moved down by one: removing index 1 from [a, b, c] gives [a, c],
        // where given index 1 must equal held index 2.
        if (!besideIs(i - 1, i - 1) || !besideIs(i < elements.size() ? i : -1, i + 1))
            return std::nullopt;
        break;
    case ListChange::Kind::unknown: return std::nullopt;
    }
    switch (persistArrayChange(key, held.size(), change, element)) {
    case ChangeWritten::whole: return std::nullopt;
    case ChangeWritten::failed: return false;
    case ChangeWritten::written: break;
    }
    lastError_.clear();
    if (change.kind == ListChange::Kind::appended)
        held.append(element);
    else if (change.kind == ListChange::Kind::replaced)
        held[i] = element;
    else
        held.removeAt(i);
    return true;
}

bool PreferencesStore::sameElements(const QList<QByteArray> &a, const QList<QByteArray> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameElement(a.at(i), b.at(i)))
            return false;
    return true;
}

QByteArray PreferencesStore::joinArray(const QList<QByteArray> &elements)
{
    // Two brackets plus one comma per element, one more than a non-empty array needs. Elements 1
    // and 22 reserve 2 + 2 + 3 = 7 bytes for the 6 of "[1,22]"; an empty list gives "[]".
    qsizetype size = 2 + elements.size();
    for (const QByteArray &element : elements)
        size += element.size();
    QByteArray text;
    text.reserve(size);
    text.append('[');
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text.append(',');
        // Taken as it is, without quoting or escaping: each element must already be JSON text.
        text.append(elements.at(i));
    }
    text.append(']');
    return text;
}

bool PreferencesStore::setBool(const QString &key, bool value) { return write(key, Type::Bool, value); }
bool PreferencesStore::setInt(const QString &key, qint64 value)
{
    return write(key, Type::Int, QVariant::fromValue(value));
}
bool PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    return write(key, Type::StringList, value);
}

bool PreferencesStore::write(const QString &key, Type type, const QVariant &value)
{
    ready(&key);
    decoded_.remove(key);
    const Entry entry{type, value};
    if (!persist(key, entry))
        return false;
    lastError_.clear();
    // Only a new key joins the order; rewriting one keeps its place, while a removed key written
    // again goes to the end.
    if (!values_.contains(key))
        order_.append(key);
    values_.insert(key, entry);
    return true;
}

// The storage is asked even when memory holds no such key, and removing an absent key succeeds if
// the storage reports success.
bool PreferencesStore::remove(const QString &key)
{
    ready(&key);
    decoded_.remove(key);
    if (!persistRemove(key))
        return false;
    lastError_.clear();
    if (values_.remove(key))
        order_.removeOne(key);
    return true;
}

bool PreferencesStore::clear(const QStringList &kept)
{
    ready();
    // Decoded results go for the kept keys too, though their values stay.
    decoded_.clear();
    if (!persistClear(kept))
        return false;
    lastError_.clear();
    // The hash and the order list are filtered by the same rule, so that keys() and contains() go
    // on naming the same keys.
    values_.removeIf([&kept](const auto &entry) { return !kept.contains(entry.key()); });
    order_.removeIf([&kept](const QString &key) { return !kept.contains(key); });
    return true;
}

// Replaces the value without asking the storage and leaves decoded_ alone, so settle() may call
// keepDecoded() before or after loading the array.
void PreferencesStore::loadEntry(const QString &key, const Entry &entry)
{
    if (!values_.contains(key))
        order_.append(key);
    values_.insert(key, entry);
}

void PreferencesStore::loadArray(const QString &key, const QList<QByteArray> &elements)
{
    loadEntry(key, Entry{Type::String, QVariant::fromValue(elements)});
}

// Pairs with typeFromName(): a name changed in one must change in the other.
QString PreferencesStore::typeName(Type type)
{
    switch (type) {
    case Type::String: return QStringLiteral("string");
    case Type::Bool: return QStringLiteral("bool");
    case Type::Int: return QStringLiteral("int");
    case Type::StringList: return QStringLiteral("stringList");
    }
    return QStringLiteral("string");
}

// An unknown name gives nothing rather than a default, leaving the decision to the caller. Case
// counts: "StringList" is unknown.
std::optional<PreferencesStore::Type> PreferencesStore::typeFromName(const QString &name)
{
    if (name == QLatin1String("string"))
        return Type::String;
    if (name == QLatin1String("bool"))
        return Type::Bool;
    if (name == QLatin1String("int"))
        return Type::Int;
    if (name == QLatin1String("stringList"))
        return Type::StringList;
    return std::nullopt;
}

} // namespace quorvel
