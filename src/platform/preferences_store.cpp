#include "platform/preferences_store.h"

namespace quorvel {

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::String)
        return std::nullopt;
    if (it->value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(it->value.toByteArray());
    return it->value.toString();
}

std::optional<QByteArray> PreferencesStore::getText(const QString &key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::String)
        return std::nullopt;
    if (it->value.typeId() == QMetaType::QByteArray)
        return it->value.toByteArray();
    return it->value.toString().toUtf8();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::Bool)
        return std::nullopt;
    return it->value.toBool();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::Int)
        return std::nullopt;
    return it->value.toLongLong();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.cend() || it->type != Type::StringList)
        return std::nullopt;
    return it->value.toStringList();
}

QStringList PreferencesStore::keys() const { return order_; }

bool PreferencesStore::setString(const QString &key, const QString &value) { return write(key, Type::String, value); }
bool PreferencesStore::setText(const QString &key, const QByteArray &utf8)
{
    // Empty, not null: a null value would reach the storage as no value at all.
    return write(key, Type::String, utf8.isNull() ? QByteArray("") : utf8);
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
    const Entry entry{type, value};
    if (!persist(key, entry))
        return false;
    lastError_.clear();
    if (!values_.contains(key))
        order_.append(key);
    values_.insert(key, entry);
    return true;
}

bool PreferencesStore::remove(const QString &key)
{
    if (!persistRemove(key))
        return false;
    lastError_.clear();
    if (values_.remove(key))
        order_.removeOne(key);
    return true;
}

bool PreferencesStore::clear()
{
    if (!persistClear())
        return false;
    lastError_.clear();
    values_.clear();
    order_.clear();
    return true;
}

void PreferencesStore::loadEntry(const QString &key, const Entry &entry)
{
    if (!values_.contains(key))
        order_.append(key);
    values_.insert(key, entry);
}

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
