// What gets into a message's pending attachments: typed objects, replies, pictures and videos
// uploaded through the stand-in, and an object shared from another page.
#include "chat_panel_world.h"

#include "logic/chat_embeds.h"
#include "services/loading_task_controller.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/embed_input_dialog.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/keyboard_focus.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Encodes a single-colour picture in memory, so a test can ask for an exact pixel size without an
// image file beside it. The fill matters because a QImage made from a size alone starts with
// undefined pixels.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Picks the uploads out of everything the backend recorded, by method and path prefix, so that
// other requests of the panel do not disturb the counts.
QList<RecordedRequest> uploadPuts(StandInBackend &backend)
{
    QList<RecordedRequest> puts;
    for (const RecordedRequest &r : backend.requests())
        if (r.method == "PUT" && r.path.startsWith(QLatin1String("/chat-uploads/")))
            puts.append(r);
    return puts;
}

// Polls for up to two seconds and drops the result of the wait, because a null return already
// tells the caller that no dialog came. It returns the first dialog found under the window, so a
// test that opens a second one must first wait until the earlier one is deleted.
EmbedInputDialog *openDialog(QWidget *window)
{
    EmbedInputDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = window->findChild<EmbedInputDialog *>()) != nullptr; }, 2000);
    return dialog;
}

} // namespace

