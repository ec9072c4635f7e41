#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Small helpers shared by the chat REST client's files.
namespace quorvel::chatrest {

// A JSON object written with its keys in the order they were added (QJsonObject sorts them).
class OrderedJson {
public:
    OrderedJson &add(const QString &key, const QJsonValue &value) { return addRaw(key, valueText(value)); }
    OrderedJson &addRaw(const QString &key, const QByteArray &json)
    {
        if (!text_.isEmpty())
            text_ += ',';
        text_ += valueText(key) + ':' + json;
        return *this;
    }
    QByteArray bytes() const { return '{' + text_ + '}'; }

private:
    static QByteArray valueText(const QJsonValue &value)
    {
        // The JSON writer writes a lone value only inside a container; unwrap it.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    }
    QByteArray text_;
};

// A key's value in text form (empty when missing or null).
QString textOf(const QJsonObject &body, QLatin1String key);

} // namespace quorvel::chatrest
