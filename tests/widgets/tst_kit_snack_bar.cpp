#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/snack_bar.h"

#include "test_clock.h"

#include <QLabel>
#include <QCursor>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

int visibleSnackBars(QWidget *window)
{
    int n = 0;
    const auto all = window->findChildren<SnackBar *>();
    for (SnackBar *s : all)
        n += s->isVisible() ? 1 : 0;
    return n;
}

} // namespace

class TstKitSnackBar : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window_;
    SnackBarHost *host_ = nullptr;

    // Shows `text` here, where it may take over the shown message, and as a first message in
    // `reference`, a window of the same size: both get the same box and label.
    void showLikeFresh(const QString &text, QWidget &reference)
    {
        SnackBar *reused = host_->show(text);
        SnackBarHost *fresh = SnackBarHost::ensure(&reference);
        fresh->removeAll();
        fresh->show(text);
        QCOMPARE(host_->geometry(), fresh->geometry());
        QCoreApplication::processEvents();
        const auto label = [](SnackBar *s) { return s->findChild<ElidedLabel *>(QStringLiteral("snackBarText")); };
        QCOMPARE(label(reused)->geometry(), label(fresh->current())->geometry());
        QCOMPARE(reused->text(), text);
    }

    // A button at the window's bottom edge, where a message's strip would push it up.
    QPushButton *buttonAtBottom(const QString &text)
    {
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto *button = new QPushButton(text, window_.get());
        layout->addWidget(button);
        return button;
    }

    // A leave event that leaves the pointer where it is (a drop-down or a dialog took it).
    void leaveWithoutMoving()
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window_.get(), &leave);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        host_ = SnackBarHost::ensure(window_.get());
    }
    void cleanup()
    {
        window_.reset();
        flushDeletes();
    }

    void hostIsFoundFromAnyWidgetOfTheWindow()
    {
        auto *inner = new QWidget(window_.get());
        QCOMPARE(SnackBarHost::of(inner), host_);
        QCOMPARE(SnackBarHost::ensure(inner), host_);
        QWidget other;
        QCOMPARE(SnackBarHost::of(&other), nullptr);
        QCOMPARE(SnackBarHost::of(nullptr), nullptr);
    }

    void newMessageReplacesTheShownOne()
    {
        SnackBar *first = host_->show(QStringLiteral("One"));
        QSignalSpy firstClosed(first, &SnackBar::closed);
        SnackBar *second = host_->show(QStringLiteral("Two"));
        QCOMPARE(firstClosed.count(), 1);
        QCOMPARE(firstClosed.at(0).at(0).value<SnackBar::ClosedReason>(), SnackBar::ClosedReason::removed);
        flushDeletes();
        QCOMPARE(host_->current(), second);
        QCOMPARE(visibleSnackBars(window_.get()), 1);
        QCOMPARE(second->findChild<ElidedLabel *>(QStringLiteral("snackBarText"))->text(), QStringLiteral("Two"));
        // Floating above the bottom edge.
        QCOMPARE(host_->geometry().bottom() + 1, window_->height() - 16);
        QVERIFY(host_->isVisible());
    }

    // A replacing message ends the shown one once, for its listeners only; its own end and look
    // are its own, whether or not it reuses the shown widget.
    void replacedMessageEndsOnce()
    {
        Timings t;
        t.snackBar = 40ms;
        test::ScopedTimings scoped(t);
        SnackBar *first = host_->show(QStringLiteral("One"));
        QSignalSpy firstClosed(first, &SnackBar::closed);
        SnackBar *second = host_->show(QStringLiteral("Two"));
        QSignalSpy secondClosed(second, &SnackBar::closed);
        QCOMPARE(firstClosed.count(), 1);
        QTRY_COMPARE(secondClosed.count(), 1);
        QCOMPARE(secondClosed.at(0).at(0).value<SnackBar::ClosedReason>(), SnackBar::ClosedReason::timeout);
        QCOMPARE(firstClosed.count(), 1);
        QVERIFY(!host_->current());
        QVERIFY(!host_->isVisible());

        SnackBarOptions persistent;
        persistent.persistent = true;
        host_->show(QStringLiteral("Saved"), persistent);
        SnackBarOptions error;
        error.error = true;
        SnackBar *failed = host_->show(QStringLiteral("Failed"), error);
        QVERIFY(failed->isError());
        QCOMPARE(failed->text(), QStringLiteral("Failed"));
        SnackBar *plain = host_->show(QStringLiteral("Saved again"));
        QVERIFY(!plain->isError());
        QTRY_VERIFY(!host_->current()); // the persistent message's wait did not carry over
        flushDeletes();
        QCOMPARE(visibleSnackBars(window_.get()), 0);
    }

    void removeAllClearsTheHost()
    {
        SnackBar *snack = host_->show(QStringLiteral("Saved"));
        QSignalSpy closed(snack, &SnackBar::closed);
        host_->removeAll();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!host_->current());
        QVERIFY(!host_->isVisible());
        host_->removeAll(); // nothing shown: no effect
    }

    void hidesAfterItsDuration_data()
    {
        QTest::addColumn<int>("timingMs");
        QTest::addColumn<int>("durationMs"); // 0: none given
        QTest::newRow("application timing") << 40 << 0;
        QTest::newRow("own duration") << 60000 << 40;
    }
    void hidesAfterItsDuration()
    {
        QFETCH(int, timingMs);
        QFETCH(int, durationMs);
        Timings t;
        t.snackBar = std::chrono::milliseconds(timingMs);
        test::ScopedTimings scoped(t);
        SnackBarOptions options;
        if (durationMs > 0)
            options.duration = std::chrono::milliseconds(durationMs);
        SnackBar *snack = host_->show(QStringLiteral("Short"), options);
        QSignalSpy closed(snack, &SnackBar::closed);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 3000);
        QCOMPARE(closed.at(0).at(0).value<SnackBar::ClosedReason>(), SnackBar::ClosedReason::timeout);
        QVERIFY(!host_->current());
    }

    void persistentMessageWaitsForTheMember()
    {
        Timings t;
        t.snackBar = 10ms;
        test::ScopedTimings scoped(t);
        SnackBarOptions options;
        options.persistent = true;
        options.showCloseIcon = true;
        SnackBar *snack = host_->show(QStringLiteral("Sign in to auto-join team with code ABC"), options);
        QTest::qWait(80);
        QCOMPARE(host_->current(), snack);
        QSignalSpy closed(snack, &SnackBar::closed);
        QTest::mouseClick(snack->findChild<QToolButton *>(QStringLiteral("snackBarClose")), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).value<SnackBar::ClosedReason>(), SnackBar::ClosedReason::dismiss);
    }

    // The action closes the message, then runs; it may show the next message.
    void actionRunsOnceAndMayShowTheNext()
    {
        int runs = 0;
        SnackBarOptions options;
        options.actionLabel = QStringLiteral("Sign In");
        options.onAction = [&runs, this] {
            ++runs;
            host_->show(QStringLiteral("Next"));
        };
        SnackBar *snack = host_->show(QStringLiteral("First"), options);
        auto *action = snack->findChild<QPushButton *>(QStringLiteral("snackBarAction"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Sign In"));
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(host_->current());
        QCOMPARE(host_->current()->text(), QStringLiteral("Next"));
    }

    // A message takes a strip of its own at the bottom: the window's content and an open sheet
    // end above it, so nothing it could cover may be pressed; once it ends they take the room back.
    void keepsItsOwnRoom()
    {
        QPushButton *submit = buttonAtBottom(QStringLiteral("Submit"));
        QCoreApplication::processEvents();
        const QRect alone = submit->geometry();
        QCOMPARE(alone.bottom() + 1, window_->height());

        auto *content = new QWidget;
        content->setMinimumHeight(560); // taller than the room above the message
        BottomSheet *sheet = BottomSheet::open(window_.get(), content);
        SnackBarOptions persistent;
        persistent.persistent = true;
        persistent.actionLabel = QStringLiteral("Sign In");
        host_->show(QStringLiteral("Your session has ended. Sign in again to sync."), persistent);
        QCoreApplication::processEvents();
        const QRect message = host_->geometry();
        QCOMPARE(message.bottom() + 1, window_->height() - 16);
        QCOMPARE(host_->keptRoom(), window_->height() - message.top() + 8);
        QCOMPARE(submit->geometry().bottom() + 1, message.top() - 8);
        QCOMPARE(sheet->mapTo(window_.get(), sheet->panel()->geometry().bottomLeft()).y() + 1, message.top() - 8);
        QVERIFY(!submit->geometry().intersects(message));

        // A message of the same height takes the same strip.
        host_->show(QStringLiteral("Saved report for Team 254"));
        QCoreApplication::processEvents();
        QCOMPARE(submit->geometry().bottom() + 1, host_->geometry().top() - 8);

        // Gone while the pointer is over the window: the strip stays, so nothing moves under it;
        // the pointer leaving gives the room back.
        QCursor::setPos(submit->mapToGlobal(submit->rect().center()));
        const QRect withMessage = submit->geometry();
        host_->removeAll();
        sheet->closeWith();
        QCoreApplication::processEvents();
        QVERIFY(!host_->isVisible());
        QCOMPARE(submit->geometry(), withMessage);
        QCursor::setPos(window_->mapToGlobal(QPoint(-50, -50)));
        window_->setAttribute(Qt::WA_UnderMouse, false);
        leaveWithoutMoving();
        QCOMPARE(host_->keptRoom(), 0);
        QCOMPARE(submit->geometry(), alone);

        // Without the pointer over the window the room goes with the message.
        host_->show(QStringLiteral("Saved report for Team 254"));
        QCoreApplication::processEvents();
        QVERIFY(host_->keptRoom() > 0);
        host_->removeAll();
        QCoreApplication::processEvents();
        QCOMPARE(host_->keptRoom(), 0);
    }

    // The pointer came in while the message showed and stays still over what it aims at: the strip
    // stays when the message ends, whether or not the window has had its enter event by then, and
    // while a leave event comes with the pointer still over the window.
    void stripStaysForAPointerThatCameInLate()
    {
        QPushButton *next = buttonAtBottom(QStringLiteral("›"));
        // The pointer outside, as the window knows it once the pointer has left.
        QCursor::setPos(window_->mapToGlobal(QPoint(-50, -50)));
        QCoreApplication::processEvents();
        window_->setAttribute(Qt::WA_UnderMouse, false);

        host_->show(QStringLiteral("Sync is cooling down. Try again soon."));
        QCoreApplication::processEvents();
        const QRect aimedAt = next->geometry();
        QCursor::setPos(next->mapToGlobal(next->rect().center()));
        // The message ends before the window has heard of the pointer.
        host_->removeAll();
        QVERIFY(host_->keptRoom() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(next->geometry(), aimedAt);
        // A drop-down taking the pointer gives the window a leave event; the pointer stays put.
        leaveWithoutMoving();
        QCOMPARE(next->geometry(), aimedAt);

        // It goes once the pointer has left.
        QCursor::setPos(window_->mapToGlobal(QPoint(-50, -50)));
        QTRY_COMPARE(host_->keptRoom(), 0);
    }

    // Just after a resize from 480x320, the pointer outside: a message shows, the pointer moves
    // onto "›" in one jump that gives the window no enter event, and the message times out. The
    // strip stays, so "›" stays where it was aimed at, also through a leave event that leaves the
    // pointer where it is; once the pointer is elsewhere, with no event at all, the strip goes.
    void stripStaysForAPointerThatJumpedInAfterAResize()
    {
        QPushButton *next = buttonAtBottom(QStringLiteral("›"));
        const QPoint outside = window_->mapToGlobal(QPoint(-50, -50));
        QCursor::setPos(outside);
        QPoint pointer = outside;
        host_->setPointerQuery([&pointer] { return pointer; });
        window_->resize(480, 320);
        QCoreApplication::processEvents();
        window_->resize(800, 600);
        QCoreApplication::processEvents();
        window_->setAttribute(Qt::WA_UnderMouse, false);

        SnackBarOptions brief;
        brief.duration = 30ms;
        host_->show(QStringLiteral("6 matches flagged for correction."), brief);
        QCoreApplication::processEvents();
        const QRect aimedAt = next->geometry();
        pointer = next->mapToGlobal(next->rect().center());
        QTRY_VERIFY(!host_->current());
        QCoreApplication::processEvents();
        QCOMPARE(next->geometry(), aimedAt);
        leaveWithoutMoving();
        QCOMPARE(next->geometry(), aimedAt);

        pointer = outside;
        QTRY_COMPARE(host_->keptRoom(), 0);
        QCoreApplication::processEvents();
        QVERIFY(next->geometry().top() > aimedAt.top());
    }

    // Given back when the window shows something else: the strip of a message gone goes at once,
    // the pointer over the window or not; a message still shown keeps its strip.
    void roomGivenBack_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("kept");
        QTest::newRow("message gone") << true << false;
        QTest::newRow("message shown") << false << true;
    }
    void roomGivenBack()
    {
        QFETCH(bool, gone);
        QFETCH(bool, kept);
        QPushButton *next = buttonAtBottom(QStringLiteral("›"));
        host_->setPointerQuery([next] { return next->mapToGlobal(next->rect().center()); });
        host_->show(QStringLiteral("Saved report for Team 254"));
        QCoreApplication::processEvents();
        const int room = host_->keptRoom();
        QVERIFY(room > 0);
        if (gone)
            host_->removeAll();
        QCOMPARE(host_->keptRoom(), room);
        host_->giveBackRoom();
        QCOMPARE(host_->keptRoom(), kept ? room : 0);
        QCoreApplication::processEvents();
        QCOMPARE(host_->keptRoom(), kept ? room : 0);
    }

    // The strip a message keeps comes off the bottom of what the window shows: the focused control
    // there (a tile at the bottom of a scrolling page) scrolls up into view rather than under the
    // strip. With the focus elsewhere in view, the page stays where it is.
    void focusedControlStaysInViewAsAMessageComes_data()
    {
        QTest::addColumn<bool>("focusAtBottom");
        QTest::newRow("focus on the bottom tile") << true;
        QTest::newRow("focus at the top") << false;
    }
    void focusedControlStaysInViewAsAMessageComes()
    {
        QFETCH(bool, focusAtBottom);
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(window_.get());
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *top = new QPushButton(QStringLiteral("Sync"), page);
        column->addWidget(top);
        column->addSpacing(1500);
        auto *tile = new QPushButton(QStringLiteral("Factory Reset"), page);
        column->addWidget(tile);
        column->addSpacing(400);
        area->setWidget(page);
        layout->addWidget(area);
        QCoreApplication::processEvents();
        const auto inView = [area](QWidget *w) {
            return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
        };
        // The tile just at the bottom edge.
        area->verticalScrollBar()->setValue(tile->mapTo(page, QPoint(0, tile->height())).y()
                                            - area->viewport()->height());
        QVERIFY(inView(tile));
        if (!focusAtBottom)
            area->verticalScrollBar()->setValue(0);
        (focusAtBottom ? tile : top)->setFocus(Qt::OtherFocusReason);
        const int scrolled = area->verticalScrollBar()->value();

        host_->show(QStringLiteral("Developer tools unlocked"));
        QVERIFY(host_->keptRoom() > 0);
        if (focusAtBottom) {
            QVERIFY(inView(tile));
            QVERIFY(!QRect(tile->mapTo(window_.get(), QPoint()), tile->size()).intersects(host_->geometry()));
        } else {
            QCOMPARE(area->verticalScrollBar()->value(), scrolled);
        }
    }

    // Under an open sheet the whole window is dimmed, also the strip a message keeps at the
    // bottom: its empty band beside the message reads as the dimmed content above, and a press on
    // it is outside the sheet.
    void messageStripIsDimmedUnderASheet()
    {
        SnackBarOptions persistent;
        persistent.persistent = true;
        host_->show(QStringLiteral("Saved report for Team 254"), persistent);
        QCoreApplication::processEvents();
        const QPoint content(4, 4);
        const QPoint band(4, window_->height() - 4); // inside the strip, beside the message
        QVERIFY(!host_->geometry().contains(band));
        const QColor undimmed = window_->grab().toImage().pixelColor(content);
        QCOMPARE(window_->grab().toImage().pixelColor(band), undimmed);

        auto *body = new QWidget;
        body->setMinimumHeight(120);
        QPointer<BottomSheet> sheet = BottomSheet::open(window_.get(), body);
        QTRY_VERIFY(window_->grab().toImage().pixelColor(content) != undimmed);
        QTRY_COMPARE(window_->grab().toImage().pixelColor(band), window_->grab().toImage().pixelColor(content));
        QVERIFY(host_->keptRoom() > window_->height() - band.y()); // the band is still the strip's

        QWidget *onBand = window_->childAt(band);
        QVERIFY(onBand);
        QTest::mouseClick(onBand, Qt::LeftButton, {}, onBand->mapFrom(window_.get(), band));
        QTRY_VERIFY(!sheet || sheet->isFinished());
        QTRY_COMPARE(window_->grab().toImage().pixelColor(band), undimmed);
    }

    // A lasting notice shows whenever no other message does: another message takes its place for
    // a while (until it times out, is removed or is acted on), and the notice comes back; its own
    // action leaves it in place; once cleared it is gone for good.
    void lastingNoticeComesBack()
    {
        quorvel::test::ScopedTimings quick([] {
            Timings t;
            t.snackBar = 50ms;
            return t;
        }());
        const QString notice = QStringLiteral("Your session has ended. Sign in again to sync.");
        int signIns = 0;
        SnackBarOptions options;
        options.actionLabel = QStringLiteral("Sign In");
        options.onAction = [&signIns] { ++signIns; };
        host_->setLasting(notice, options);
        QVERIFY(host_->current() && host_->current()->text() == notice);
        QVERIFY(host_->current()->options().persistent);
        host_->setLasting(notice, options); // the same again: nothing flickers
        QPointer<SnackBar> first = host_->current();

        host_->show(QStringLiteral("Saved report for Team 254")); // times out
        QCOMPARE(host_->current()->text(), QStringLiteral("Saved report for Team 254"));
        QTRY_VERIFY(host_->current() && host_->current()->text() == notice);
        host_->removeAll();
        host_->show(QStringLiteral("Deleted")); // removed, then replaced at once
        QTRY_VERIFY(host_->current() && host_->current()->text() == notice);

        QTest::mouseClick(host_->current()->findChild<QPushButton *>(QStringLiteral("snackBarAction")), Qt::LeftButton);
        QCOMPARE(signIns, 1);
        QTRY_VERIFY(host_->current() && host_->current()->text() == notice);

        host_->show(QStringLiteral("Saved"));
        host_->bringBackLasting();
        QCOMPARE(host_->current()->text(), notice);

        host_->clearLasting();
        QTRY_VERIFY(!host_->current());
        host_->show(QStringLiteral("Saved"));
        QTRY_VERIFY(!host_->current());
        QTest::qWait(20);
        QVERIFY(!host_->current());
        QVERIFY(first.isNull() || !first->isVisible());
    }

    // A message that takes over the shown widget gets the box and label a fresh message of its
    // text gets, whether its text fits the shown box or needs another.
    void replacingTextGetsTheBoxItNeeds_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QStringList>("texts");
        const QString shortText = QStringLiteral("Saved report for Team 971");
        const QString twoLines = QStringLiteral("Saved report for Team 971 in the qualification match 12");
        const QString longText =
            QStringLiteral("Failed to save report: ") + QString(QStringLiteral("disk full ")).repeated(30);
        QTest::newRow("short after short")
            << 800 << QStringList{shortText, QStringLiteral("Saved report for Team 1072"), QStringLiteral("Saved")};
        QTest::newRow("two lines after one") << 800 << QStringList{shortText, twoLines, shortText};
        QTest::newRow("long after short") << 800 << QStringList{shortText, longText, shortText};
        QTest::newRow("line break") << 800 << QStringList{shortText, QStringLiteral("Saved\nTeam 971"), shortText};
        QTest::newRow("other font") << 800
                                    << QStringList{shortText, QStringLiteral("Saved \u4fdd\u5b58 971"), shortText};
        QTest::newRow("narrow window") << 300
                                       << QStringList{shortText, QStringLiteral("Saved report for Team 1"), twoLines};
    }
    void replacingTextGetsTheBoxItNeeds()
    {
        QFETCH(int, windowWidth);
        QFETCH(QStringList, texts);
        window_->resize(windowWidth, 600);
        QWidget reference;
        reference.resize(windowWidth, 600);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        for (const QString &text : texts)
            showLikeFresh(text, reference);
        // A resized window measures the message anew.
        window_->resize(windowWidth + 200, 600);
        reference.resize(windowWidth + 200, 600);
        QCoreApplication::processEvents();
        QCOMPARE(host_->geometry(), SnackBarHost::of(&reference)->geometry());
    }

    // A lasting message of three lines stays whole through a new theme (Compact Layout, High
    // Contrast, dark): its box is measured again with the new fonts and spacing.
    void aLastingMessageStaysWholeThroughANewTheme()
    {
        window_->resize(1100, 720);
        SnackBarOptions options;
        options.persistent = true;
        options.showCloseIcon = true;
        options.error = true;
        SnackBar *snack = host_->show(QStringLiteral("Your sign-in could not be saved to the system keyring. You will "
                                                     "need to sign in again after a restart."),
                                      options);
        const auto whole = [snack] {
            const auto *label = snack->findChild<ElidedLabel *>(QStringLiteral("snackBarText"));
            return label->heightForWidth(label->width()) <= label->height()
                && snack->rect().contains(label->geometry());
        };
        QCoreApplication::processEvents();
        QVERIFY(whole());
        for (const Theme &theme :
             {AppTheme::buildLight(true, false, 0xFFD32F2F), AppTheme::buildLight(true, true, 0xFFD32F2F),
              AppTheme::buildDark(false, true, 0xFFD32F2F)}) {
            AppTheme::apply(*qApp, theme);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(whole());
        }
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
    }

    void outsideTextStaysPlain()
    {
        const QString text = QStringLiteral("<b>Team</b> <a href='x'>7</a>");
        SnackBar *snack = host_->show(text);
        auto *label = snack->findChild<ElidedLabel *>(QStringLiteral("snackBarText"));
        QCoreApplication::processEvents();
        QCOMPARE(label->shownText(), text); // drawn as written
        QCOMPARE(snack->text(), text);
    }

    // Failure messages use the theme's error colour; a caller's colour replaces the default.
    void backgroundColours_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QColor>("custom");
        QTest::addColumn<QColor>("expected");
        const ColorScheme &s = AppTheme::current().scheme;
        QTest::newRow("default") << false << QColor() << s.inverseSurface;
        QTest::newRow("error") << true << QColor() << s.error;
        QTest::newRow("green") << false << QColor(0x2E, 0x7D, 0x32) << QColor(0x2E, 0x7D, 0x32);
    }
    void backgroundColours()
    {
        QFETCH(bool, error);
        QFETCH(QColor, custom);
        QFETCH(QColor, expected);
        SnackBarOptions options;
        options.error = error;
        options.background = custom;
        SnackBar *snack = host_->show(QStringLiteral("Could not join team: x"), options);
        QCOMPARE(snack->isError(), error);
        const QImage image = snack->grab().toImage();
        QCOMPARE(QColor(image.pixel(5 * image.devicePixelRatio(), image.height() / 2)).name(), expected.name());
    }
};

QTEST_MAIN(TstKitSnackBar)
#include "tst_kit_snack_bar.moc"
