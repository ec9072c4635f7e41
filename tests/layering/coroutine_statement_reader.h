// Reads C++ sources a statement at a time for the coroutine rule: comments and literals blanked,
// brackets matched, and every `{` told apart as a block of statements, a lambda's body or a value.
// The statement that holds a `co_await` is the whole of it: from the `;`, block or header that
// ends the one before, to its own `;`, whatever brackets, braced values and lambdas lie between.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace coroutine_rule {

// The text with comments, string and character literals blanked (lines and columns kept).
inline QString blanked(const QString &source)
{
    QString s = source;
    const qsizetype n = s.size();
    const auto blank = [&s](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (s[i] != QLatin1Char('\n'))
                s[i] = QLatin1Char(' ');
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end - 1;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') && (i == 0 || !s[i - 1].isLetterOrNumber())) {
            const qsizetype open = s.indexOf(QLatin1Char('('), i);
            const QString close = QLatin1Char(')') + s.mid(i + 2, open - i - 2) + QLatin1Char('"');
            qsizetype end = s.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            blank(i + 2, end - 1);
            i = end - 1;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && s[i - 1].isLetterOrNumber()))) {
            qsizetype j = i + 1;
            while (j < n && s[j] != c && s[j] != QLatin1Char('\n'))
                j += s[j] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, std::min(j, n));
            i = j;
        }
    }
    return s;
}

inline bool opens(QChar c) { return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'); }
inline bool closes(QChar c) { return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'); }
inline bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The bracket that closes the one at `at`, or -1.
inline qsizetype closerOf(const QString &s, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < s.size(); ++i) {
        if (opens(s[i]))
            ++depth;
        else if (closes(s[i]) && --depth == 0)
            return i;
    }
    return -1;
}

// The bracket that opens the one closed at `at`, or -1.
inline qsizetype openerOf(const QString &s, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i >= 0; --i) {
        if (closes(s[i]))
            ++depth;
        else if (opens(s[i]) && --depth == 0)
            return i;
    }
    return -1;
}

// The last character before `at` that is not white space, or -1.
inline qsizetype markBefore(const QString &s, qsizetype at)
{
    qsizetype i = at - 1;
    while (i >= 0 && s[i].isSpace())
        --i;
    return i;
}

// Where the word ending at `last` begins.
inline qsizetype wordStart(const QString &s, qsizetype last)
{
    while (last >= 0 && wordChar(s[last]))
        --last;
    return last + 1;
}

inline QString wordBefore(const QString &s, qsizetype at)
{
    const qsizetype p = markBefore(s, at);
    return p < 0 ? QString() : s.mid(wordStart(s, p), p + 1 - wordStart(s, p));
}

// Whether the `(` at `paren` opens the header of if, for, while, switch or catch: its parts are
// statements of their own, apart from the body.
inline bool controlHeader(const QString &s, qsizetype paren)
{
    QString word = wordBefore(s, paren);
    if (word == QLatin1String("constexpr"))
        word = wordBefore(s, wordStart(s, markBefore(s, paren)));
    static const QStringList keywords{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                      QStringLiteral("switch"), QStringLiteral("catch")};
    return keywords.contains(word);
}

enum class Brace { block, lambda, value };

Brace braceKind(const QString &s, qsizetype open);

// The kind of a `{` that follows another bracket's `{` or `}`: a nested block in a block, a
// nested value in a value or in parentheses.
inline Brace kindInside(const QString &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open - 1; i >= 0; --i) {
        if (closes(s[i])) {
            ++depth;
        } else if (opens(s[i]) && depth-- == 0) {
            if (s[i] != QLatin1Char('{'))
                return Brace::value;
            return braceKind(s, i) == Brace::value ? Brace::value : Brace::block;
        }
    }
    return Brace::block;
}

