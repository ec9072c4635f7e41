// Message bubbles and embed cards of every kind, for a person to look at. Pictures and pages
// come from an in-process stand-in. Not a test; run by hand:
//   QT_QPA_PLATFORM=offscreen shots_chat_bubbles <out dir>
#include "services/remote_image_loader.h"
#include "services/url_preview_service.h"
#include "stand_in_pages.h"
#include "test_clock.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/chat_media_viewers.h"
#include "widgets/chat/embed_card.h"
#include "widgets/chat/message_bubble.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The wait runs the event loop, so layout, painting and loads already under way can progress
// before the widget is drawn into a picture. Returns whether the file was written and prints the
// same outcome with its path.
bool save(QWidget *widget, const QString &dir, const QString &name)
{
    QTest::qWait(400);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// Content is optional so that a message can consist of embeds alone. The age is turned into a
// creation time by going back from the clock's present: 50 minutes is 3,000,000 ms, multiplied as
// a 64-bit number.
ChatMessage messageOf(const QString &id, const std::optional<QString> &content, const QString &author, int minutesAgo)
{
    ChatMessage message;
    message.id = id;
    message.conversationId = "c1";
    message.authorId = author;
    message.content = content;
    message.createdAt = Clock::instance().nowUtc().addMSecs(-qint64(minutesAgo) * 60000);
    return message;
}

ChatEmbed embedOf(const QString &type, const QString &id, QJsonObject snapshot)
{
    return ChatEmbed{std::nullopt, type, id, std::move(snapshot), 0};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Pins number and date formats for code that uses the default locale, so pictures from
    // differently configured machines can be compared.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots/chat-bubbles");
    QDir().mkpath(out);
    // Only the presence of the variable counts: QUORVEL_DARK=0 also selects the dark theme.
    const bool dark = qEnvironmentVariableIsSet("QUORVEL_DARK");
    AppTheme::apply(app, dark ? AppTheme::buildDark(false, false, seedColorForIndex(0))
                              : AppTheme::buildLight(false, false, seedColorForIndex(0)));
    StandInBackend pages;
    if (!pages.start())
        return 1;
    installStandInPages(pages);
    const AddressPolicy policy = AddressPolicy::admittingForTests({QHostAddress(QHostAddress::LocalHost)});
    // Both services are declared ahead of every widget below. Locals are destroyed in reverse
    // order, so the bubbles and cards go first and the raw pointers kept in the context stay valid
    // for as long as they exist.
    UrlPreviewService previews(policy);
    RemoteImageLoader images(policy);
    auto context = std::make_shared<ChatCardContext>();
    context->previews = &previews;
    context->images = &images;
    context->policy = policy;

    // One roster member has a display name and no username, the other only a username, so the
    // bubbles meet both ways of naming a person.
    RosterMember ada;
    ada.id = "u-ada";
    ada.displayName = "Ada Byron King";
    RosterMember bo;
    bo.id = "u-bo";
    bo.username = "bo";
    const QList<RosterMember> roster{ada, bo};

    // ---- Bubbles ----
    QWidget bubbles;
    bubbles.resize(520, 1400);
    auto *column = new QVBoxLayout(&bubbles);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // The bubble's look without its roster, which every bubble here shares.
    struct Look {
        bool isOwn = false;
        bool isPing = false;
        bool showHeader = false;
        bool canRetry = false;
    };
    // Turns a Look into full options and appends one bubble to the column. The bubble is a child
    // of the bubbles widget, which deletes it. Ownership of a message is given through isOwn; the
    // author id alone does not set it here.
    const auto add = [&](const ChatMessage &m, Look look) {
        MessageBubbleOptions o;
        o.isOwn = look.isOwn;
        o.isPing = look.isPing;
        o.showHeader = look.showHeader;
        o.canRetry = look.canRetry;
        o.roster = roster;
        column->addWidget(new MessageBubble(m, o, context, &bubbles));
    };
    add(messageOf("m1", "Morning team! Pit crew meets at 8 @bo", "u-ada", 50), {.showHeader = true});
    // Holds tags and an HTML entity as plain characters, so the picture tells whether the text is
    // shown literally while the mention is still styled.
    add(messageOf("m2", "<i>a</i> &amp; @ada — literal text, mention styled", "u-ada", 49), {});
    add(messageOf("m3", "On my way, bringing the spare battery", "me", 45), {.isOwn = true, .showHeader = true});
    ChatMessage reply = messageOf("m4", "Yes, the blue one", "u-bo", 40);
    // The quote refers to m3 by its id and carries its own copy of title and author in the
    // snapshot.
    reply.embeds = {embedOf("quoted_message", "m3",
                            {{"title", "Reply: On my way, bringing the spare battery"}, {"author", "You"}, {"author_id", "me"}})};
    add(reply, {.isPing = true, .showHeader = true});
    ChatMessage edited = messageOf("m5", "Scouting sheet updated", "me", 30);
    edited.editedAt = edited.createdAt;
    add(edited, {.isOwn = true, .showHeader = true});
    // Deleted messages keep their old text here, so a bubble that still showed "gone" would stand
    // out. The same case follows for an own message.
    ChatMessage deletedOther = messageOf("m6", "gone", "u-bo", 20);
    deletedOther.deleted = true;
    add(deletedOther, {});
    ChatMessage deletedOwn = messageOf("m7", "gone", "me", 20);
    deletedOwn.deleted = true;
    add(deletedOwn, {.isOwn = true});
    // No chat service runs in this program, so the state set by hand stays put while the picture
    // is taken.
    ChatMessage sending = messageOf("pending_a", "Sending this one now", "me", 1);
    sending.sendState = MessageSendState::sending;
    add(sending, {.isOwn = true, .showHeader = true});
    // A failed message without text, only a team card; the next one has text and an error message
    // instead, so both shapes of failure with a retry are pictured.
    ChatMessage failed = messageOf("pending_b", std::nullopt, "me", 1);
    failed.sendState = MessageSendState::failed;
    failed.embeds = {embedOf("team_ref", "254", {{"title", "Team 254"}, {"nickname", "The Cheesy Poofs"}})};
    add(failed, {.isOwn = true, .canRetry = true});
    ChatMessage failedText = messageOf("pending_c", "Where is the drill?", "me", 1);
    failedText.sendState = MessageSendState::failed;
    failedText.sendError = "Socket closed before the server answered";
    add(failedText, {.isOwn = true, .canRetry = true});
    // Takes up the height left over, so the bubbles stay packed at the top instead of being spread
    // over the 1400 pixels.
    column->addStretch(1);
    bubbles.show();
    save(&bubbles, out, "bubbles");

    QWidget links;
    links.resize(520, 900);
    auto *linkColumn = new QVBoxLayout(&links);
    linkColumn->setContentsMargins(12, 12, 12, 12);
    // Four links in one message: a page, a picture, a video file and an outside address. The
    // three-argument arg() fills its places in a single pass, so a percent escape inside an
    // address is not mistaken for another place.
    const QString four = QStringLiteral("Look: %1 and %2 also %3 plus https://example.org/fourth")
                             .arg(pageUrl(pages, "article"), imageUrl(pages, "a.png"),
                                  pages.baseUrl().toString() + "/media/clip.mp4");
    linkColumn->addWidget(new MessageBubble(messageOf("l1", four, "u-ada", 5), {.showHeader = true, .roster = roster},
                                            context, &links));
    // An own message whose whole text is one link, with an empty roster since there is no one to
    // mention.
    linkColumn->addWidget(new MessageBubble(messageOf("l2", pageUrl(pages, "titled"), "me", 4), {.isOwn = true, .roster = {}},
                                            context, &links));
    linkColumn->addStretch(1);
    links.show();
    save(&links, out, "bubbles_links");

    // ---- Cards ----
    QWidget cards;
    cards.resize(420, 1500);
    auto *cardColumn = new QVBoxLayout(&cards);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(0);
    // One card for each embed type, in the order they appear in the picture. The 1572864 bytes of
    // the video are exactly 1.5 MiB, which makes its size label easy to check. The last entry has
    // an unknown type and an empty snapshot, to show what a card does with neither.
    const QList<ChatEmbed> kinds{
        embedOf("quoted_message", "m1", {{"title", "Reply: Is the intake fixed?"}, {"author", "Bo"}, {"content", "x"}}),
        embedOf("image", "5", {{"title", "robot.png"}, {"url", imageUrl(pages, "a.png")}, {"size_bytes", 2048}}),
        embedOf("video", "6", {{"title", "auto-run.mp4"}, {"url", "https://example.org/v.mp4"}, {"size_bytes", 1572864},
                               {"duration_sec", 12}}),
        embedOf("match_report", "r1", {{"teamNumber", "254"}, {"matchNumber", "12"}, {"score", "40"}}),
        embedOf("pit_report", "p1", {{"teamNumber", "1678"}, {"drivetrainType", "Swerve"}, {"preferredRole", "Scorer"}}),
        embedOf("event", "2025cafr", {{"name", "Central Valley Regional"}, {"dateRange", "Mar 5 – Mar 7"}}),
        embedOf("team_ref", "971", {{"title", "Team 971"}, {"nickname", "Spartan Robotics"}}),
        embedOf("manual_page", "auto_rules", {{"title", "Auto Rules"}}),
        embedOf("scouting_summary", "1700000000000",
                {{"title", "Scouting Summary"},
                 {"summary", "Latest match: Team 254, match 12, teleop fuel 30, tower 2 • Latest pit: Team 1678, Swerve, Scorer"}}),
        embedOf("foo", "1", {}),
    };
    // The callback does nothing, as nobody clicks in this run.
    for (const ChatEmbed &embed : kinds)
        cardColumn->addWidget(new EmbedCard(embed, context, [](const QString &) {}, &cards));
    cardColumn->addStretch(1);
    cards.show();
    save(&cards, out, "embed_cards");

    // ---- Viewers ----
    QWidget host;
    host.resize(480, 640);
    host.show();
    // The viewer opens over a host that is already shown, and it is the host that gets pictured.
    // The wait below ends as soon as loading does, after five seconds at the latest.
    auto *viewer = openPictureViewer(&host, *context, imageUrl(pages, "a.png"));
    // A picture still loading is pictured as it is.
    (void)QTest::qWaitFor([viewer] { return viewer->state() != PictureViewer::State::loading; }, 5000);
    save(&host, out, "picture_viewer");
    // Deletion is deferred to the event loop; the short wait lets it happen, so the picture viewer
    // is gone before the video dialog opens over the same host.
    viewer->deleteLater();
    QTest::qWait(50);
    // The address is a private one other than the loopback address admitted above, chosen to
    // picture the dialog's failed state without any real video.
    auto *video = openVideoDialog(&host, context, "auto-run.mp4", "http://10.1.2.3/v.mp4", std::nullopt);
    (void)QTest::qWaitFor([video] { return video->phase() != VideoPlayerDialog::Phase::initialising; }, 5000);
    save(&host, out, "video_dialog_failed");
    video->deleteLater();
    QTest::qWait(50);
    return 0;
}
