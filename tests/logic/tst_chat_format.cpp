// The chat's labels and text helpers: ages, previews, day labels, message times and addresses.
#include "logic/chat_format.h"

#include <QTest>

using namespace quorvel;

namespace {

// Builds a DateTime from local calendar fields. The result of fromFields is dereferenced directly,
// so callers must pass fields that make a real date.
DateTime local(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return *DateTime::fromFields(y, mo, d, h, mi, s, 0, false);
}

// A nullopt content leaves the message without any text, which the previews treat separately from
// blank text. The embeds keep the order of embedTypes, so a test can put a video before an image.
ChatMessage withText(const std::optional<QString> &content, const QList<QString> &embedTypes = {})
{
    ChatMessage m;
    m.content = content;
    for (const QString &type : embedTypes) {
        ChatEmbed e;
        e.objectType = type;
        e.objectId = "1";
        // This one type gets a title in its snapshot. The preview "[shared Team 254]" below is
        // built from it.
        if (type == "team_ref")
            e.snapshot = QJsonObject{{"title", "Team 254"}};
        m.embeds.append(e);
    }
    return m;
}

} // namespace

// The slots ending in _data fill a table, and QTest runs the slot of the same base name once for
// each row. Times are passed in as fixed values together with a fixed "now", so the results don't
// depend on the day the tests run.
class TstChatFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ageLabels_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("59 s") << qint64(59) << "now";
        // An age of -300 puts the message five minutes after now. Such a message reads "now" and
        // gets no negative label.
        QTest::newRow("future") << qint64(-300) << "now";
        QTest::newRow("5 min") << qint64(300) << "5m";
        QTest::newRow("60 min") << qint64(3600) << "1h";
        // Ages are cut down, not rounded: 86340 s is 23 h 59 min and still gives "23h".
        QTest::newRow("23h59") << qint64(86340) << "23h";
        QTest::newRow("24 h") << qint64(86400) << "1d";
        QTest::newRow("6d23h") << qint64(6 * 86400 + 23 * 3600) << "6d";
        // From seven days on the label is a month and day: 12 March less 7 days is 5 March, so
        // "3/5".
        QTest::newRow("7 days") << qint64(7 * 86400) << "3/5";
    }
    void ageLabels()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, label);
        // Noon leaves room on both sides, so an hour gained or lost through a clock change within
        // the week doesn't move the date in the "3/5" row.
        const DateTime now = local(2025, 3, 12, 12);
        // The message time goes in as UTC and now as local time, so the age has to come from the
        // two instants and not from their printed fields.
        QCOMPARE(formatTimestamp(now.addSecs(-ageSeconds).toUtc(), now), label);
    }

    void previews()
    {
        QCOMPARE(formatConversationPreview(std::nullopt), QString());
        // The ends are trimmed and the inner run of line breaks becomes one space.
        QCOMPARE(formatConversationPreview(withText(QString("  a\n\nb  "))), QString("a b"));
        // The image wins although the video comes first in the list.
        QCOMPARE(formatConversationPreview(withText(std::nullopt, {"video", "image"})), QString("[photo]"));
        // Text of spaces alone counts as no text, so the embed supplies the preview.
        QCOMPARE(formatConversationPreview(withText(QString("  "), {"video"})), QString("[video]"));
        QCOMPARE(formatConversationPreview(withText(std::nullopt, {"team_ref"})), QString("[shared Team 254]"));
        QCOMPARE(formatConversationPreview(withText(std::nullopt)), QString());
        ChatMessage deleted = withText(QString("gone"));
        // The text "gone" is still set, which shows that the flag is looked at before the content.
        deleted.deleted = true;
        QCOMPARE(formatConversationPreview(deleted), QString("[message deleted]"));
    }

    void dayLabelsAndTimes()
    {
        // Half past midnight makes elapsed hours and calendar days disagree, which the next checks
        // use.
        const DateTime now = local(2025, 3, 12, 0, 30);
        QCOMPARE(formatDateLabel(local(2025, 3, 12, 0, 1), now), QString("Today"));
        // The calendar day before, however long the night was.
        QCOMPARE(formatDateLabel(local(2025, 3, 11, 0, 0), now), QString("Yesterday"));
        // This is just 31 minutes before now, yet on the previous date.
        QCOMPARE(formatDateLabel(local(2025, 3, 11, 23, 59), now), QString("Yesterday"));
        // One minute earlier than 11 March 00:00, and the label changes from "Yesterday" to a full
        // date.
        QCOMPARE(formatDateLabel(local(2025, 3, 10, 23, 59), now), QString("Mar 10, 2025"));

        // On the same day the time stands alone. Hour 0 is written as 12, and the minute keeps its
        // leading zero.
        QCOMPARE(formatMessageTime(local(2025, 3, 12, 0, 5).toUtc(), now), QString("12:05 AM"));
        // An earlier day puts the month and day in front, without the year.
        QCOMPARE(formatMessageTime(local(2025, 3, 5, 9, 5), now), QString("Mar 5, 9:05 AM"));
        // One side is UTC and the other local, so both must be brought to local time before their
        // dates are compared.
        QVERIFY(isSameDay(local(2025, 3, 12, 0, 0).toUtc(), local(2025, 3, 12, 23, 59)));
        // One minute apart, but across midnight.
        QVERIFY(!isSameDay(local(2025, 3, 12, 23, 59), local(2025, 3, 13, 0, 0)));
    }

    void addressesFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("in brackets") << "(https://a.example/x)" << QStringList{"https://a.example/x"};
        QTest::newRow("www and stop") << "see www.example.org." << QStringList{"https://www.example.org"};
        QTest::newRow("twice") << "https://a.example https://a.example" << QStringList{"https://a.example"};
        // At most three addresses come back, in the order of the text, so the fourth is dropped.
        QTest::newRow("four") << "http://a.io http://b.io http://c.io http://d.io"
                              << QStringList{"http://a.io", "http://b.io", "http://c.io"};
        // The www prefix is matched in lower case only.
        QTest::newRow("capital WWW") << "WWW.example.org" << QStringList{};
        QTest::newRow("nothing") << "   " << QStringList{};
    }
    void addressesFound()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        QCOMPARE(extractUrls(text), urls);
    }

    void addressesStrippedAndKinds()
    {
        QCOMPARE(stripUrlsFromText(QString("(https://a.example/x)")), QString("()"));
        // The full stop goes with the address, and the spaces on either side of the gap close up
        // to one.
        QCOMPARE(stripUrlsFromText(QString("look https://a.example/x. now")), QString("look now"));
        // Four line breaks shrink to two, so a paragraph gap survives.
        QCOMPARE(stripUrlsFromText(QString("a\n\n\n\nb")), QString("a\n\nb"));
        QCOMPARE(stripUrlsFromText(std::nullopt), QString());

        // The ending is compared without regard to case, and the query after "?" is ignored.
        QVERIFY(isDirectImageUrl("https://x.org/a.PNG?size=2"));
        // The image ending has to close the path; ".png" in the middle isn't enough.
        QVERIFY(!isDirectImageUrl("https://x.org/a.png.html"));
        // A fragment after "#" is ignored in the same way as a query.
        QVERIFY(isDirectVideoUrl("https://x.org/v.mp4#t=3"));
        QVERIFY(!isDirectVideoUrl("https://x.org/v.mov"));
    }
};

QTEST_GUILESS_MAIN(TstChatFormat)
#include "tst_chat_format.moc"
