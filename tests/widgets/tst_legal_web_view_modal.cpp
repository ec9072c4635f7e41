// The terms page: the document from the documents host, the failure view and "Retry", the
// answers, and the stored acceptance flag.
#include "../screens/login/first_run_world.h"
#include "keyboard_walk.h"

#include "widgets/legal_web_content.h"

#include <QTextBrowser>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One test's world, the window the sheet opens over and the answer still pending. Members are
// destroyed in reverse order, so the task goes first and the world it runs in goes last.
struct ModalFixture {
    FirstRunWorld world;
    QWidget *host = nullptr;
    // Empty until open() starts the page; result() reads it without a check, so open() has to come
    // first.
    std::optional<QCoro::Task<bool>> answer;

    ModalFixture() { host = world.show(new QWidget); }

    // The coroutine runs at once up to its first wait, so the sheet is already up when emplace()
    // returns and can be looked up on the next line. The result is null when there is no sheet or
    // it holds no page.
    LegalWebViewModal *open()
    {
        answer.emplace(LegalWebViewModal::show(host));
        BottomSheet *sheet = world.legalSheet();
        return sheet ? sheet->findChild<LegalWebViewModal *>() : nullptr;
    }
    // Moves the task out, so it can be called once per open(). The page must have been answered
    // before this, or nothing would end the wait.
    bool result() { return runTask(std::move(*answer)); }
    // isVisible() also needs the parents to be shown, so this tells what is on screen, not just
    // whether the view was hidden by itself.
    static bool loadingShown(LegalWebViewModal *modal)
    {
        return modal->findChild<QWidget *>(QStringLiteral("legalLoading"))->isVisible();
    }
    static bool failureShown(LegalWebViewModal *modal)
    {
        return modal->findChild<QWidget *>(QStringLiteral("legalFailure"))->isVisible();
    }
};

} // namespace

