// The panel's pending attachments: the attach sheet, its pickers and dialogs, picture and video
// uploads, replies, and the object another page shared into the chat.
#include "screens/chat/message_view_panel.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "logic/chat_embeds.h"
#include "platform/clock.h"
#include "services/chat_service.h"
#include "services/loading_task_controller.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/embed_input_dialog.h"
#include "widgets/chat/media_picker.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// One tappable row of the attach sheet. In the list of entries a nullopt stands for a divider. The
// action runs after the sheet was told to close, so it must not rely on the sheet's widgets and
// has to check for itself that the panel still exists.
struct SheetEntry {
    QString title;
    QString icon;
    QString subtitle;
    std::function<void()> action;
};

// The attach sheet's rows: icon, title and subtitle; a tap closes the sheet, then acts.
QWidget *attachSheetBody(const QList<std::optional<SheetEntry>> &entries)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("attachSheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    for (const std::optional<SheetEntry> &entry : entries) {
        if (!entry) {
            auto *divider = new QFrame(body);
            divider->setFrameShape(QFrame::HLine);
            divider->setContentsMargins(16, 0, 16, 0);
            column->addWidget(divider);
            continue;
        }
        auto *row = new QPushButton(body);
        // Makes each row findable by its title: the Event row is named "attach:Event".
        row->setObjectName(QStringLiteral("attach:") + entry->title);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 10px 16px; }"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(16);
        auto *icon = new QLabel(row);
        icon->setPixmap(Icons::pixmap(entry->icon, 24, row->palette().color(QPalette::WindowText)));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(entry->title, TextStyle::body, QFont::Medium, QColor(), row));
        if (!entry->subtitle.isEmpty())
            texts->addWidget(styledLabel(entry->subtitle, TextStyle::bodySmall, QFont::Normal,
                                         row->palette().color(QPalette::PlaceholderText), row));
        line->addLayout(texts, 1);
        // The button carries no text of its own and its size hint ignores the layout placed inside
        // it, so without a minimum height the labels would be squeezed. One line gets 48, title
        // and subtitle get 60.
        row->setMinimumHeight(entry->subtitle.isEmpty() ? 48 : 60);
        // The row keeps its own copy of the action, because the list of entries is a local of
        // showAttachSheet and is gone by the time of a tap.
        QObject::connect(row, &QPushButton::clicked, row, [row, action = entry->action] {
            if (BottomSheet *sheet = BottomSheet::of(row))
                sheet->closeWith();
            action();
        });
        column->addWidget(row);
    }
    return body;
}

} // namespace

// The way in for objects attached within the panel. The display order is the number already
// pending, so with two waiting the new one gets 2. The functions that build embeds are therefore
// given 0, which is overwritten here.
void MessageViewPanel::addEmbed(ChatEmbed embed)
{
    embed.displayOrder = pendingEmbeds_.size();
    pendingEmbeds_.append(std::move(embed));
    refreshCompose();
}

// The position is an index into pendingEmbeds_ as last given to the compose bar, not a display
// order. One out of range is ignored.
void MessageViewPanel::removeEmbed(int position)
{
    if (position < 0 || position >= pendingEmbeds_.size())
        return;
    pendingEmbeds_.removeAt(position); // the others keep their display order
    refreshCompose();
}

void MessageViewPanel::addReplyEmbed(const ChatMessage &message)
{
    addEmbed(quotedMessageEmbed(message, controller_.roster(), 0));
}

// Runs from the constructor, on controller changes and on the navigator's signal, so it has to be
// harmless when nothing waits. A panel takes at most one shared object in its lifetime:
// pendingEmbedTaken_ is not reset here.
void MessageViewPanel::takePendingEmbed()
{
    if (pendingEmbedTaken_ || !scope_)
        return;
    Navigator &navigator = scope_->navigator();
    if (!navigator.pendingChatEmbed())
        return;
    pendingEmbedTaken_ = true;
    // Taken as shared: it keeps the display order its sender gave.
    pendingEmbeds_.append(*navigator.pendingChatEmbed());
    // Cleared only after the append above has copied the object, which belongs to the navigator.
    // Once cleared, another panel finds nothing and cannot attach it a second time.
    navigator.clearPendingChatEmbed();
    refreshCompose();
}

