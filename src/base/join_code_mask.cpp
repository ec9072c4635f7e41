#include "base/join_code_mask.h"

#include <QRegularExpression>

namespace quorvel {

QString maskJoinCode(const QString &code)
{
    const QString mask = QStringLiteral("••••••");
    return code.size() > 2 ? mask + code.right(2) : mask;
}

QString maskJoinCodesInJson(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(("(?:join_code|joinCode|team_code|teamCode)"\s*:\s*")((?:[^"\\]|\\.)*)")re"));
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart(2) - from);
        out += maskJoinCode(m.captured(2));
        from = m.capturedEnd(2);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace quorvel
