/*
 * Builds the English texts that warn about typed work not yet saved. typedWorkName gives each
 * piece a phrase that can stand in the middle of a sentence, and the two question texts capitalise
 * it where it opens a sentence or a list line.
 */
#include "logic/typed_work.h"

#include <QStringList>

namespace quorvel {

namespace {

// "(Team 254, Match 12)", with the numbers that are there; empty when neither is.
QString numbers(const TypedWork &work)
{
    QStringList parts;
    if (const QString team = work.team.trimmed(); !team.isEmpty())
        parts.append(QStringLiteral("Team ") + team);
    if (const QString match = work.match.trimmed(); !match.isEmpty())
        parts.append(QStringLiteral("Match ") + match);
    // The leading space is part of the result, so callers append it directly and an empty result
    // leaves no gap.
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString capitalised(QString text)
{
    // Indexing the first character needs a text that is not empty.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

} // namespace

QString typedWorkName(const TypedWork &work)
{
    switch (work.kind) {
    case TypedWork::Kind::matchForm: return QStringLiteral("the match form") + numbers(work);
    case TypedWork::Kind::pitForm: return QStringLiteral("the pit form") + numbers(work);
    case TypedWork::Kind::reportEdit:
        return work.title.isEmpty() ? QStringLiteral("the edited report")
                                    : QStringLiteral("the edited report “") + work.title + QStringLiteral("”");
    case TypedWork::Kind::correction:
        return work.match.trimmed().isEmpty() ? QStringLiteral("the correction")
                                              : QStringLiteral("the correction of Match ") + work.match.trimmed();
    case TypedWork::Kind::named: return work.title;
    }
    // Reached only if kind holds none of the listed values. The switch has no default, so
    // compilers can point out a kind added later.
    return QString();
}

QString losesText(const QList<TypedWork> &work, WayOut way)
{
    const QString when = way == WayOut::close ? QStringLiteral("if Quorvel closes") : QStringLiteral("if you sign out");
    // One piece fits into a sentence; several become a heading with a bullet line for each.
    if (work.size() == 1)
        return capitalised(typedWorkName(work.first())) + QStringLiteral(" has not been saved and will be lost ") + when
            + QLatin1Char('.');
    QStringList lines{QStringLiteral("These have not been saved and will be lost ") + when + QLatin1Char(':')};
    for (const TypedWork &w : work)
        lines.append(QStringLiteral("• ") + capitalised(typedWorkName(w)));
    return lines.join(QLatin1Char('\n'));
}

QString discardLosesText(const QString &name)
{
    return capitalised(name) + QStringLiteral(" has not been saved and will be lost.");
}

} // namespace quorvel
