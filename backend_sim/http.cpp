/*
 * Builds the replies that routes hand back and reads JSON bodies and query values out of requests.
 * The object form of Reply::json passes through the document form to the byte form, which sets the
 * Content-Type. For routes that cannot go on without an object, bodyOf turns a failed parse into a
 * thrown HttpError.
 */
#include "http.h"

#include <QUrl>

namespace quorvel::sim {

std::optional<QJsonObject> Request::jsonObject() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An array such as [1] parses without an error, so the isObject() test is needed too.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString Request::queryValue(const QString &key) const
{
    if (!query.hasQueryItem(key))
        return QString();
    // "a%20b" comes back as "a b"; a "+" stays a plus.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

Reply Reply::json(int status, const QByteArray &body)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

Reply Reply::json(int status, const QJsonDocument &doc) { return json(status, doc.toJson(QJsonDocument::Compact)); }

Reply Reply::json(int status, const QJsonObject &body) { return json(status, QJsonDocument(body)); }

Reply Reply::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

Reply Reply::silent()
{
    Reply r;
    r.neverAnswer = true;
    return r;
}

Reply Reply::detail(int status, const QString &text) { return json(status, QJsonObject{{"detail", text}}); }

QJsonObject bodyOf(const Request &request)
{
    const auto body = request.jsonObject();
    if (!body)
        throw HttpError{400, QStringLiteral("The body must be a JSON object")};
    return *body;
}

} // namespace quorvel::sim
