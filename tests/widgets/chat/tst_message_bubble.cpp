// The message bubble: what it shows for each state of a message, the plain-text rule, link
// previews and the menu with what the panel allows.
#include "widgets/chat/message_bubble.h"

#include "test_clock.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/bubble_parts.h"
#include "widgets/chat/embed_card.h"
#include "widgets/chat/mention_text.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds single bubbles from hand-made messages and options and checks their labels, cards, menu
// and signals without a chat panel around them. BubbleWorld holds the window that owns the
// bubbles, the card context they share and a list of copied texts, while messageOf, roster and
// labelTexts make the data and read back what is shown. Tests act through mouse clicks, context
// menu events or triggerMenuAction, then look at signal spies, the copied list or the window's
// snack bar. Each test makes its own world, so no message or copied text carries over to the next.
struct BubbleWorld {
    ScopedTestClock clock;
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    QStringList copied;
    std::shared_ptr<ChatCardContext> context = std::make_shared<ChatCardContext>();

    BubbleWorld()
    {
        // Link actions are the one part of the context that is filled in. Copied text ends up in
        // the list, which keeps the tests away from the system clipboard.
        context->links = LinkActions{[](const QUrl &) { return true; }, [this](const QString &t) { copied << t; }};
        window.resize(480, 700);
        window.show();
    }
    MessageBubble *bubble(const ChatMessage &message, MessageBubbleOptions options = {})
    {
        auto *bubble = new MessageBubble(message, std::move(options), context, &window);
        column->addWidget(bubble);
        // The window is visible already, and a child added later stays hidden until it is shown.
        // Showing it here makes it ready for clicks without waiting for the event loop.
        bubble->show();
        return bubble;
    }
};

// Content of nullopt means a message without text, such as one that is just an attachment. The
// author defaults to the id of the first roster member.
ChatMessage messageOf(const QString &id, const std::optional<QString> &content, const QString &author = "u-ada")
{
    ChatMessage message;
    message.id = id;
    message.conversationId = "c1";
    message.authorId = author;
    message.content = content;
    // One hour before the base value: 3600 seconds times 1000000 microseconds is 3600000000. That
    // does not fit a 32-bit int, so the LL suffix is needed.
    message.createdAt = DateTime::fromMicros(1767225600000000LL - 3600LL * 1000000);
    return message;
}

QList<RosterMember> roster()
{
    // The two members cover different ways to a name: one has a display name padded with spaces,
    // the other has just a username.
    RosterMember ada;
    ada.id = "u-ada";
    ada.displayName = "  ada  ";
    RosterMember bo;
    bo.id = "u-bo";
    bo.username = "bo";
    return {ada, bo};
}

// Every text a bubble shows through a label, with whether it could be read as markup.
QStringList labelTexts(QWidget *root, bool *anyRich = nullptr)
{
    // The result is grouped by widget class, not by position on screen, and hidden labels are
    // included. A test that expects an exact list therefore also proves that nothing is merely
    // hidden.
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        out << label->text();
        // QLabel starts out as AutoText, which may decide to read a string as markup, so anything
        // but PlainText counts. The flag is set but never cleared, so the caller must start it at
        // false.
        if (anyRich && label->textFormat() != Qt::PlainText)
            *anyRich = true;
    }
    for (ElidedLabel *label : root->findChildren<ElidedLabel *>())
        out << label->text();
    for (MentionText *text : root->findChildren<MentionText *>())
        out << text->text();
    return out;
}

} // namespace