void MessageViewPanel::showAttachSheet()
{
    QPointer<MessageViewPanel> self(this);
    // Turns a step of the panel into an action that does nothing once the panel is gone. It takes
    // steps that return void; the two uploads return a task, so they have lambdas of their own
    // below. data() is needed because QPointer has no ->* operator.
    auto run = [self](void (MessageViewPanel::*step)()) {
        return [self, step] {
            if (self)
                (self.data()->*step)();
        };
    };
    // The items are gathered at the tap, not when the sheet opens, so the picker lists the reports
    // or events the controller has by then.
    auto picker = [self](QString title, QList<AttachPickerItem> (MessageViewPanel::*items)() const) {
        return [self, title, items] {
            if (self)
                self->showReportPicker(title, (self.data()->*items)());
        };
    };
    const QList<std::optional<SheetEntry>> entries{
        SheetEntry{QStringLiteral("Upload Image"), QStringLiteral("image"),
                   QStringLiteral("Upload an image for your whole team to see!"),
                   [self] { if (self) self->pickAndUploadMedia(); }},
        SheetEntry{QStringLiteral("Upload Video"), QStringLiteral("videocam"),
                   QStringLiteral("Send a vid to show off your new robot!"),
                   [self] { if (self) self->pickAndUploadVideo(); }},
        std::nullopt,
        SheetEntry{QStringLiteral("Match Report"), QStringLiteral("analytics"), QString(),
                   picker(QStringLiteral("Match Report"), &MessageViewPanel::matchReportItems)},
        SheetEntry{QStringLiteral("Pit Report"), QStringLiteral("build"), QString(),
                   picker(QStringLiteral("Pit Report"), &MessageViewPanel::pitReportItems)},
        SheetEntry{QStringLiteral("Event"), QStringLiteral("event"), QString(),
                   picker(QStringLiteral("Event"), &MessageViewPanel::eventItems)},
        SheetEntry{QStringLiteral("Scouting Summary"), QStringLiteral("query_stats"),
                   QStringLiteral("Auto-build from latest scouting data"), run(&MessageViewPanel::addScoutingSummaryEmbed)},
        SheetEntry{QStringLiteral("Team Reference"), QStringLiteral("smart_toy"), QString(),
                   run(&MessageViewPanel::showTeamNumberInput)},
        SheetEntry{QStringLiteral("Manual Page"), QStringLiteral("menu_book"),
                   QStringLiteral("Link to a strategy manual section"), run(&MessageViewPanel::showManualPageInput)},
    };
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.cornerRadius = 20;
    BottomSheet::open(this, attachSheetBody(entries), options);
}

QList<AttachPickerItem> MessageViewPanel::matchReportItems() const
{
    QList<AttachPickerItem> items;
    for (const ScoutingReport &r : controller_.scoutingReports()) {
        // A match report has a label function of its own, while pit reports and events below are
        // listed under their embed's title. Each item carries its finished embed, so a tap needs
        // no second look at the controller.
        items.append({r.id, matchReportPickerLabel(r), matchReportEmbed(r, 0)});
    }
    return items;
}

QList<AttachPickerItem> MessageViewPanel::pitReportItems() const
{
    QList<AttachPickerItem> items;
    for (const PitScoutingReport &r : controller_.pitReports()) {
        const ChatEmbed e = pitReportEmbed(r, 0);
        items.append({r.id, e.displayTitle(), e});
    }
    return items;
}

QList<AttachPickerItem> MessageViewPanel::eventItems() const
{
    QList<AttachPickerItem> items;
    for (const EventData &event : controller_.events()) {
        const ChatEmbed e = eventEmbed(event, 0);
        items.append({event.eventCode, e.displayTitle(), e});
    }
    return items;
}