// For a `{` after `last`: when what comes before it is a parameter list or capture list followed
// only by specifiers (mutable, const, noexcept ...) or a trailing return type, whose body it is.
inline std::optional<Brace> bodyAfterHead(const QString &s, qsizetype last)
{
    static const QStringList specifiers{QStringLiteral("mutable"),  QStringLiteral("noexcept"),
                                        QStringLiteral("const"),    QStringLiteral("override"),
                                        QStringLiteral("final"),    QStringLiteral("constexpr"),
                                        QStringLiteral("consteval"), QStringLiteral("volatile")};
    bool onlySpecifiers = true; // left of the arrow, or from the start without one
    for (qsizetype i = last; i >= 0;) {
        const QChar c = s[i];
        if (c.isSpace()) {
            --i;
        } else if (wordChar(c)) {
            const qsizetype from = wordStart(s, i);
            onlySpecifiers = onlySpecifiers && specifiers.contains(s.mid(from, i + 1 - from));
            i = from - 1;
        } else if (c == QLatin1Char('>') && i > 0 && s[i - 1] == QLatin1Char('-')) {
            onlySpecifiers = true; // what came after the arrow was the return type
            i -= 2;
        } else if (c == QLatin1Char(':') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',')
                   || c == QLatin1Char('*') || c == QLatin1Char('&')) {
            onlySpecifiers = false;
            --i;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (!onlySpecifiers)
                return std::nullopt;
            if (c == QLatin1Char(']'))
                return Brace::lambda;
            const qsizetype paren = openerOf(s, i);
            const qsizetype before = paren < 0 ? -1 : markBefore(s, paren);
            // A lambda's parameters follow its captures; anything else is a function's or a
            // control statement's body.
            return before >= 0 && s[before] == QLatin1Char(']') ? Brace::lambda : Brace::block;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Whether the declaration ending at `last` begins a class, struct, union, enum or namespace.
inline bool classHead(const QString &s, qsizetype last)
{
    qsizetype from = last;
    while (from >= 0 && s[from] != QLatin1Char(';') && s[from] != QLatin1Char('{') && s[from] != QLatin1Char('}'))
        --from;
    static const QRegularExpression keyword(QStringLiteral(R"(\b(struct|class|union|enum|namespace)\b)"));
    return keyword.match(s.mid(from + 1, last - from)).hasMatch();
}

inline Brace braceKind(const QString &s, qsizetype open)
{
    const qsizetype p = markBefore(s, open);
    if (p < 0)
        return Brace::block;
    const QChar c = s[p];
    if (c == QLatin1Char(';') || c == QLatin1Char('"'))
        return Brace::block; // a nested block, or extern "C"
    if (c == QLatin1Char(':') && !(p > 0 && s[p - 1] == QLatin1Char(':')))
        return Brace::block; // after a label, a case or an access specifier
    if (c == QLatin1Char('{') || c == QLatin1Char('}'))
        return kindInside(s, open);
    if (!wordChar(c) && c != QLatin1Char('>') && c != QLatin1Char(')') && c != QLatin1Char(']'))
        return Brace::value; // after =, (, ',', ?, an operator
    const QString word = wordChar(c) ? s.mid(wordStart(s, p), p + 1 - wordStart(s, p)) : QString();
    if (word == QLatin1String("else") || word == QLatin1String("do") || word == QLatin1String("try"))
        return Brace::block;
    if (word == QLatin1String("return") || word == QLatin1String("co_return") || word == QLatin1String("co_yield")
        || word == QLatin1String("throw"))
        return Brace::value;
    if (const std::optional<Brace> body = bodyAfterHead(s, p))
        return *body;
    return classHead(s, p) ? Brace::block : Brace::value;
}

// The statement around the `co_await` at [from, to): where it begins and where it ends.
inline std::pair<qsizetype, qsizetype> statementAround(const QString &s, qsizetype from, qsizetype to)
{
    qsizetype start = from;
    while (start > 0) {
        const QChar c = s[start - 1];
        if (c == QLatin1Char(';'))
            break;
        if (closes(c)) {
            const qsizetype opener = openerOf(s, start - 1);
            if (opener < 0)
                break;
            // A block or a control header before it ended the statement before.
            if (c == QLatin1Char('}') && braceKind(s, opener) == Brace::block)
                break;
            if (c == QLatin1Char(')') && controlHeader(s, opener))
                break;
            start = opener; // a part of this statement: a call, a lambda, a braced value
            continue;
        }
        if (c == QLatin1Char('{') && braceKind(s, start - 1) != Brace::value)
            break; // the statement opens a block or a lambda's body
        if (c == QLatin1Char('(') && controlHeader(s, start - 1))
            break;
        --start; // inside a call or a braced value the statement goes on outward
    }
    qsizetype end = to;
    while (end < s.size()) {
        const QChar c = s[end];
        if (c == QLatin1Char(';'))
            break;
        if (opens(c)) {
            if (c == QLatin1Char('{') && braceKind(s, end) == Brace::block)
                break;
            const qsizetype closer = closerOf(s, end);
            if (closer < 0)
                return {start, s.size()};
            end = closer + 1;
            continue;
        }
        if (closes(c)) {
            const qsizetype opener = openerOf(s, end);
            if (c == QLatin1Char('}') && (opener < 0 || braceKind(s, opener) != Brace::value))
                break;
            if (c == QLatin1Char(')') && opener >= 0 && controlHeader(s, opener))
                break;
        }
        ++end;
    }
    return {start, end};
}

// A lambda's captures that leave its closure trivially destroyed: none, `this`, references.
inline bool plainCaptures(const QString &captures)
{
    for (const QString &part : captures.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p != QLatin1String("this") && !p.startsWith(QLatin1Char('&')))
            return false;
    }
    return true;
}

// The statement with the bodies of its lambdas blanked (their statements are their own);
// `captureCopies` tells whether one of them captures by copy.
inline QString withoutLambdaBodies(QString statement, bool &captureCopies)
{
    static const QRegularExpression lambda(QStringLiteral(R"((^|[(,=\s])\[([^\[\]]*)\]\s*)"));
    static const QRegularExpression afterParameters(QStringLiteral(R"(^\s*(mutable\b|noexcept\b|->\s*[\w:<>, *&]+)*\s*\{)"));
    captureCopies = false;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = lambda.match(statement, from);
        if (!m.hasMatch())
            return statement;
        qsizetype at = m.capturedEnd();
        if (at < statement.size() && statement[at] == QLatin1Char('('))
            at = std::max(at + 1, closerOf(statement, at) + 1);
        const QRegularExpressionMatch head = afterParameters.match(QStringView(statement).mid(at));
        if (!head.hasMatch()) {
            from = m.capturedEnd();
            continue;
        }
        captureCopies = captureCopies || !plainCaptures(m.captured(2));
        const qsizetype body = at + head.capturedEnd() - 1;
        const qsizetype closer = closerOf(statement, body);
        const qsizetype end = closer < 0 ? statement.size() : closer + 1;
        for (qsizetype i = body; i < end; ++i)
            statement[i] = QLatin1Char(' ');
        from = end;
    }
}

