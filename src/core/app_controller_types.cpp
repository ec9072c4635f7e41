#include "core/app_controller_types.h"

#include "base/json_read.h"

namespace quorvel {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

ThemeMode themeModeFromName(const std::optional<QString> &name)
{
    if (name == QStringLiteral("light"))
        return ThemeMode::light;
    if (name == QStringLiteral("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

PendingReportOp PendingReportOp::fromJson(const QJsonObject &json)
{
    PendingReportOp op;
    op.kind = readRequiredText(json.value(QStringLiteral("kind")), QStringLiteral("kind"));
    op.op = readRequiredText(json.value(QStringLiteral("op")), QStringLiteral("op"));
    op.id = readRequiredText(json.value(QStringLiteral("id")), QStringLiteral("id"));
    if (op.kind != QLatin1String("match") && op.kind != QLatin1String("pit"))
        throw JsonReadError("unknown report kind \"" + op.kind.toStdString() + "\"");
    if (op.op != QLatin1String("create") && op.op != QLatin1String("update") && op.op != QLatin1String("delete"))
        throw JsonReadError("unknown report operation \"" + op.op.toStdString() + "\"");
    const QJsonValue body = json.value(QStringLiteral("body"));
    if (!body.isUndefined() && !body.isNull() && !body.isObject())
        throw JsonReadError("\"body\" is not an object");
    op.body = body.toObject();
    return op;
}

QJsonObject PendingReportOp::toJson() const
{
    return QJsonObject{{QStringLiteral("kind"), kind},
                       {QStringLiteral("op"), op},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("body"), body}};
}

} // namespace quorvel
