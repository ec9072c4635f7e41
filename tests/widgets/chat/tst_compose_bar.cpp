// The compose bar: the character guard and counter, when a send is possible, the keyboard
// shortcut and its hint, edit mode, mentions, and a send that clears the field at once.
#include "widgets/chat/compose_bar.h"

#include "theme/app_theme.h"
#include "widgets/chat/compose_field.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/keyboard_focus.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace quorvel;

namespace {

ChatEmbed embed(const QString &title)
{
    ChatEmbed e;
    e.objectType = QStringLiteral("team_ref");
    e.objectId = title;
    e.snapshot = QJsonObject{{"title", title}};
    return e;
}

// A send that waits for the test's signal, recording what it was given.
struct Gate : QObject {
    Q_OBJECT
public:
    QStringList sent;
    QCoro::Task<void> run(QString text)
    {
        sent << text;
        co_await qCoro(this, &Gate::open);
    }
Q_SIGNALS:
    void open();
};

struct Bar {
    QWidget window;
    ComposeBar *bar = new ComposeBar(&window);
    Gate gate;
    Bar()
    {
        bar->onSend = [this](QString text) { return gate.run(std::move(text)); };
        window.resize(480, 200);
        window.show();
    }
    void type(const QString &text) { QTest::keyClicks(bar->field(), text); }
    // Lets the waiting send finish; the awaiter resumes from the event loop.
    void release()
    {
        Q_EMIT gate.open();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TstComposeBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counterAndGuard()
    {
        Bar b;
        b.bar->field()->setPlainText(QString(3800, 'a'));
        QCOMPARE(b.bar->counterText(), QString());
        b.type(QStringLiteral("b"));
        QCOMPARE(b.bar->counterText(), QStringLiteral("199"));
        // A paste past the limit is cut to fit; what was there stays.
        QApplication::clipboard()->setText(QString(300, 'p'));
        b.bar->field()->moveCursor(QTextCursor::Start);
        b.bar->field()->paste();
        QCOMPARE(b.bar->field()->length(), 4000);
        QCOMPARE(b.bar->counterText(), QStringLiteral("0"));
        // (setPlainText leaves the caret at the start, where "b" went.)
        QCOMPARE(b.bar->text(), QString(199, QLatin1Char('p')) + QLatin1Char('b') + QString(3800, QLatin1Char('a')));
        b.type(QStringLiteral("zz"));
        QCOMPARE(b.bar->field()->length(), 4000);
    }

    void whenASendIsPossible()
    {
        Bar b;
        QVERIFY(!b.bar->canSend() && !b.bar->sendButton()->isEnabled());
        b.type(QStringLiteral("   "));
        QVERIFY(!b.bar->canSend());
        // Control+Enter with nothing to send does nothing.
        QTest::keyClick(b.bar->field(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(b.gate.sent.isEmpty());
        b.bar->setPendingEmbeds({embed("Team 254")});
        QVERIFY(b.bar->canSend() && b.bar->sendButton()->isEnabled());
        QCOMPARE(b.bar->chips().size(), 1);
        QCOMPARE(b.bar->chips().first()->text(), QStringLiteral("Team 254"));
    }

    void sendClearsAtOnceAndKeepsWhatIsTypedMeanwhile()
    {
        Bar b;
        b.type(QStringLiteral("  hello "));
        QTest::keyClick(b.bar->field(), Qt::Key_Return, Qt::MetaModifier);
        QCOMPARE(b.gate.sent, QStringList{"hello"});
        QCOMPARE(b.bar->text(), QString());
        QVERIFY(b.bar->isSending());
        b.type(QStringLiteral("next"));
        QVERIFY(!b.bar->sendButton()->isEnabled()); // one send at a time
        QTest::keyClick(b.bar->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(b.gate.sent.size(), 1);
        b.release();
        QTRY_VERIFY(!b.bar->isSending());
        QCOMPARE(b.bar->text(), QStringLiteral("next"));
        // Plain Enter is a new line.
        QTest::keyClick(b.bar->field(), Qt::Key_Return);
        QCOMPARE(b.bar->text(), QStringLiteral("next\n"));
    }

    // Space on the Send button: the message goes and the focus goes back to the field (the
    // button has nothing to send now), not on to the next control, so the member types on.
    void sentByTheButtonTypesOn()
    {
        Bar b;
        auto *next = new QPushButton(QStringLiteral("Next"), &b.window);
        next->show();
        b.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.type(QStringLiteral("hello"));
        QTest::keyClick(b.bar->field(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b.bar->sendButton());
        QTest::keyClick(b.bar->sendButton(), Qt::Key_Space);
        QCOMPARE(b.gate.sent, QStringList{"hello"});
        QCOMPARE(QApplication::focusWidget(), b.bar->field());
        b.release();
        QTRY_VERIFY(!b.bar->isSending());
        b.type(QStringLiteral("next"));
        QCOMPARE(b.bar->text(), QStringLiteral("next"));
    }

    // The field grows with a long message and is one line tall again once it is sent.
    void sentFieldIsOneLineAgain()
    {
        Bar b;
        ComposeField *field = b.bar->field();
        QCoreApplication::processEvents();
        const int oneLine = field->height();
        QCOMPARE(field->shownLines(), 1);
        QVERIFY(field->viewport()->height() >= field->fontMetrics().lineSpacing());
        QVERIFY(oneLine >= 2 * 18); // tall enough for its rounded ends
        b.type(QStringLiteral("a long message that wraps ").repeated(6));
        QCoreApplication::processEvents();
        QVERIFY(field->shownLines() >= 2);
        QVERIFY(field->height() > oneLine);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(field->shownLines(), 1);
        QCOMPARE(field->height(), oneLine);
        b.release();
    }

    // Return starts a line here, where most fields act: the keys that send are named under the
    // field, in the platform's names, and read out with it.
    void keysAreNamedUnderTheField()
    {
        Bar b;
        auto *hint = b.bar->findChild<ElidedLabel *>(QStringLiteral("composeHint"));
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Ctrl+Return sends · Return adds a line"));
        QCOMPARE(b.bar->field()->accessibleDescription(), hint->text());
        b.bar->setEditing(QStringLiteral("m1"), QStringLiteral("old text"));
        QCOMPARE(hint->text(), QStringLiteral("Ctrl+Return saves · Return adds a line"));
    }

    void editMode()
    {
        Bar b;
        b.bar->setCanAttach(true);
        RosterMember ada;
        ada.id = "u2";
        ada.username = "ada";
        b.bar->setRoster({ada});
        b.bar->setPendingEmbeds({embed("Team 1")});
        QVERIFY(b.bar->attachButton()->isVisible() && b.bar->pingButton()->isVisible());
        b.type(QStringLiteral("unsent"));
        b.bar->setEditing(QStringLiteral("m1"), QStringLiteral("old text"));
        QCOMPARE(b.bar->text(), QStringLiteral("old text")); // the unsent text is replaced
        QVERIFY(!b.bar->attachButton()->isVisible() && !b.bar->pingButton()->isVisible());
        QCOMPARE(b.bar->sendButton()->toolTip(), QStringLiteral("Save Edit"));
        QCOMPARE(b.bar->chips().size(), 1); // chips stay
        b.bar->send();
        QCOMPARE(b.gate.sent, QStringList{"old text"});
        QCOMPARE(b.bar->text(), QStringLiteral("old text")); // an edit keeps its text until saved
        b.release();
        b.bar->setEditing(std::nullopt);
        QCOMPARE(b.bar->text(), QString());
        QCOMPARE(b.bar->sendButton()->toolTip(), QStringLiteral("Send"));
    }

    void mentionGoesAtTheCaret()
    {
        Bar b;
        b.type(QStringLiteral("hithere"));
        QTextCursor c = b.bar->field()->textCursor();
        c.setPosition(2);
        b.bar->field()->setTextCursor(c);
        QSignalSpy typing(b.bar, &ComposeBar::typing);
        b.bar->insertMentionToken(QStringLiteral("@ada"));
        QCOMPARE(b.bar->text(), QStringLiteral("hi @ada there"));
        QCOMPARE(b.bar->field()->textCursor().position(), 8);
        QCOMPARE(typing.count(), 0);
    }

    // Drawn as a pill without a border, the field shows its focus by the ring when Tab reaches it,
    // in light and in high contrast dark alike.
    void fieldReachedByTabShowsTheRing_data()
    {
        QTest::addColumn<bool>("highContrastDark");
        QTest::newRow("light") << false;
        QTest::newRow("high contrast dark") << true;
    }
    void fieldReachedByTabShowsTheRing()
    {
        QFETCH(bool, highContrastDark);
        AppTheme::apply(*qApp,
                        highContrastDark ? AppTheme::buildDark(false, true, 0xFF0066B3)
                                         : AppTheme::buildLight(false, false, 0xFF0066B3));
        const auto restore =
            qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); });
        installKeyboardFocus(*qApp);
        Bar b;
        b.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.bar->setCanAttach(true);
        auto *attach = b.bar->findChild<QToolButton *>(QStringLiteral("attachButton"));
        attach->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(attach, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b.bar->field());
        QCOMPARE(focusRingTarget(), b.bar->field());
    }
};

QTEST_MAIN(TstComposeBar)
#include "tst_compose_bar.moc"