// Each slot builds its own ChatPanelWorld and opens the panel from it, then reads the outcome in
// pendingEmbeds(), the chips of the compose bar, the snack of the window and the requests the
// backend recorded.
class TstMessagePanelAttachments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedObjectsAndBlankText()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        panel.showManualPageInput();
        // A QPointer turns null once the dialog is deleted, so one variable can show both that the
        // dialog stayed open and that it went away. Waiting for null also keeps the next
        // openDialog() from finding this dialog again.
        QPointer<EmbedInputDialog> dialog = openDialog(w.window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Link Manual Page"));
        dialog->field()->setText("   ");
        dialog->addButton()->click();
        QVERIFY(dialog && dialog->isVisible()); // blank text leaves it open
        // The spaces around the text are dropped. The title then keeps the typed form, "Auto
        // Rules", while the id is lower case with an underscore, "auto_rules".
        dialog->field()->setText(" Auto Rules ");
        dialog->addButton()->click();
        QTRY_VERIFY(!dialog);
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        QCOMPARE(panel.pendingEmbeds().first().objectType, QStringLiteral("manual_page"));
        QCOMPARE(panel.pendingEmbeds().first().objectId, QStringLiteral("auto_rules"));
        QCOMPARE(panel.pendingEmbeds().first().displayTitle(), QStringLiteral("Auto Rules"));

        panel.showTeamNumberInput();
        dialog = openDialog(w.window.get());
        QVERIFY(dialog);
        // Nothing has been typed here, and an empty field must hold the dialog open just as blank
        // text does.
        dialog->addButton()->click();
        QVERIFY(dialog && dialog->isVisible());
        dialog->field()->setText(" 254 ");
        dialog->addButton()->click();
        QTRY_VERIFY(!dialog);
        QCOMPARE(panel.pendingEmbeds().at(1).objectId, QStringLiteral("254"));
        QCOMPARE(panel.pendingEmbeds().at(1).displayTitle(), QStringLiteral("Team 254"));
        // Orders count from zero, so the second attachment gets 1.
        QCOMPARE(panel.pendingEmbeds().at(1).displayOrder, 1);
        QCOMPARE(panel.composeBar()->chips().size(), 2);
    }

    void chipsAndReplies()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        ChatMessage m;
        m.id = "m81";
        m.authorId = "u2";
        // One character over the limit of a reply's title: 81 characters are cut to 80 plus "...",
        // while the next message, with exactly 80, is shown whole.
        m.content = QString(81, 'a');
        panel.addReplyEmbed(m);
        m.id = "m80";
        m.content = QString(80, 'b');
        panel.addReplyEmbed(m);
        m.id = "m0";
        // A message without text still needs a title, and "[embed]" takes the place of the quoted
        // words.
        m.content.reset();
        panel.addReplyEmbed(m);
        QCOMPARE(panel.pendingEmbeds().at(0).displayTitle(), "Reply: " + QString(80, 'a') + "...");
        QCOMPARE(panel.pendingEmbeds().at(1).displayTitle(), "Reply: " + QString(80, 'b'));
        QCOMPARE(panel.pendingEmbeds().at(2).displayTitle(), QStringLiteral("Reply: [embed]"));
        // The snapshot holds the author's name, not the id: "u2" became "Bo".
        QCOMPARE(snapshotText(panel.pendingEmbeds().at(0), "author"), std::optional<QString>("Bo"));
        // Removing the second of three leaves the orders as they were.
        emit panel.composeBar()->chips().at(1)->closeClicked();
        QCOMPARE(panel.pendingEmbeds().size(), 2);
        // The three replies had the orders 0, 1 and 2. With the middle one gone, list positions 0
        // and 1 hold the orders 0 and 2, so an order must not be used as an index into the list.
        QCOMPARE(panel.pendingEmbeds().at(0).displayOrder, 0);
        QCOMPARE(panel.pendingEmbeds().at(1).displayOrder, 2);
        QCOMPARE(panel.composeBar()->chips().size(), 2);
    }

    // By keys alone: Delete on a chip, Enter and Space on its close mark. The focus stays among
    // the chips made anew, and the last one leaves it beside the strip, in the compose bar.
    void chipsGoByKeys()
    {
        installKeyboardFocus(*qApp);
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        w.window->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the key presses below are sent to whatever it returns.
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        ChatMessage m;
        m.authorId = "u2";
        for (const char *id : {"m1", "m2", "m3"}) {
            m.id = QString::fromLatin1(id);
            m.content = QStringLiteral("about ") + m.id;
            panel.addReplyEmbed(m);
        }
        ComposeBar *bar = panel.composeBar();
        QCoreApplication::processEvents();
        // Index 1 is the chip of m2. Once it is deleted, index 1 means m3, which is where the
        // focus is expected next.
        bar->chips().at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(panel.pendingEmbeds().size(), 2);
        QCOMPARE(panel.pendingEmbeds().at(1).displayTitle(), QStringLiteral("Reply: about m3"));
        // The chips are made anew after a removal, so the bar is asked for its chip on each
        // attempt. A pointer kept from before the key press would be to a chip that is gone.
        QTRY_COMPARE(QApplication::focusWidget(), bar->chips().at(1));
        QCOMPARE(focusRingTarget(), bar->chips().at(1));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bar->chips().at(1)->closeMark());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        // The removed chip was the last in the strip, so the focus moves back to index 0. It lands
        // on the close mark, not on the chip, because the key was pressed on a close mark.
        QTRY_COMPARE(QApplication::focusWidget(), bar->chips().at(0)->closeMark());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(panel.pendingEmbeds().isEmpty());
        QTRY_VERIFY(bar->chips().isEmpty());
        // The last one: to a control of the compose bar beside the strip, not further off.
        QTRY_VERIFY(QApplication::focusWidget() && bar->isAncestorOf(QApplication::focusWidget()));
    }

    void emptyPickersAndTheAttachSheet()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        // This world has no reports, so the item list is empty, and the panel answers with a snack
        // that carries the given label.
        panel.showReportPicker("Pit Report", panel.pitReportItems());
        QCOMPARE(w.windowSnack(), QStringLiteral("No Pit Report items available"));
        panel.addScoutingSummaryEmbed();
        QCOMPARE(w.windowSnack(), QStringLiteral("No scouting reports available yet."));
        QVERIFY(panel.pendingEmbeds().isEmpty());

        panel.composeBar()->attachButton()->click();
        BottomSheet *sheet = w.window->findChild<BottomSheet *>();
        QVERIFY(sheet);
        QStringList entries;
        // The object names start with "attach:", which is seven characters, so mid(7) turns
        // "attach:Pit Report" into "Pit Report".
        for (QPushButton *b : sheet->content()->findChildren<QPushButton *>())
            entries << b->objectName().mid(7);
        QCOMPARE(entries, (QStringList{"Upload Image", "Upload Video", "Match Report", "Pit Report", "Event",
                                       "Scouting Summary", "Team Reference", "Manual Page"}));
        sheet->content()->findChild<QPushButton *>("attach:Team Reference")->click();
        QVERIFY(openDialog(w.window.get()));
    }

    // One team's reports are told apart by their match in the picker; what is attached keeps
    // the object's title.
    void matchReportsAreNamedWithTheirMatch()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        // The third report has no match number, and its label must end after the team, without an
        // empty "Match" part.
        for (const auto &[id, match] : {std::pair{"r16", "16"}, std::pair{"r23", "23"}, std::pair{"rx", ""}}) {
            ScoutingReport report;
            report.id = id;
            report.teamNumber = QStringLiteral("9042");
            report.matchNumber = match;
            report.timestamp = Clock::instance().now();
            runTask(w.controller->addScoutingReport(w.controller->sessionWork(), report));
        }
        QStringList labels;
        for (const AttachPickerItem &item : panel.matchReportItems())
            labels << item.label;
        // Sorting makes the comparison independent of the order in which the panel lists the
        // reports.
        labels.sort();
        QCOMPARE(labels,
                 QStringList({"Match Report - Team 9042", "Match Report - Team 9042 - Match 16",
                              "Match Report - Team 9042 - Match 23"}));
        panel.showReportPicker("Match Report", panel.matchReportItems());
        auto *list = w.window->findChild<QListWidget *>("reportPickerList");
        QVERIFY(list);
        // value(0) gives null for an empty result, so a missing row fails the check below instead
        // of indexing past the end.
        QListWidgetItem *row = list->findItems("Match Report - Team 9042 - Match 23", Qt::MatchExactly).value(0);
        QVERIFY(row);
        emit list->itemClicked(row);
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        // All three reports share one team and one title, so the id alone proves that the chosen
        // row was attached.
        QCOMPARE(panel.pendingEmbeds().first().objectId, QStringLiteral("r23"));
        QCOMPARE(panel.pendingEmbeds().first().displayTitle(), QStringLiteral("Match Report - Team 9042"));
    }

    void pictureUploadsThroughTheStandIn()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        w.picker.next = w.file("robot.png", png(64, 48));
        // A QCoro task starts running when it is called, so the upload is already under way on the
        // next line. The task is kept so that the test can look at the panel in the middle of it
        // and finish it later.
        QCoro::Task<void> upload = panel.pickAndUploadMedia();
        QVERIFY(panel.isUploading() && panel.uploadLine()->isVisible());
        QCOMPARE(w.loadingTasks.tasks().size(), 1);
        QCOMPARE(w.loadingTasks.tasks().first().label, QStringLiteral("Uploading Image"));
        panel.pickAndUploadMedia(); // a second pick while one runs does nothing
        runTask(std::move(upload));
        // A count of one shows that the second call returned before it asked the picker.
        QCOMPARE(w.picker.picks, 1);
        QCOMPARE(uploadPuts(w.backend()).size(), 1);
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        QCOMPARE(panel.pendingEmbeds().first().objectType, QStringLiteral("image"));
        QCOMPARE(panel.composeBar()->chips().size(), 1);
        QVERIFY(!panel.uploadLine()->isVisible() && !panel.isUploading());
        QVERIFY(w.loadingTasks.tasks().isEmpty());
    }

    void aWidePictureIsScaledDown()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        w.picker.next = w.file("wide.png", png(2400, 1200));
        runTask(panel.pickAndUploadMedia());
        const auto puts = uploadPuts(w.backend());
        QCOMPARE(puts.size(), 1);
        // The uploaded bytes are examined, not the source file: the PNG went out as a JPEG. Its
        // width is brought down from 2400 to 1920, a factor of 0.8, so the height goes from 1200
        // to 960.
        QBuffer body;
        body.setData(puts.first().body);
        QImageReader reader(&body);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1920, 960));
    }

    void uploadFailures_data()
    {
        QTest::addColumn<bool>("forced500");
        QTest::addColumn<QString>("snack");
        QTest::newRow("the store refuses") << true << "Attachment upload failed: Upload to CDN failed.";
        QTest::newRow("too large") << false << "Attachment upload failed: Max upload size is 30 MB";
    }
    void uploadFailures()
    {
        QFETCH(bool, forced500);
        QFETCH(QString, snack);
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        if (forced500) {
            w.backend().queueReply("PUT", "/chat-uploads/*", ScriptedReply::text(500, "broken"));
            w.picker.next = w.file("a.png", png(8, 8));
        } else {
            ChatPickedFile big = w.file("big.png", png(8, 8));
            QFile f(big.path);
            // 30 MB counted as 30 * 1024 * 1024 is 31,457,280 bytes, and the file is made one byte
            // longer. ReadWrite keeps the picture at its start, where opening with WriteOnly alone
            // would empty the file.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(31'457'281));
            w.picker.next = big;
        }
        runTask(panel.pickAndUploadMedia());
        QCOMPARE(w.windowSnack(), snack);
        QVERIFY(panel.pendingEmbeds().isEmpty());
        // A failed upload must also take away its loading task and progress line, or the panel
        // would seem busy for good.
        QVERIFY(w.loadingTasks.tasks().isEmpty());
        QVERIFY(!panel.uploadLine()->isVisible());
    }

    void aCancelledPickEndsQuietly()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        // The picker was given no file, which stands for a cancelled choice. That is not an error,
        // so no snack may appear.
        runTask(panel.pickAndUploadVideo());
        QCOMPARE(w.windowSnack(), QString());
        QVERIFY(w.loadingTasks.tasks().isEmpty() && !panel.isUploading());
    }

    void aSharedReportBecomesAChipOfTheFirstPanel()
    {
        ChatPanelWorld w;
        ScoutingReport report;
        report.id = "r-7";
        report.teamNumber = "254";
        report.matchNumber = "12";
        const ChatEmbed shared = matchReportShareEmbed(report);
        // The object is shared before there is a panel. The navigator holds it until one opens,
        // and the panel takes it over, which leaves the navigator empty.
        w.navigator().navigateToChatWithEmbed(shared);
        MessageViewPanel &panel = w.open();
        QCOMPARE(panel.pendingEmbeds(), QList<ChatEmbed>{shared});
        QCOMPARE(panel.pendingEmbeds().first().objectType, QStringLiteral("match_report"));
        QCOMPARE(panel.composeBar()->chips().size(), 1);
        QVERIFY(!w.navigator().pendingChatEmbed());
        // One shared object per panel: another one waits for the next panel.
        w.navigator().navigateToChatWithEmbed(shared);
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        QVERIFY(w.navigator().pendingChatEmbed());
    }
};

QTEST_MAIN(TstMessagePanelAttachments)
#include "tst_message_panel_attachments.moc"
