#pragma once

#include "platform/list_change.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Key-value preferences of strings, bools, integers and string lists. Reads come from memory;
// every write goes through to the backing storage at once and reports whether it was stored.
class PreferencesStore {
public:
    enum class Type { String, Bool, Int, StringList };
    // Turns an array value's elements into what its reader wants (a report list), so a storage
    // that reads its arrays in the background can have them decoded there too (see takeDecoded):
    // in parts, on other threads, while the rows after them are still read.
    class ArrayDecoding {
    public:
        virtual ~ArrayDecoding() = default;
        // Decodes `elements`, the array's elements from `from` on. Called on any thread, at once
        // for parts that do not overlap. False when one of them cannot be read.
        virtual bool decode(const QList<QByteArray> &elements, qsizetype from) = 0;
        // What the array decoded to, once each of its elements was decoded.
        virtual std::any finish() = 0;
    };
    // Starts decoding an array of `size` elements.
    using ArrayDecoder = std::function<std::unique_ptr<ArrayDecoding>(qsizetype size)>;
    using ArrayDecoders = QHash<QString, ArrayDecoder>;

    virtual ~PreferencesStore() = default;

    std::optional<QString> getString(const QString &key) const;
    // A text value as UTF-8 bytes; no conversion when it was stored with setText.
    std::optional<QByteArray> getText(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    bool contains(const QString &key) const
    {
        ready(&key);
        return values_.contains(key);
    }
    QStringList keys() const; // in the order the keys were first written

    bool setString(const QString &key, const QString &value);
    // A text value given as UTF-8 bytes (a long list's stored form): kept and written as the
    // bytes they are, so a long text is not converted to UTF-16 and back on every write. It reads
    // back as text like any other (getString, getText).
    bool setText(const QString &key, const QByteArray &utf8);
    // A JSON array's text given as its elements (a report list, one piece per report). It reads
    // back as the text "[e1,e2,...]" (getText, getString). A storage that keeps the elements
    // apart writes only those that differ from what it holds, so adding one element to a long
    // array does not rewrite the array. Elements equal to the stored ones are not written again,
    // and an array equal to what is stored writes nothing.
    // `change` says what the caller changed since it last gave this key's elements: the one element
    // is written without comparing the others. A change that does not fit what is held (another
    // length, elements beside it that are not the held ones) is compared in full.
    bool setArrayText(const QString &key, const QList<QByteArray> &elements, ListChange change = {});
    // The elements of a value stored with setArrayText; nothing for any other value.
    std::optional<QList<QByteArray>> getArrayElements(const QString &key) const;
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    // Empties the store but for the `kept` keys, in one write: nothing can end in between.
    bool clear(const QStringList &kept = {});
    // What the key's decoder made of its elements as they were read, handed over once; nothing
    // when there is no decoder for it, or the key was written since.
    std::optional<std::any> takeDecoded(const QString &key);

    // The reason of the last failed write, empty after a successful one.
    QString lastError() const { return lastError_; }

protected:
    struct Entry {
        Type type = Type::String;
        QVariant value;
    };

    // Backing storage; each returns false (with setError) when the write did not happen.
    virtual bool persist(const QString &key, const Entry &entry) = 0;
    virtual bool persistRemove(const QString &key) = 0;
    virtual bool persistClear(const QStringList &kept) = 0;
    // Stores an array given by its elements. `stored` holds the elements the key held, or is
    // null when it held another value or none. The default stores the assembled text.
    virtual bool persistArray(const QString &key, const QList<QByteArray> *stored, const QList<QByteArray> &elements);
    // Stores one change to the array the key holds (`heldSize` elements); `element` is the one
    // appended or put in place. `whole` when the storage keeps no elements apart: the whole array
    // is then written with persistArray.
    enum class ChangeWritten { written, failed, whole };
    virtual ChangeWritten persistArrayChange(const QString &key, qsizetype heldSize, ListChange change,
                                             const QByteArray &element);

    void setError(const QString &error) { lastError_ = error; }
    // A storage still reading some values in the background names their keys here; settle() then
    // runs once, before any of them (or the list of keys) is read or written, and puts them in
    // place (loadArray, keepDecoded). Other keys are served meanwhile.
    void setSettling(const QStringList &keys)
    {
        settlingKeys_ = keys;
        settling_ = !keys.isEmpty();
    }
    virtual void settle() {}
    void keepDecoded(const QString &key, std::any value) { decoded_.insert(key, std::move(value)); }
    // Fills the memory copy from storage at open, without writing.
    void loadEntry(const QString &key, const Entry &entry);
    void loadArray(const QString &key, const QList<QByteArray> &elements);
    // "[e1,e2,...]"
    static QByteArray joinArray(const QList<QByteArray> &elements);
    // Equal elements; pieces shared with the stored ones compare by address, not byte by byte.
    static bool sameElement(const QByteArray &a, const QByteArray &b)
    {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }
    static bool sameElements(const QList<QByteArray> &a, const QList<QByteArray> &b);

    static QString typeName(Type type);
    static std::optional<Type> typeFromName(const QString &name);

private:
    // Settles first when `key` (or, without one, any key) is still being read.
    void ready(const QString *key = nullptr) const
    {
        if (!settling_ || (key && !settlingKeys_.contains(*key)))
            return;
        auto *self = const_cast<PreferencesStore *>(this);
        self->settling_ = false;
        self->settlingKeys_.clear();
        self->settle();
    }
    bool write(const QString &key, Type type, const QVariant &value);
    // The change written to the held elements in place; nothing when it does not fit them.
    std::optional<bool> writeChange(const QString &key, const QList<QByteArray> &elements, ListChange change);

    QHash<QString, Entry> values_;
    QStringList order_;
    QString lastError_;
    bool settling_ = false;
    QStringList settlingKeys_;
    QHash<QString, std::any> decoded_;
};

} // namespace quorvel
