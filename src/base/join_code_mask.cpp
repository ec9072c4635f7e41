#include "base/join_code_mask.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

const QRegularExpression &codePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(("(?:join_code|joinCode|team_code|teamCode)"\s*:\s*")((?:[^"\\]|\\.)*)")re"));
    return pattern;
}

} // namespace

QString maskJoinCode(const QString &code)
{
    const QString mask = QStringLiteral("••••••");
    return code.size() > 2 ? mask + code.right(2) : mask;
}

QString maskJoinCodesInJson(const QString &text)
{
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = codePattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart(2) - from);
        out += maskJoinCode(m.captured(2));
        from = m.capturedEnd(2);
    }
    out += QStringView(text).mid(from);
    return out;
}

std::optional<QString> maskJoinCodesInJsonHead(const QString &head, qsizetype count, bool whole)
{
    // A match that the end of the head cuts short shows as a partial one; up to its start the
    // masked text is what the whole text gives.
    QString out;
    qsizetype from = 0;
    const auto type = whole ? QRegularExpression::NormalMatch : QRegularExpression::PartialPreferCompleteMatch;
    for (QRegularExpressionMatchIterator it = codePattern().globalMatch(head, 0, type); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasPartialMatch()) {
            out += QStringView(head).mid(from, m.capturedStart(0) - from);
            if (out.size() >= count)
                return out.left(count);
            return std::nullopt;
        }
        out += QStringView(head).mid(from, m.capturedStart(2) - from);
        out += maskJoinCode(m.captured(2));
        from = m.capturedEnd(2);
        if (out.size() >= count)
            return out.left(count);
    }
    out += QStringView(head).mid(from);
    // The head's last characters may stand for a character its cut split: they are never kept.
    if (!whole && out.size() <= count + 2)
        return std::nullopt;
    return out.left(count);
}

} // namespace quorvel