void MessageViewPanel::showReportPicker(const QString &title, const QList<AttachPickerItem> &items)
{
    // An empty picker is not opened; a message such as "No Pit Report items available" appears
    // instead.
    if (items.isEmpty()) {
        showSnack(QStringLiteral("No ") + title + QStringLiteral(" items available"));
        return;
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("reportPicker"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->addWidget(styledLabel(title, TextStyle::titleLarge, QFont::Bold, QColor(), body));
    auto *list = new QListWidget(body);
    list->setObjectName(QStringLiteral("reportPickerList"));
    cutRowsToWidth(list); // names of events and teams: cut to the sheet
    // List rows are added in the order of items and are not sorted, so a row's number is also its
    // index in items. The click handler relies on that.
    for (const AttachPickerItem &item : items)
        new QListWidgetItem(item.label, list); // list items show plain text
    column->addWidget(list, 1);
    QPointer<MessageViewPanel> self(this);
    rowsChosenByKeys(list);
    // Captures items by value, since the caller's list is a temporary that is gone before anyone
    // taps. The sheet's body is the context, so the connection ends with it.
    connect(list, &QListWidget::itemClicked, body, [self, list, items](QListWidgetItem *item) {
        // Read before the sheet is told to close, while the list and its item are certain to
        // exist. row() gives -1 for an item the list does not hold, which the range check below
        // turns away.
        const int row = list->row(item);
        if (BottomSheet *sheet = BottomSheet::of(list))
            sheet->closeWith();
        if (self && row >= 0 && row < items.size())
            self->addEmbed(items.at(row).embed);
    });
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.5;
    options.minSize = 0.3;
    options.maxSize = 0.9;
    BottomSheet::open(this, body, options);
}

void MessageViewPanel::showTeamNumberInput() { addTypedEmbed(QStringLiteral("Team Reference"), QStringLiteral("Enter team number"), false); }

void MessageViewPanel::showManualPageInput() { addTypedEmbed(QStringLiteral("Link Manual Page"), QStringLiteral("Page title or section ID"), true); }

// Shared by the team and manual page dialogs. The manual flag picks the parser, decides whether
// the input is numeric and sets the icon, so these three stay matched.
void MessageViewPanel::addTypedEmbed(const QString &title, const QString &hint, bool manual)
{
    EmbedInputDialog::Options options;
    options.title = title;
    options.hint = hint;
    options.numeric = !manual;
    options.iconName = manual ? QStringLiteral("menu_book") : QString();
    QPointer<MessageViewPanel> self(this);
    // The result tells the dialog whether the text was accepted. If the panel has gone meanwhile,
    // valid text still returns true and the dialog can close, though nothing is attached.
    openEmbedInputDialog(this, options, [self, manual](const QString &typed) {
        const std::optional<ChatEmbed> embed = manual ? manualPageEmbed(typed, 0) : teamRefEmbed(typed, 0);
        if (!embed)
            return false; // blank: the dialog stays open
        if (self)
            self->addEmbed(*embed);
        return true;
    });
}

void MessageViewPanel::addScoutingSummaryEmbed()
{
    // The summary is built from the reports as they are at the tap and stamped with the current
    // time in milliseconds. Without a result the member gets a message for 4 seconds and nothing
    // is attached.
    const std::optional<ChatEmbed> embed = scoutingSummaryEmbed(
        controller_.scoutingReports(), controller_.pitReports(), Clock::instance().now().msecsSinceEpoch(), 0);
    if (!embed) {
        showSnack(QStringLiteral("No scouting reports available yet."), 4);
        return;
    }
    addEmbed(*embed);
}

QCoro::Task<void> MessageViewPanel::pickAndUploadMedia() { return pickAndUpload(ChatMediaKind::image); }

QCoro::Task<void> MessageViewPanel::pickAndUploadVideo() { return pickAndUpload(ChatMediaKind::video); }

// Flag and line change together. refreshCompose sets the line from the same flag, so a redraw in
// the middle of an upload does not hide it.
void MessageViewPanel::setUploading(bool uploading)
{
    uploading_ = uploading;
    uploadLine_->setVisible(uploading);
}

// Chooses a file, uploads it and attaches the result, with a wait at the chooser and another at
// the upload. The panel, the chat service or the task controller may disappear during either, so
// after a wait each is reached through a QPointer that is checked first. Whatever happens in the
// try block, the closing steps after it run.
QCoro::Task<void> MessageViewPanel::pickAndUpload(ChatMediaKind kind)
{
    // One pick or upload at a time per panel: picking_ covers the open chooser and uploading_ the
    // transfer, so a second tap during either does nothing.
    if (uploading_ || picking_ || !scope_)
        co_return;
    const bool image = kind == ChatMediaKind::image;
    QPointer<MessageViewPanel> self(this);
    QPointer<ChatService> chat(&chat_);
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    // A copy in the coroutine's frame, which stays valid for the upload even if the panel is
    // destroyed.
    const QString conversation = conversationId_;
    // The upload is the session's the member chose the file in: the picker's wait included.
    const SessionWork session = controller_.sessionWork();
    // Set only once a task was started. If no file is chosen or the chooser throws, it stays empty
    // and there is nothing to complete.
    std::optional<QString> task;
    try {
        // Nothing says "uploading" while the member is still choosing the file.
        picking_ = true;
        MediaPicker &picker = MediaPicker::current();
        // (No co_await inside a conditional expression: GCC 12 miscompiles it.)
        std::optional<ChatPickedFile> picked;
        if (image)
            picked = co_await picker.pickImage();
        else
            picked = co_await picker.pickVideo();
        if (self)
            picking_ = false;
        // Checked anew because the chooser may have stayed open for long: without a file, with the
        // panel or a service gone, or with the session over, no upload starts.
        if (picked && self && chat && tasks && session.live()) {
            setUploading(true);
            task = tasks->startTask(image ? QStringLiteral("Uploading Image") : QStringLiteral("Uploading Video"));
            // Images go through preparePicture, while a video is sent as picked. The result is a
            // named local so that the file and whatever is held with it last until the upload has
            // answered.
            const PreparedPicture prepared = image ? preparePicture(*picked) : PreparedPicture{*picked, nullptr};
            const ChatUploadResult result =
                co_await chat->uploadMediaAttachment(session, conversation, prepared.file, kind);
            // One whose session ended on the way is nobody's: nothing attached, nothing said.
            if (self && !result.sessionEnded) {
                // An error takes precedence over an embed. A result with neither adds nothing and
                // shows nothing.
                if (result.failed())
                    showUploadError(*result.error);
                else if (result.embed)
                    addEmbed(*result.embed);
            }
        }
    } catch (const std::exception &e) {
        qWarning() << "MessageViewPanel: the upload failed:" << e.what();
        if (self)
            showUploadError(QString::fromUtf8(e.what()));
    }
    // Reached after success, failure and exception alike, and not dependent on the panel: a member
    // who leaves the conversation during an upload still has the task completed.
    if (tasks && task)
        tasks->completeTask(*task);
    if (self) {
        // Cleared again because an exception from the chooser jumps past the reset in the try
        // block, and a flag left set would block later uploads.
        picking_ = false;
        setUploading(false);
    }
}

// Drops the first "Exception: " wherever it stands; 11 is the length of that text with its colon
// and space. "Exception: file too large" is shown as "Attachment upload failed: file too large".
void MessageViewPanel::showUploadError(const QString &text)
{
    QString shown = text;
    const qsizetype at = shown.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        shown.remove(at, 11);
    showSnack(QStringLiteral("Attachment upload failed: ") + shown);
}

} // namespace quorvel