class TstLegalWebViewModal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servedPageShowsWithoutScriptsOrRemoteResources()
    {
        ModalFixture f;
        LegalWebViewModal *modal = f.open();
        QVERIFY(modal);
        // Read before the event loop gets another turn, so the reply cannot have arrived yet.
        QVERIFY(ModalFixture::loadingShown(modal));
        QTRY_VERIFY(!modal->isLoading());
        QVERIFY(!ModalFixture::loadingShown(modal));
        QVERIFY(!ModalFixture::failureShown(modal));
        const QString text = modal->findChild<QTextBrowser *>(QStringLiteral("legalDocument"))->toPlainText();
        QVERIFY2(text.contains(StandInLegal::headingText()), qPrintable(text));
        // The plain text is what the browser would display. A script whose body was taken for
        // ordinary text would leave its marker here.
        QVERIFY(!text.contains(StandInLegal::scriptMarker()));
        QCOMPARE(f.world.legal.requestCount(), 1);
        QCOMPARE(f.world.backend().requests().size(), 1); // the picture was not fetched
        QCOMPARE(f.world.backend().requests().at(0).method, QByteArray("GET"));
        child<QPushButton>(modal, "legalDecline")->click();
        QCOMPARE(f.result(), false);
    }

    // In one row the server answers, with a readable HTML body but status 404; in the other there
    // is no answer at all. Both must end in the same view with the same words.
    void failedLoadShowsRetry_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("404") << false;
        QTest::newRow("connection refused") << true;
    }
    void failedLoadShowsRetry()
    {
        QFETCH(bool, refused);
        ModalFixture f;
        // Held in an optional so that the unreachable base can be lifted in the middle of the
        // test, before "Retry" is clicked.
        std::optional<ScopedDocumentsBase> nowhere;
        if (refused)
            nowhere.emplace(unreachableBase());
        else
            f.world.legal.setTermsPage("<html><body>Not here</body></html>", 404);
        LegalWebViewModal *modal = f.open();
        QTRY_VERIFY(modal->loadFailed());
        QVERIFY(ModalFixture::failureShown(modal));
        QVERIFY(!ModalFixture::loadingShown(modal));
        QCOMPARE(child<QLabel>(modal, "legalFailureText")->text(),
                 QStringLiteral("Could not load the terms document.\nPlease check your connection and try again."));

        // Retry: loading again (the ring shows) until the new load ends, this time with the page.
        nowhere.reset();
        f.world.legal.setTermsPage(StandInLegal::defaultTermsPage());
        // A queued reply is used once, ahead of the page set above. Its 150 ms delay keeps the
        // second load under way while the checks after the click look for the ring.
        ScriptedReply slow = ScriptedReply::text(200, StandInLegal::defaultTermsPage(), "text/html");
        slow.delay = std::chrono::milliseconds(150);
        f.world.backend().queueReply("GET", f.world.legal.termsPath(), slow);
        child<QPushButton>(modal, "legalRetry")->click();
        QVERIFY(modal->isLoading());
        QVERIFY(ModalFixture::loadingShown(modal));
        QVERIFY(!ModalFixture::failureShown(modal));
        // Loading also ends when a load fails, so the end alone proves nothing; the failure flag
        // and the text are checked after it.
        QTRY_VERIFY(!modal->isLoading());
        QVERIFY(!modal->loadFailed());
        QVERIFY(modal->findChild<QTextBrowser *>(QStringLiteral("legalDocument"))
                    ->toPlainText()
                    .contains(StandInLegal::headingText()));
        // Both answers work after a failure as well.
        child<QPushButton>(modal, "legalAccept")->click();
        QCOMPARE(f.result(), true);
    }

    // Only "Accept & Continue" answers true; the page itself stores nothing.
    void answers_data()
    {
        // The object name of the button to click, except for "escape", which stands for the key.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("accept") << "legalAccept" << true;
        QTest::newRow("decline") << "legalDecline" << false;
        QTest::newRow("close button") << "legalClose" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    // Gives one answer as soon as the page is open, then checks what the caller gets and that
    // nothing stays behind: no open sheet, no stored flag, no page.
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        ModalFixture f;
        LegalWebViewModal *modal = f.open();
        if (how == QLatin1String("escape"))
            QTest::keyClick(f.world.legalSheet(), Qt::Key_Escape);
        else
            modal->findChild<QAbstractButton *>(how)->click(); // at once, while still loading
        QCOMPARE(f.result(), expected);
        // The sheet may be gone already or still on its way out; either counts as closed.
        QVERIFY(!f.world.legalSheet() || f.world.legalSheet()->isFinished());
        // Looks for the key and not its value, so a stored "false" after declining would fail too.
        // Storing the flag is left to the caller, through setAccepted().
        QVERIFY(!f.world.prefs.contains(QStringLiteral("legal_terms_accepted")));
        // The page may be deleted a turn of the event loop after the answer, so this waits for it.
        QTRY_VERIFY(!f.host->window()->findChild<LegalWebViewModal *>());
    }

    // The sheet opens on the document. Both ways round from the close button, every stop shows
    // its focus, the document included, and Tab goes in the order shown: the document before the
    // answers.
    void everyStopShowsItsFocusInOrder()
    {
        installKeyboardFocus(*qApp);
        ModalFixture f;
        // Focus can be read and moved by keys only in the active window, so the walk has to wait
        // for that.
        f.host->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.host->window()));
        LegalWebViewModal *modal = f.open();
        QWidget *close = child<QWidget>(modal, "legalClose");
        QWidget *document = child<QWidget>(modal, "legalDocument");
        // It opens on the document, where the member starts reading, not on its close mark.
        QCOMPARE(QApplication::focusWidget(), document);
        QTRY_VERIFY(!modal->isLoading());
        // The walks start once loading is over, so the views do not change under them.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const TabWalk walk = walkTabs(close, modal, 20, key);
            QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
            QVERIFY(walk.stops.contains(document));
        }
        const TabWalk forward = walkTabs(close, modal, 20);
        // value(0) gives null for an empty walk, which fails here as a plain mismatch. last()
        // below needs at least one stop, and this line has made sure of it.
        QCOMPARE(forward.stops.value(0), document);
        QCOMPARE(forward.stops.last(), child<QWidget>(modal, "legalAccept"));
    }

    // Takes the flag through unset, accepted and reset, on a store that starts without it.
    void acceptanceFlag()
    {
        FirstRunWorld world;
        QVERIFY(!LegalWebViewModal::hasAccepted(world.prefs));
        QVERIFY(LegalWebViewModal::setAccepted(world.prefs));
        QVERIFY(LegalWebViewModal::hasAccepted(world.prefs));
        // Read by its key, past the helper, to pin the stored name: under another name,
        // acceptances already saved would no longer be found.
        QCOMPARE(world.prefs.getBool(QStringLiteral("legal_terms_accepted")), std::optional<bool>(true));
        QVERIFY(LegalWebViewModal::resetAccepted(world.prefs));
        QVERIFY(!LegalWebViewModal::hasAccepted(world.prefs));
        QVERIFY(!world.prefs.contains(QStringLiteral("legal_terms_accepted")));
    }

    // Plain http passes for the loopback address and fails for another host; a file address fails
    // as well.
    void documentsHostAcceptsOnlySafeBases_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://docs.example.org/base" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:9000" << true;
        QTest::newRow("http elsewhere") << "http://docs.example.org" << false;
        QTest::newRow("file") << "file:///etc" << false;
    }
    // The base is shared by the whole process, so the row puts the built-in one back at its end
    // and checks that it is back.
    void documentsHostAcceptsOnlySafeBases()
    {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        QCOMPARE(LegalWebContent::setDocumentsBase(QUrl(base)), accepted);
        if (accepted)
            QCOMPARE(LegalWebContent::termsUrl(), QUrl(base + QStringLiteral("/files/docs/boarding.html")));
        LegalWebContent::resetDocumentsBase();
        QCOMPARE(LegalWebContent::documentsBase(), QUrl(QStringLiteral(QUORVEL_DOCUMENTS_URL)));
    }

    // The scheme decides. Plain http to a distant host may be opened here, although the same kind
    // of address is refused as a documents base.
    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://quorvel.app/contact" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "quorvel://join/ABC" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(LegalWebContent::isOpenableLink(QUrl(link)), opens);
    }
};

QTEST_MAIN(TstLegalWebViewModal)
#include "tst_legal_web_view_modal.moc"
