// g++ 12 destroys some temporaries of a statement that awaits twice: the value of a conditional
// expression, an aggregate made with braces or parentheses, and the copies a lambda captured,
// wherever they stand in the statement. A string of a report's team number lost a reference that
// way each time it was awaited with, and was freed while a card still showed it. Statements that
// await name such values first; this test keeps it so across the sources, reading whole
// statements (see coroutine_statement_reader.h).

#include "coroutine_statement_reader.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using coroutine_rule::Finding;
using coroutine_rule::findings;

// Checks the statement reader in two ways: against a table of short snippets, then against the
// project's own sources. Qt Test calls each private slot, and runs the table check once per row,
// passing it a snippet and whether the reader should flag it. The source check walks four folders
// under a root taken from the environment, gathers what the reader finds and passes only if that
// list stays empty. The slots share no state, so either check can run alone.
class TstCoroutineStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row whose expected value is false guards against a false alarm, and each true one
    // against a missed case. The column names and types must match what rule() fetches.
    void rule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("named first") << "const QString n = c ? a : b; const auto r = co_await f(n);" << false;
        QTest::newRow("conditional") << "const auto r = co_await f(c ? a : QString());" << true;
        QTest::newRow("conditional beside") << "use(c ? a : b, co_await f());" << true;
        // Reading on past the `)` that closes use(...) is what finds this `?`, since the statement
        // runs to its `;`.
        QTest::newRow("conditional after the awaiting call") << "use(co_await a(), 0) + g(c ? x : T());" << true;
        QTest::newRow("conditional on the awaited value") << "const auto v = (co_await a()) ? x : T();" << true;
        QTest::newRow("braced aggregate") << "co_await show(page, Options{.wide = true});" << true;
        QTest::newRow("braced argument") << "co_await call(path, {}, query);" << true;
        QTest::newRow("braced aggregate before the await") << "use(Agg{x, 1}, co_await a());" << true;
        // The `{` after `p` is judged a value, so the backward walk goes through it and the
        // statement keeps its brace.
        QTest::newRow("await inside a braced value") << "const Pair p{x, co_await a()};" << true;
        QTest::newRow("parenthesised aggregate") << "const Agg v = Agg(T(3), 1); use(Agg(T(3), 1), co_await a());"
                                                 << true;
        QTest::newRow("parenthesised aggregate awaited with")
            << "co_return co_await send(Request(QUrl(path), Body()));" << true;
        // None of these counts: QStringLiteral is on the literal list, QString holds only a name,
        // Q_ARG is all capitals and so taken for a macro, and qMax starts in lower case.
        QTest::newRow("parentheses around no temporary")
            << "co_await open(QUrl(QStringLiteral(\"x\")), QString(name), Q_ARG(int, 1), qMax(a, b));" << false;
        QTest::newRow("lambda capturing a copy") << "co_return co_await flight.run([this, bound] { return go(bound); });"
                                                 << true;
        QTest::newRow("lambda capturing a copy before the await") << "call([c] { return c; }, co_await a());" << true;
        QTest::newRow("lambda capturing all by copy") << "co_await run([=]() mutable { n++; });" << true;
        // The lambda's body is blanked before the search, so its `?` and braces don't count
        // against the outer statement.
        QTest::newRow("lambda of this") << "co_await flight.run([this] { if (a) { b(); } return c ? d : e; });" << false;
        QTest::newRow("lambda of references") << "co_await QtConcurrent::run([&list](int x) -> int { return x; }, 1);"
                                              << false;
        QTest::newRow("lambda without captures") << "co_await run([] { return c ? 1 : 2; }, co_await a());" << false;
        QTest::newRow("in a comment or text")
            << "// co_await f(c ? a : b);\nconst char *t = \"co_await f({})\"; co_await f('?', \"{ ? }\");" << false;
        QTest::newRow("inside a coroutine lambda") << "auto go = [](int x) -> Task { co_await f(x); };" << false;
        // Here the await is inside the body, so the statement starts after the lambda's `{` and
        // its own `?` is seen. The brace is known as a lambda's by stepping back over the return
        // type to `->`, then over `()` to `]`.
        QTest::newRow("conditional inside a coroutine lambda")
            << "connect(a, &A::b, this, [this]() -> QCoro::Task<void> { co_await f(c ? x : y); });" << true;
        QTest::newRow("conditional in a lambda's own statement")
            << "const auto pick = [this] { return c ? a : b; };\nco_await f(pick());" << false;
        // The header of an if is a statement of its own, ending at its `)`, so `Options{}` is
        // flagged but the return is not part of it.
        QTest::newRow("condition of an if") << "if (co_await f(Options{}))\n    return;" << true;
        QTest::newRow("condition before an awaiting body") << "if (c ? a : b)\n    co_await f();" << false;
        QTest::newRow("awaiting body after a block")
            << "if (x) {\n    y = c ? a : Options{};\n} else {\n    co_await f();\n}\nco_await g();" << false;
        QTest::newRow("range-for over an awaited list")
            << "for (const auto &x : co_await list()) {\n    use(c ? x : y, Options{});\n}" << false;
        QTest::newRow("range-for with an awaiting body")
            << "for (const auto &[k, v] : std::as_const(map))\n    co_await send(k, v);" << false;
        QTest::newRow("co_return beside an await") << "const auto r = co_await f();\nco_return r ? a : QString();"
                                                   << false;
        // The walk back stops at the `;` after the class, which keeps the `?` of the member's
        // initialiser out.
        QTest::newRow("after a class body") << "struct S { int a = c ? 1 : 2; };\nco_await f(S());" << false;
    }
    // Compares only whether anything was found, not the reason or the line.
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
                // Findings are collected rather than failing at the first, so one run lists them
                // all. The last two values go into a single arg() call, so a `%1` inside a quoted
                // statement is not replaced.
                for (const Finding &f : findings(QString::fromUtf8(file.readAll())))
                    bad << QStringLiteral("%1:%2: %3: %4").arg(file.fileName()).arg(f.line).arg(f.why, f.statement);
            }
        }
        // A wrong root would yield no files and an empty list, which would otherwise pass. The
        // skipped file counts here too, as it is added before the skip.
        QVERIFY(files > 100);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstCoroutineStatements)
#include "tst_coroutine_statements.moc"
