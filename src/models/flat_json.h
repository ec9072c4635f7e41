#pragma once

// Reading a stored record's JSON object straight from its text, for lists of tens of thousands of
// flat records (match reports): no document is built, and each value is handed to the record's
// reader as it is met.

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>

namespace quorvel::detail {

// One member's value: text, a number, true, false, null or a list of texts, with the
// interface of a QJsonValue that the record readers use, and the QJsonValue that QJsonDocument
// would have made of the same text.
class FlatValue {
public:
    static FlatValue text(QString text);
    // A number, true, false or null (none of them needs an allocation as a QJsonValue).
    static FlatValue scalar(QJsonValue value);
    static FlatValue texts(QStringList list);

    QJsonValue::Type type() const { return type_; }
    QString toString() const { return type_ == QJsonValue::String ? text_ : QString(); }
    bool toBool() const { return scalar_.toBool(); }
    operator QJsonValue() const;

private:
    QJsonValue::Type type_ = QJsonValue::Null;
    QString text_;
    QJsonValue scalar_;
    QStringList list_;
};

// Hands each member of the JSON object in `text` to `member`, in the text's order (a repeated key
// comes again: the last one counts, as with QJsonDocument). Declines what it does not read
// exactly as QJsonDocument does rather than guess: an exponent, over 15 digits, a nested object, a
// list holding anything but texts, a \u escape, a key with an escape, text that is not UTF-8,
// control characters, and every kind of bad JSON. It then returns false, possibly after some
// members were handed over; the caller reads the text with QJsonDocument instead.
bool readFlatObject(QByteArrayView text, const std::function<void(QByteArrayView key, const FlatValue &value)> &member);

} // namespace quorvel::detail
