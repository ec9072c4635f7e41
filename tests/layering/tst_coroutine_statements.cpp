// g++ 12 destroys some temporaries of a statement that awaits twice: the value of a conditional
// expression, an aggregate made with braces, and the copies a lambda captured. A string of a
// report's team number lost a reference that way each time it was awaited with, and was freed
// while a card still showed it. Statements that await name such values first; this test keeps it
// so across the sources.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The text with comments, string and character literals blanked (lines and columns kept).
QString blanked(const QString &source)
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

bool opens(QChar c) { return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'); }
bool closes(QChar c) { return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'); }

// The index just past the bracket that closes the one at `at`.
qsizetype pastMatching(const QString &s, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < s.size(); ++i) {
        if (opens(s[i]))
            ++depth;
        else if (closes(s[i]) && --depth == 0)
            return i + 1;
    }
    return s.size();
}

// A lambda's captures that leave its closure trivially destroyed: none, `this`, references.
bool plainCaptures(const QString &captures)
{
    for (const QString &part : captures.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p != QLatin1String("this") && !p.startsWith(QLatin1Char('&')))
            return false;
    }
    return true;
}

// The statement with the bodies of its lambdas blanked; `captureCopies` tells whether one of
// them captures by copy.
QString withoutLambdaBodies(QString statement, bool &captureCopies)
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
            at = pastMatching(statement, at);
        const QRegularExpressionMatch head = afterParameters.match(QStringView(statement).mid(at));
        if (!head.hasMatch()) {
            from = m.capturedEnd();
            continue;
        }
        captureCopies = captureCopies || !plainCaptures(m.captured(2));
        const qsizetype body = at + head.capturedEnd() - 1;
        const qsizetype end = pastMatching(statement, body);
        for (qsizetype i = body; i < end; ++i)
            statement[i] = QLatin1Char(' ');
        from = end;
    }
}

struct Finding {
    int line;
    QString why;
    QString statement;
};

// Every statement that awaits and holds a temporary g++ 12 would destroy twice.
QList<Finding> findings(const QString &source)
{
    const QString s = blanked(source);
    static const QRegularExpression await(QStringLiteral(R"(\bco_await\b)"));
    QList<Finding> found;
    qsizetype lastStart = -1;
    for (auto it = await.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype start = m.capturedStart();
        for (int depth = 0; start > 0; --start) {
            const QChar c = s[start - 1];
            if (closes(c) && c != QLatin1Char('}'))
                ++depth;
            else if (c == QLatin1Char('(') || c == QLatin1Char('['))
                depth = std::max(0, depth - 1);
            else if (depth == 0 && (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')))
                break;
        }
        if (start == lastStart)
            continue;
        lastStart = start;
        qsizetype end = m.capturedEnd();
        for (int depth = 0; end < s.size(); ++end) {
            const QChar c = s[end];
            if (opens(c))
                ++depth;
            else if (closes(c) && depth-- == 0)
                break;
            else if (c == QLatin1Char(';') && depth == 0)
                break;
        }
        bool captureCopies = false;
        const QString statement = withoutLambdaBodies(s.mid(start, end - start), captureCopies);
        QStringList why;
        if (statement.contains(QLatin1Char('?')))
            why << QStringLiteral("a conditional expression");
        if (statement.contains(QLatin1Char('{')))
            why << QStringLiteral("a value made with braces");
        if (captureCopies)
            why << QStringLiteral("a lambda capturing copies");
        if (!why.isEmpty())
            found.append({int(s.left(start).count(QLatin1Char('\n'))) + 1, why.join(QStringLiteral(", ")),
                          statement.simplified()});
    }
    return found;
}

} // namespace

class TstCoroutineStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("named first") << "const QString n = c ? a : b; const auto r = co_await f(n);" << false;
        QTest::newRow("conditional") << "const auto r = co_await f(c ? a : QString());" << true;
        QTest::newRow("conditional beside") << "use(c ? a : b, co_await f());" << true;
        QTest::newRow("braced aggregate") << "co_await show(page, Options{.wide = true});" << true;
        QTest::newRow("braced argument") << "co_await call(path, {}, query);" << true;
        QTest::newRow("lambda capturing a copy") << "co_return co_await flight.run([this, bound] { return go(bound); });"
                                                 << true;
        QTest::newRow("lambda of this") << "co_await flight.run([this] { if (a) { b(); } return c ? d : e; });" << false;
        QTest::newRow("lambda of references") << "co_await QtConcurrent::run([&list](int x) -> int { return x; }, 1);"
                                              << false;
        QTest::newRow("in a comment or text") << "// co_await f(c ? a : b);\nconst char *t = \"co_await f({})\";" << false;
        QTest::newRow("inside a coroutine lambda") << "auto go = [](int x) -> Task { co_await f(x); };" << false;
        QTest::newRow("condition of an if") << "if (co_await f(Options{}))\n    return;" << true;
    }
    void rule()
    {
        QFETCH(QString, code);
        QFETCH(bool, flagged);
        QCOMPARE(!findings(code).isEmpty(), flagged);
    }

    void sourcesKeepTheRule()
    {
        const QString root = qEnvironmentVariable("QUORVEL_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "QUORVEL_SOURCE_DIR names the source tree");
        QStringList bad;
        int files = 0;
        for (const QString &folder : {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("tools"),
                                     QStringLiteral("bench")}) {
            QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                if (file.fileName().endsWith(QLatin1String("tst_coroutine_statements.cpp")))
                    continue;
                for (const Finding &f : findings(QString::fromUtf8(file.readAll())))
                    bad << QStringLiteral("%1:%2: %3: %4").arg(file.fileName()).arg(f.line).arg(f.why, f.statement);
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstCoroutineStatements)
#include "tst_coroutine_statements.moc"
