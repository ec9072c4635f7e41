// Embed cards: what a tap does for each kind, the picture viewer and the video dialog behind the
// address policy, with a fake player.
#include "widgets/chat/embed_card.h"

#include "services/remote_image_loader.h"
#include "stand_in_pages.h"
#include "test_clock.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/chat_media_viewers.h"
#include "widgets/chat/remote_image.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QGraphicsView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Ready or failing at once, as told; counts what it was asked.
class FakeVideoPlayer : public VideoPlayer {
public:
    // The list is borrowed, not owned. It belongs to the test's world, so the record of opened
    // addresses can still be read after the dialog has destroyed the player.
    explicit FakeVideoPlayer(bool works, QList<QUrl> *opened)
        : works_(works)
        , opened_(opened)
    {}
    ~FakeVideoPlayer() override
    {
        // A surface that was put into a dialog belongs to its parent, and the QPointer is null if
        // that parent has already deleted it. Just a surface that never got a parent is deleted
        // here, which avoids both a leak and a double delete.
        if (surface_ && !surface_->parent())
            delete surface_.data();
    }
    void open(const QUrl &url) override
    {
        // Recorded before the outcome is known, so an address counts as opened even when the
        // player then fails.
        opened_->append(url);
        // The answer comes from the event loop and not from inside open(), so the caller can
        // finish its setup first. With this as the timer's context, a player destroyed in the
        // meantime sends nothing.
        QTimer::singleShot(0, this, [this] {
            if (works_)
                Q_EMIT ready();
            else
                Q_EMIT failed(QStringLiteral("no decoder"));
        });
    }
    QWidget *videoWidget() override
    {
        // Made on first use and then reused, so repeated calls return the same widget for as long
        // as it lives.
        if (!surface_)
            surface_ = new QWidget;
        return surface_;
    }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    bool isPlaying() const override { return playing_; }

private:
    void setPlaying(bool playing)
    {
        playing_ = playing;
        // Sent on each call, even when the state does not change, so a listener should not treat
        // it as a toggle.
        Q_EMIT playingChanged(playing);
    }
    bool works_;
    QList<QUrl> *opened_;
    bool playing_ = false;
    QPointer<QWidget> surface_;
};

AddressPolicy standInOnly() { return AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)}); }

// The order of the members matters. They are destroyed in reverse, so the window and the cards in
// it go before the image loader and the backend they may be using.
struct CardWorld {
    ScopedTestClock clock;
    StandInBackend backend;
    RemoteImageLoader images{standInOnly()};
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    std::shared_ptr<ChatCardContext> context = std::make_shared<ChatCardContext>();
    QList<QUrl> opened;
    QStringList copied, tabs, manual;
    bool playerWorks = true;

    CardWorld()
    {
        // Without the backend the picture and video addresses have no base, so the run stops here
        // instead of failing later for a misleading reason.
        if (!backend.start())
            qFatal("the stand-in did not start");
        installStandInPages(backend);
        context->images = &images;
        // The same rule as in the image loader, so pictures and videos are judged alike.
        context->policy = standInOnly();
        // Opening a link reports success without starting a browser, and copied text goes into a
        // list instead of the system clipboard.
        context->links = LinkActions{[](const QUrl &) { return true; }, [this](const QString &t) { copied << t; }};
        context->openTab = [this](const QString &tab) { tabs << tab; };
        context->openManualTarget = [this](const QString &target) { manual << target; };
        // The factory reads playerWorks when a player is asked for, so a test can change the flag
        // between two cards.
        context->videoPlayers = [this] { return std::make_unique<FakeVideoPlayer>(playerWorks, &opened); };
        window.resize(480, 700);
        window.show();
    }
    ~CardWorld()
    {
        // A picture still loading keeps its fetch until that fetch's own deadline: let each settle.
        (void)QTest::qWaitFor(
            [this] {
                // One loading picture is enough to keep waiting. The result is ignored, so after
                // five seconds teardown goes on regardless.
                for (RemoteImage *image : window.findChildren<RemoteImage *>())
                    if (image->state() == RemoteImage::State::loading)
                        return false;
                return true;
            },
            5000);
    }
    EmbedCard *card(const QString &type, const QString &id, std::optional<QJsonObject> snapshot = std::nullopt,
                    std::function<void(const QString &)> onOpenReply = {})
    {
        // The window is the card's parent and deletes it. An empty onOpenReply stands for a place
        // where the chat cannot jump to a quoted message.
        auto *card = new EmbedCard(ChatEmbed{std::nullopt, type, id, std::move(snapshot), 0}, context,
                                   std::move(onOpenReply), &window);
        column->addWidget(card);
        card->show();
        return card;
    }
    QString snack() const
    {
        // The cast is needed because this method is const while the host lookup takes a plain
        // QWidget pointer. No host or no current bar reads as an empty string.
        SnackBarHost *host = SnackBarHost::of(const_cast<QWidget *>(&window));
        return host && host->current() ? host->current()->text() : QString();
    }
};

} // namespace

class TstEmbedCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void tapsThatAnswerWithAMessageOrLeaveTheChat()
    {
        CardWorld world;
        // Title, size and length are known, but there is no "url" key, so the tap answers with a
        // message and no player is asked to open anything.
        world.card("video", "4", QJsonObject{{"title", "clip"}, {"size_bytes", 1572864}, {"duration_sec", 12}})->activate();
        QCOMPARE(world.snack(), QStringLiteral("Video URL is unavailable."));
        QVERIFY(world.opened.isEmpty());
        // A type without a viewer is named in the message together with its id, so the tap is not
        // silently ignored.
        world.card("foo", "1")->activate();
        QCOMPARE(world.snack(), QStringLiteral("No viewer for foo yet (id: 1)."));
        world.card("quoted_message", "m1", QJsonObject{{"title", "Reply: hi"}})->activate();
        QCOMPARE(world.snack(), QStringLiteral("Unable to jump to this reply here."));
        // The summary leads to a fixed tab and its id is not passed on, whereas the manual page
        // below hands over its id as the target.
        world.card("scouting_summary", "1700000000000", QJsonObject{{"title", "Scouting Summary"}})->activate();
        world.card("manual_page", "auto_rules", QJsonObject{{"title", "Auto Rules"}})->activate();
        QCOMPARE(world.tabs, QStringList{"analytics"});
        QCOMPARE(world.manual, QStringList{"auto_rules"});
        // A picture known only by its thumbnail shows it but opens nothing.
        world.card("image", "7", QJsonObject{{"thumbnail_url", imageUrl(world.backend, "t.png")}})->activate();
        QVERIFY(!world.window.findChild<PictureViewer *>());
    }

    void videoDialogFollowsThePlayer()
    {
        CardWorld world;
        const QString url = world.backend.baseUrl().toString() + "/media/clip.mp4";
        world.card("video", "4", QJsonObject{{"title", "Week 3 clip"}, {"url", url}})->activate();
        auto *dialog = world.window.findChild<VideoPlayerDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Week 3 clip"));
        QCOMPARE(dialog->playButtonText(), QStringLiteral("Play"));
        dialog->togglePlay(); // before the player is ready: nothing
        // Readiness arrives with the player's zero timer, so the phase is waited for. The toggle
        // before it must leave no trace: the next one has to start playback, not pause it.
        QTRY_COMPARE(dialog->phase(), VideoPlayerDialog::Phase::ready);
        QCOMPARE(world.opened, QList<QUrl>{QUrl(url)});
        dialog->togglePlay();
        QCOMPARE(dialog->playButtonText(), QStringLiteral("Pause"));
        dialog->togglePlay();
        QCOMPARE(dialog->playButtonText(), QStringLiteral("Play"));
        dialog->copyUrl();
        QCOMPARE(world.copied, QStringList{url});
        QCOMPARE(world.snack(), QStringLiteral("Video URL copied"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        // Waits until the dialog is really gone; otherwise the lookup for the next card could
        // return this one.
        QTRY_VERIFY(!world.window.findChild<VideoPlayerDialog *>());

        world.playerWorks = false;
        world.card("video", "5", QJsonObject{{"url", url}})->activate();
        dialog = world.window.findChild<VideoPlayerDialog *>();
        // The player was made and asked to open the address, but answered with failed; the dialog
        // then shows its own wording and not the player's "no decoder".
        QTRY_COMPARE(dialog->phase(), VideoPlayerDialog::Phase::failed);
        QCOMPARE(dialog->fallbackText(), QStringLiteral("Unable to play this video in-app."));
        dialog->deleteLater();
        QTRY_VERIFY(!world.window.findChild<VideoPlayerDialog *>());
    }

    void viewersOpenOnlyAdmittedAddresses()
    {
        CardWorld world;
        // A private address the policy refuses: the player is never made, the fallback shows.
        world.card("video", "6", QJsonObject{{"url", "http://10.1.2.3/clip.mp4"}})->activate();
        auto *dialog = world.window.findChild<VideoPlayerDialog *>();
        QTRY_COMPARE(dialog->phase(), VideoPlayerDialog::Phase::failed);
        QVERIFY(world.opened.isEmpty());
        // Stronger than an empty list of opened addresses: the refusal comes before the factory is
        // called, so there is no player at all.
        QVERIFY(!dialog->player());
        dialog->deleteLater();
        // A scheme other than http(s) is refused too.
        world.card("video", "7", QJsonObject{{"url", "file:///etc/passwd"}})->activate();
        dialog = world.window.findChild<VideoPlayerDialog *>();
        QTRY_COMPARE(dialog->phase(), VideoPlayerDialog::Phase::failed);
        QVERIFY(world.opened.isEmpty());
        dialog->deleteLater();

        world.card("image", "8", QJsonObject{{"url", "http://10.1.2.3/p.png"}})->activate();
        auto *refused = world.window.findChild<PictureViewer *>();
        QTRY_COMPARE(refused->state(), PictureViewer::State::failed);
        refused->deleteLater();
        // The refused viewer must be gone before the next picture opens, as both are looked up by
        // type alone.
        QTRY_VERIFY(!world.window.findChild<PictureViewer *>());

        world.card("image", "9", QJsonObject{{"url", imageUrl(world.backend, "a.png")}})->activate();
        auto *viewer = world.window.findChild<PictureViewer *>();
        QTRY_COMPARE(viewer->state(), PictureViewer::State::loaded);
        // Zoom is relative to the scale at which the picture fits the window, so the starting
        // value is read and not assumed to be 1.
        const qreal fitted = viewer->zoom();
        viewer->zoomBy(2.0);
        // Doubling should give twice the fitted zoom; the factor 1.9 leaves some room for
        // rounding.
        QVERIFY(viewer->zoom() > fitted * 1.9);
        QTest::mouseClick(viewer->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        QTRY_VERIFY(!world.window.findChild<PictureViewer *>());
    }
};

QTEST_MAIN(TstEmbedCard)
#include "tst_embed_card.moc"
