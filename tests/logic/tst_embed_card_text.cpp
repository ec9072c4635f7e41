/*
 * Checks what an embed card says and what a tap on it does, using embeds built in memory. Nearly
 * every test goes through embedOf, which sets a type, an id and an optional snapshot; the
 * functions under test then pick their texts from the snapshot and fall back to the id or a fixed
 * text when a field is missing or empty. The last tests cover previews made from a bare link, name
 * initials and the text of a failed send. No test needs an application object or a network.
 */
#include "logic/embed_card_text.h"

#include <QJsonObject>
#include <QTest>

using namespace quorvel;

namespace {

// Leaving the snapshot out gives an embed with none at all, which is a different input from one
// with an empty object; both kinds are used below.
ChatEmbed embedOf(const QString &type, const QString &id, std::optional<QJsonObject> snapshot = std::nullopt)
{
    ChatEmbed embed;
    embed.objectType = type;
    embed.objectId = id;
    embed.snapshot = std::move(snapshot);
    return embed;
}

} // namespace

// The texts and taps of embed cards and bubbles, from the snapshot alone.
class TstEmbedCardText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaSizesAndDuration()
    {
        // 2048 / 1024 is exactly 2. The text size further down, 1536, is 1.5 KB and is shown as
        // the whole number 2.
        const ChatEmbed image = embedOf("image", "9", QJsonObject{{"size_bytes", 2048}});
        QCOMPARE(embedKilobytes(image), QStringLiteral("2 KB"));
        // A size written as text that reads as a number counts too.
        QCOMPARE(embedKilobytes(embedOf("image", "9", QJsonObject{{"size_bytes", "1536"}})), QStringLiteral("2 KB"));
        // Text that is not a number and a missing snapshot both give no value, so a caller can
        // tell an unknown size from 0 KB.
        QCOMPARE(embedKilobytes(embedOf("image", "9", QJsonObject{{"size_bytes", "big"}})), std::nullopt);
        QCOMPARE(embedKilobytes(embedOf("image", "9")), std::nullopt);

        // 1024 * 1024 * 3 / 2 is 1572864 bytes, one and a half megabytes, and the product stays
        // well within int.
        const ChatEmbed video =
            embedOf("video", "4", QJsonObject{{"size_bytes", 1024 * 1024 * 3 / 2}, {"duration_sec", 12}, {"title", "clip"}});
        QCOMPARE(embedMegabytes(video), QStringLiteral("1.5 MB"));
        QCOMPARE(embedDuration(video), QStringLiteral("12 sec"));
        const EmbedCardText card = embedCardText(video, QString());
        QCOMPARE(card.title, QStringLiteral("clip"));
        // Only the two parts are checked, so the separator and their order may change without
        // breaking this test.
        QVERIFY(card.subtitle.contains("12 sec") && card.subtitle.contains("1.5 MB"));
        // Neither known: no second line.
        QCOMPARE(embedCardText(embedOf("video", "4"), QString()).subtitle, QString());
        // With no title in the snapshot, the card is named after its type and id.
        QCOMPARE(embedCardText(embedOf("video", "4"), QString()).title, QStringLiteral("video #4"));
    }

    void cardLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("snapshot");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The team in the title comes from the argument and not from the snapshot: the pit row
        // below has no teamNumber, yet its title reads Team 118.
        QTest::newRow("match shape B") << "match_report" << QJsonObject{{"teamNumber", "254"}, {"matchNumber", "12"}, {"score", "40"}}
                                       << "254" << "Match Report - Team 254" << "Match 12 | Score: 40";
        // Without a score the separator goes too, leaving just the match number.
        QTest::newRow("match shape A, no score") << "match_report" << QJsonObject{{"matchNumber", "3"}, {"auto", true}}
                                                 << "Unknown" << "Match Report - Team Unknown" << "Match 3";
        // An empty drivetrain is skipped like a missing one, so the role stands alone with no
        // separator before it.
        QTest::newRow("pit, empty drivetrain") << "pit_report" << QJsonObject{{"drivetrainType", ""}, {"preferredRole", "Defense"}}
                                               << "118" << "Pit Report - Team 118" << "Defense";
        // An event without a name shows its id as the title. The next row has both date fields,
        // and there dateRange wins over dates.
        QTest::newRow("event, only dates") << "event" << QJsonObject{{"dates", "Mar 5"}} << "" << "2025CAFR" << "Mar 5";
        QTest::newRow("event") << "event" << QJsonObject{{"name", "Fresno"}, {"dateRange", "3/5 - 3/7"}, {"dates", "x"}}
                               << "" << "Fresno" << "3/5 - 3/7";
        // The nickname becomes the second line and a title in the snapshot is ignored; the first
        // line is built from the id.
        QTest::newRow("team") << "team_ref" << QJsonObject{{"nickname", "Cheesy Poofs"}, {"title", "ignored"}} << ""
                              << "Team 2025cafr" << "Cheesy Poofs";
        QTest::newRow("manual, no title") << "manual_page" << QJsonObject{} << "" << "2025cafr" << "";
        QTest::newRow("summary, no title") << "scouting_summary" << QJsonObject{{"summary", "Latest match: Team 1"}} << ""
                                           << "Scouting Summary" << "Latest match: Team 1";
        QTest::newRow("unknown kind") << "foo" << QJsonObject{} << "" << "foo #2025cafr" << "";
    }
    void cardLines()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, snapshot);
        QFETCH(QString, team);
        // Every row uses the same id, which is where 2025cafr in the expected titles comes from.
        const EmbedCardText text = embedCardText(embedOf(type, "2025cafr", snapshot), team);
        // QTEST compares with the named column of the current row, so title and subtitle need no
        // QFETCH.
        QTEST(text.title, "title");
        QTEST(text.subtitle, "subtitle");
    }

    void reportTeamFallsBackToTheLocalReport()
    {
        // Both reports have the id r1 on purpose: only the embed's type can decide which list is
        // searched.
        ScoutingReport match;
        match.id = "r1";
        match.teamNumber = "971";
        PitScoutingReport pit;
        pit.id = "r1";
        pit.teamNumber = "1678";
        QCOMPARE(reportTeamNumber(embedOf("match_report", "r1"), {match}, {pit}), QStringLiteral("971"));
        // An empty teamNumber counts as missing, so the number comes from the local pit report.
        QCOMPARE(reportTeamNumber(embedOf("pit_report", "r1", QJsonObject{{"teamNumber", ""}}), {match}, {pit}),
                 QStringLiteral("1678"));
        // A number in the snapshot wins over the local report, which would have given 971.
        QCOMPARE(reportTeamNumber(embedOf("match_report", "r1", QJsonObject{{"teamNumber", "5"}}), {match}, {}),
                 QStringLiteral("5"));
        // Neither the snapshot nor a report with this id gives a number.
        QCOMPARE(reportTeamNumber(embedOf("match_report", "r2"), {match}, {pit}), QStringLiteral("Unknown"));
    }

    void replyBlock_data()
    {
        QTest::addColumn<QJsonObject>("snapshot");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("quoted");
        // A title with the reply prefix beats the content; the prefix is cut off and the rest is
        // quoted.
        QTest::newRow("reply prefix") << QJsonObject{{"title", "Reply: hi there"}, {"author", "Ada"}, {"content", "other"}}
                                      << "Replying to Ada" << "hi there";
        QTest::newRow("quote prefix") << QJsonObject{{"title", "Quote: hello"}} << "Reply" << "hello";
        QTest::newRow("attachment only") << QJsonObject{{"title", "Reply: [embed]"}, {"content", ""}} << "Reply" << "[embed]";
        // Without a known prefix the order turns round: the content is quoted, and the title
        // serves only when there is none.
        QTest::newRow("content") << QJsonObject{{"title", "Something"}, {"content", "body"}} << "Reply" << "body";
        QTest::newRow("title only") << QJsonObject{{"title", "Something"}} << "Reply" << "Something";
        // An empty author counts as missing, so the header stays general, and the dots stand in
        // for an empty quote.
        QTest::newRow("nothing") << QJsonObject{{"author", ""}} << "Reply" << "...";
    }
    void replyBlock()
    {
        QFETCH(QJsonObject, snapshot);
        const ReplyBlockText text = replyBlockText(embedOf("quoted_message", "m1", snapshot));
        QTEST(text.header, "header");
        QTEST(text.quoted, "quoted");
    }

    void taps()
    {
        // embedTap picks the action and embedTapMessage supplies the words for the message action.
        // Without a url a video can only explain itself.
        QCOMPARE(embedTap(embedOf("video", "4", QJsonObject{{"title", "clip"}})), EmbedTap::message);
        // A url of nothing but spaces counts as missing.
        QCOMPARE(embedTapMessage(embedOf("video", "4", QJsonObject{{"url", "  "}})), QStringLiteral("Video URL is unavailable."));
        QCOMPARE(embedTap(embedOf("video", "4", QJsonObject{{"url", "https://x.org/a.mp4"}})), EmbedTap::videoDialog);
        QCOMPARE(embedTapMessage(embedOf("foo", "1")), QStringLiteral("No viewer for foo yet (id: 1)."));
        // A picture with only a thumbnail shows but opens nothing.
        QCOMPARE(embedTap(embedOf("image", "1", QJsonObject{{"thumbnail_url", "https://x.org/t.png"}})), EmbedTap::nothing);
        QCOMPARE(embedTap(embedOf("image", "1", QJsonObject{{"url", "https://x.org/a.png"}})), EmbedTap::pictureViewer);
        QCOMPARE(embedTap(embedOf("reply_message", "1")), EmbedTap::openReply);
        QCOMPARE(embedTap(embedOf("scouting_summary", "1")), EmbedTap::analyticsTab);
        // A tap that shows no message has an empty text.
        QCOMPARE(embedTapMessage(embedOf("event", "1")), QString());
    }

    void localPreviewsOfDirectLinks()
    {
        const auto image = localLinkEmbed("https://cdn.example.org/pics/robot.png?w=2");
        // QVERIFY leaves the slot on failure, so the dereferences below are reached only when
        // there is a value.
        QVERIFY(image);
        QCOMPARE(image->objectType, QStringLiteral("image"));
        QCOMPARE(image->objectId, QStringLiteral("https://cdn.example.org/pics/robot.png?w=2"));
        // The title is what follows the last slash, query included, while the id keeps the whole
        // link.
        QCOMPARE(image->displayTitle(), QStringLiteral("robot.png?w=2"));
        QCOMPARE(image->mediaUrl(), image->objectId);
        QCOMPARE(image->thumbnailUrl(), image->objectId);
        const auto video = localLinkEmbed("https://cdn.example.org/clip.mp4");
        QVERIFY(video);
        QCOMPARE(video->objectType, QStringLiteral("video"));
        // A picture serves as its own thumbnail; a video link has no picture to offer.
        QCOMPARE(video->thumbnailUrl(), std::nullopt);
        // A link that does not point at a media file gets no local preview.
        QCOMPARE(localLinkEmbed("https://example.org/page"), std::nullopt);
    }

    void initialsAndFailure()
    {
        // Only the first and last words count, so Byron is dropped.
        QCOMPARE(nameInitials("Ada Byron King"), QStringLiteral("AK"));
        // A single word gives one letter, upper-cased, and outer spaces are ignored. Blank input
        // gives a question mark, and a tab separates words as a space does.
        QCOMPARE(nameInitials("  ada  "), QStringLiteral("A"));
        QCOMPARE(nameInitials("   "), QStringLiteral("?"));
        QCOMPARE(nameInitials("bo\tdiddley"), QStringLiteral("BD"));
        ChatMessage message;
        message.sendState = MessageSendState::failed;
        // An error that was never set and an empty one give the same general text; only a real
        // text is appended after the colon.
        QCOMPARE(sendFailureText(message), QStringLiteral("Failed to send"));
        message.sendError = QString();
        QCOMPARE(sendFailureText(message), QStringLiteral("Failed to send"));
        message.sendError = QStringLiteral("Socket closed");
        QCOMPARE(sendFailureText(message), QStringLiteral("Failed: Socket closed"));
    }
};

QTEST_APPLESS_MAIN(TstEmbedCardText)
#include "tst_embed_card_text.moc"