// Whether the statement makes a class with parentheses around another class's temporary, as
// `Agg(T(3), 1)`. Since C++20 that may be an aggregate, whose members g++ 12 destroys twice as it
// does a braced one's; the reader cannot tell an aggregate from a class with a constructor, so
// every type-named call (a capitalised name, as our types and Qt's are) holding another counts.
// Macros (longer names in capitals) and literal wrappers, which own nothing, do not.
inline bool typeInTypeCall(const QString &statement)
{
    static const QRegularExpression typeCall(QStringLiteral(R"((?<![\w.>])([A-Z]\w*)\s*(<[^;{}()]*>)?\s*\()"));
    static const QStringList literals{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                      QStringLiteral("QLatin1StringView"), QStringLiteral("QByteArrayLiteral"),
                                      QStringLiteral("QLatin1Char"), QStringLiteral("QChar"),
                                      QStringLiteral("QStringView"), QStringLiteral("QByteArrayView"),
                                      QStringLiteral("QUtf8StringView"), QStringLiteral("QAnyStringView")};
    const auto isType = [](const QRegularExpressionMatch &m) {
        const QString name = m.captured(1);
        const bool macro = name.size() > 2 && name == name.toUpper();
        return !macro && !literals.contains(name);
    };
    for (auto outer = typeCall.globalMatch(statement); outer.hasNext();) {
        const QRegularExpressionMatch m = outer.next();
        if (!isType(m))
            continue;
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = closerOf(statement, open);
        const QString arguments = statement.mid(open + 1, (close < 0 ? statement.size() : close) - open - 1);
        for (auto inner = typeCall.globalMatch(arguments); inner.hasNext();)
            if (isType(inner.next()))
                return true;
    }
    return false;
}

struct Finding {
    int line;
    QString why;
    QString statement;
};

// Every statement that awaits and holds a temporary g++ 12 would destroy twice.
inline QList<Finding> findings(const QString &source)
{
    const QString s = blanked(source);
    static const QRegularExpression await(QStringLiteral(R"(\bco_await\b)"));
    QList<Finding> found;
    qsizetype lastStart = -1;
    for (auto it = await.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto [start, end] = statementAround(s, m.capturedStart(), m.capturedEnd());
        if (start == lastStart)
            continue;
        lastStart = start;
        bool captureCopies = false;
        const QString statement = withoutLambdaBodies(s.mid(start, end - start), captureCopies);
        QStringList why;
        if (statement.contains(QLatin1Char('?')))
            why << QStringLiteral("a conditional expression");
        if (statement.contains(QLatin1Char('{')))
            why << QStringLiteral("a value made with braces");
        if (typeInTypeCall(statement))
            why << QStringLiteral("a value made with parentheses around a temporary");
        if (captureCopies)
            why << QStringLiteral("a lambda capturing copies");
        if (!why.isEmpty())
            found.append({int(s.left(start).count(QLatin1Char('\n'))) + 1, why.join(QStringLiteral(", ")),
                          statement.simplified()});
    }
    return found;
}

} // namespace coroutine_rule