class TstMessageBubble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Applied before the first bubble is made, since the theme is set on the application and
    // shared by the whole run.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void deletedShowsOnlyTheMarkAndHasNoMenu()
    {
        BubbleWorld world;
        // The message has text, an address and an embed, and the options allow a header, editing
        // and deleting. Each of these would show something, so the test proves that the deleted
        // mark overrides them all.
        ChatMessage message = messageOf("m1", "secret words https://example.org/x");
        message.deleted = true;
        message.embeds = {ChatEmbed{std::nullopt, "foo", "1", std::nullopt, 0}};
        MessageBubble *bubble = world.bubble(message, {.isOwn = true, .showHeader = true, .canEdit = true, .canDelete = true});
        // Compares the whole list, so one leftover label with the old words would fail it.
        QCOMPARE(labelTexts(bubble), QStringList{"[message deleted]"});
        QVERIFY(bubble->findChildren<EmbedCard *>().isEmpty());
        QVERIFY(bubble->findChildren<UrlPreviewCard *>().isEmpty());
        QVERIFY(bubble->findChildren<BubbleAvatar *>().isEmpty());
        QVERIFY(bubble->menuActions().isEmpty());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bubble->mapToGlobal(QPoint(5, 5)));
        // The event is sent straight to the bubble and handled before the call returns, so a sheet
        // would already be there on the next line.
        QApplication::sendEvent(bubble, &event);
        QVERIFY(world.window.findChildren<BottomSheet *>().isEmpty());
    }

    void failureLineAndRetry()
    {
        BubbleWorld world;
        // No text and no error reason, so the failure line has to use its general wording. Once
        // sendError is set further down, the line reads "Failed: " followed by that reason.
        ChatMessage failed = messageOf("pending_k1", std::nullopt);
        failed.sendState = MessageSendState::failed;
        MessageBubble *withRetry = world.bubble(failed, {.isOwn = true, .canRetry = true});
        QCOMPARE(withRetry->failureText(), QStringLiteral("Failed to send"));
        QCOMPARE(withRetry->findChild<ElidedLabel *>("failureText")->text(), QStringLiteral("Failed to send"));
        QSignalSpy retries(withRetry, &MessageBubble::retryRequested);
        QTest::mouseClick(withRetry->findChild<QToolButton *>("retryButton"), Qt::LeftButton);
        QCOMPARE(retries.count(), 1);
        // The signal carries the message itself, so the panel can tell which one to send again
        // without asking the bubble.
        QCOMPARE(retries.at(0).at(0).value<ChatMessage>().id, QStringLiteral("pending_k1"));
        // The text retries too.
        QTest::mouseClick(withRetry->findChild<ElidedLabel *>("failureText"), Qt::LeftButton);
        QCOMPARE(retries.count(), 2);

        failed.sendError = QStringLiteral("Socket closed");
        MessageBubble *withoutRetry = world.bubble(failed, {.isOwn = true});
        QCOMPARE(withoutRetry->findChild<ElidedLabel *>("failureText")->text(), QStringLiteral("Failed: Socket closed"));
        QVERIFY(!withoutRetry->findChild<QToolButton *>("retryButton"));
        QSignalSpy noRetries(withoutRetry, &MessageBubble::retryRequested);
        // Without canRetry the same text must ignore the click; leaving out the button alone would
        // not be enough.
        QTest::mouseClick(withoutRetry->findChild<ElidedLabel *>("failureText"), Qt::LeftButton);
        QCOMPARE(noRetries.count(), 0);

        ChatMessage sending = messageOf("pending_k2", "hi");
        sending.sendState = MessageSendState::sending;
        MessageBubble *inFlight = world.bubble(sending, {.isOwn = true});
        // While a message is on its way it has a spinner and an empty failure text, so the two
        // states cannot be mixed up.
        QVERIFY(inFlight->findChild<QWidget *>("sendingSpinner"));
        QCOMPARE(inFlight->failureText(), QString());
    }

    void fourAddressesGiveThreePreviewsAndLeaveTheText()
    {
        BubbleWorld world;
        // Four addresses in different forms: a plain page, a .png followed by a comma, a .mp4, and
        // one that starts with www and has no scheme. The first three become previews and the
        // fourth is over the limit of three.
        const QString content = "see https://a.example.org/one and https://b.example.org/pic.png, "
                                "https://c.example.org/clip.mp4 plus www.d.example.org/four ok";
        MessageBubble *bubble = world.bubble(messageOf("m1", content));
        QCOMPARE(bubble->previewAddresses().size(), 3);
        // A page preview, a picture card and a video card, in the order found.
        const auto pages = bubble->findChildren<UrlPreviewCard *>();
        const auto cards = bubble->findChildren<EmbedCard *>();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first()->url(), QStringLiteral("https://a.example.org/one"));
        QCOMPARE(cards.size(), 2);
        // The address ending in .png becomes an image card and the one ending in .mp4 a video
        // card, while the page without such an ending got the preview above.
        QCOMPARE(cards.at(0)->embed().objectType, QStringLiteral("image"));
        QCOMPARE(cards.at(1)->embed().objectType, QStringLiteral("video"));
        const QString shown = bubble->findChild<MentionText *>("messageText")->text();
        // All four addresses are taken out of the shown text, the one without a preview included,
        // while the words around them stay.
        for (const char *part : {"a.example.org", "b.example.org", "c.example.org", "d.example.org"})
            QVERIFY2(!shown.contains(part), qPrintable(shown));
        QVERIFY(shown.startsWith("see"));

        // A text that is only an address shows the preview and no text line; Copy Text copies it.
        MessageBubble *only = world.bubble(messageOf("m2", "https://a.example.org/one"));
        QVERIFY(!only->findChild<MentionText *>());
        QCOMPARE(only->findChildren<UrlPreviewCard *>().size(), 1);
        // Copying uses the message's original content. The shown text would be of no use here, as
        // nothing is left of it once the address is removed.
        only->triggerMenuAction("Copy Text");
        QCOMPARE(world.copied, QStringList{"https://a.example.org/one"});
        QCOMPARE(SnackBarHost::of(&world.window)->current()->text(), QStringLiteral("Copied to clipboard"));
    }

    void textAndNamesArePlainWithMentionsStyled()
    {
        BubbleWorld world;
        // The text has a tag, an entity and a mention, so reading it as markup would change its
        // length as well as its look.
        const QString content = "<i>a</i> &amp; @ada";
        RosterMember sneaky;
        sneaky.id = "u-x";
        sneaky.displayName = "<b>Boss</b>";
        MessageBubble *bubble = world.bubble(messageOf("m1", content, "u-x"), {.showHeader = true, .roster = {sneaky}});
        auto *text = bubble->findChild<MentionText *>("messageText");
        QVERIFY(text);
        QCOMPARE(text->text(), content);
        QCOMPARE(text->mentionFormats().size(), 1);
        const QTextLayout::FormatRange mention = text->mentionFormats().first();
        // The range counts characters of the raw content: the mention starts at 15 and is 4 long.
        // If the tags were dropped or "&amp;" were decoded, these positions would point at the
        // wrong letters.
        QCOMPARE(content.mid(mention.start, mention.length), QStringLiteral("@ada"));
        QCOMPARE(mention.format.fontWeight(), int(QFont::DemiBold));
        bool anyRich = false;
        const QStringList shown = labelTexts(bubble, &anyRich);
        // Checks the format of the labels and not just their text, since a label could show this
        // text correctly and still be open to markup in another name.
        QVERIFY(!anyRich);
        QVERIFY(shown.contains("<b>Boss</b>"));
        QCOMPARE(bubble->findChild<ElidedLabel *>("authorLine")->text(), QStringLiteral("<b>Boss</b>"));
    }

    void menuFollowsThePanelsFlags()
    {
        BubbleWorld world;
        const MessageBubbleOptions all{.isOwn = true, .canEdit = true, .canDelete = true};
        // The order is part of the check, as it is also the order of the rows in the sheet below.
        QCOMPARE(world.bubble(messageOf("m1", "hi"), all)->menuActions(),
                 (QStringList{"Reply", "Edit", "Delete", "Copy Text"}));
        // Still pending: never Edit or Delete, whatever the panel says.
        ChatMessage pending = messageOf("pending_k9", "hi");
        pending.sendState = MessageSendState::sending;
        MessageBubble *waiting = world.bubble(pending, all);
        QCOMPARE(waiting->menuActions(), (QStringList{"Reply", "Copy Text"}));
        QSignalSpy deletes(waiting, &MessageBubble::deleteRequested);
        // Asking by name for an action that the menu does not offer must do nothing, so a pending
        // message cannot be deleted this way either.
        waiting->triggerMenuAction("Delete");
        QCOMPARE(deletes.count(), 0);
        // With default options, Reply and Copy Text are left: they need no permission from the
        // panel.
        QCOMPARE(world.bubble(messageOf("m2", "hi"))->menuActions(), (QStringList{"Reply", "Copy Text"}));

        // The sheet: a right click opens it, a row closes it and then asks the panel.
        MessageBubble *bubble = world.bubble(messageOf("m3", "hello"), all);
        QSignalSpy edits(bubble, &MessageBubble::editRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bubble->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bubble, &event);
        auto *sheet = world.window.findChild<BottomSheet *>();
        QVERIFY(sheet);
        QStringList rows;
        for (QPushButton *row : sheet->content()->findChildren<QPushButton *>())
            rows << row->text();
        QCOMPARE(rows, (QStringList{"Reply", "Edit", "Delete", "Copy Text"}));
        // The rows are named "menu_" plus the action's text, so changing a caption can break this
        // lookup.
        QTest::mouseClick(sheet->content()->findChild<QPushButton *>("menu_Edit"), Qt::LeftButton);
        // The request is waited for because the row closes the sheet first, and the signal may
        // come after the click has returned.
        QTRY_COMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).value<ChatMessage>().id, QStringLiteral("m3"));

        // An attachment-only message: Copy Text does nothing.
        ChatMessage attachment = messageOf("m4", std::nullopt);
        attachment.embeds = {ChatEmbed{std::nullopt, "foo", "1", std::nullopt, 0}};
        world.copied.clear();
        MessageBubble *cardOnly = world.bubble(attachment);
        QVERIFY(!cardOnly->findChild<MentionText *>());
        QCOMPARE(cardOnly->findChildren<EmbedCard *>().size(), 1);
        cardOnly->triggerMenuAction("Copy Text");
        QVERIFY(world.copied.isEmpty());
    }

    void highlightAndAuthor()
    {
        BubbleWorld world;
        ChatMessage failed = messageOf("m2", "@ada");
        failed.sendState = MessageSendState::failed;
        // A highlight needs a ping on a message that is neither one's own nor failed. The two
        // lines below change one condition each and expect it to go.
        QVERIFY(world.bubble(messageOf("m1", "@ada"), {.isPing = true})->isHighlighted());
        QVERIFY(!world.bubble(messageOf("m1", "@ada"), {.isOwn = true, .isPing = true})->isHighlighted());
        QVERIFY(!world.bubble(failed, {.isPing = true})->isHighlighted());

        MessageBubble *stranger = world.bubble(messageOf("m3", "hi", "abcdefghij"), {.showHeader = true, .roster = roster()});
        // The author is not in the roster, so the name falls back to the first eight characters of
        // the id: "abcdefghij" gives "abcdefgh", and the initial comes from that.
        QCOMPARE(stranger->authorName(), QStringLiteral("abcdefgh"));
        QCOMPARE(stranger->findChild<BubbleAvatar *>()->initials(), QStringLiteral("A"));
        MessageBubble *ada = world.bubble(messageOf("m4", "hi", "u-ada"), {.showHeader = true, .roster = roster()});
        // The stored name is "  ada  ". Without trimming, the initial would be taken from a space.
        QCOMPARE(ada->authorInitials(), QStringLiteral("A"));
        // This member has no display name, so the username is the next choice, ahead of the
        // shortened id.
        QCOMPARE(world.bubble(messageOf("m5", "hi", "u-bo"), {.roster = roster()})->authorName(), QStringLiteral("bo"));
        // The rest of a group: no author line, an empty avatar column; own messages have neither.
        MessageBubble *grouped = world.bubble(messageOf("m6", "hi", "u-bo"), {.roster = roster()});
        QVERIFY(!grouped->findChild<ElidedLabel *>("authorLine"));
        QCOMPARE(grouped->findChild<BubbleAvatar *>()->initials(), QString());
        QVERIFY(!world.bubble(messageOf("m7", "hi"), {.isOwn = true, .showHeader = true})->findChild<BubbleAvatar *>());

        ChatMessage edited = messageOf("m8", "hi");
        // The edit time equals the creation time, so the mark has to come from the field being set
        // and not from comparing the two times.
        edited.editedAt = edited.createdAt;
        QVERIFY(world.bubble(edited)->footerText().endsWith(" (edited)"));
    }

    void replyBlockAsksToJump()
    {
        BubbleWorld world;
        ChatMessage reply = messageOf("m2", "sure");
        // The embed's id names the quoted message, while the snapshot brings the author's name
        // along, so the header can be written although this bubble has no roster.
        reply.embeds = {ChatEmbed{std::nullopt, "quoted_message", "m1",
                                  QJsonObject{{"title", "Reply: where?"}, {"author", "Bo"}, {"author_id", "u-bo"}}, 0}};
        MessageBubble *bubble = world.bubble(reply);
        QSignalSpy jumps(bubble, &MessageBubble::openReplyRequested);
        auto *card = bubble->findChild<EmbedCard *>();
        QCOMPARE(card->findChild<ElidedLabel *>("replyHeader")->text(), QStringLiteral("Replying to Bo"));
        // The click goes to the card itself, near its top left corner, to show that the block as a
        // whole reacts and not just the text in it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(jumps.count(), 1);
        // The signal gives the id of the quoted message, "m1", and not "m2", the id of the reply
        // that holds it.
        QCOMPARE(jumps.at(0).at(0).toString(), QStringLiteral("m1"));
    }
};

QTEST_MAIN(TstMessageBubble)
#include "tst_message_bubble.moc"
