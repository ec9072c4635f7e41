/*
 * Shows a form for one roster entry and hands the result to AppController when the member saves.
 * The constructor builds the widgets once, from the entry or else from the controller's user name
 * and role; later handlers change subteam_, uploading_ or saving_ and call refresh, which brings
 * the widgets in line. Picking a picture, asking for a custom subteam and saving are coroutines
 * nobody awaits, so each holds a QPointer to the sheet and tests it after waiting. A save is
 * refused while an upload runs, so the entry cannot miss the new picture address.
 */
#include "screens/roster/roster_profile_sheet.h"

#include "app/app_scope.h"
#include "services/auth_service.h"
#include "core/app_controller.h"
#include "platform/clock.h"
#include "screens/roster/roster_parts.h"
#include "screens/roster/roster_picture_upload.h"
#include "services/loading_task_controller.h"
#include "services/sync_service.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/dialog_end.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/fitted_text_edit.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/member_avatar.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace rosterui;

namespace {

// Counted in UTF-16 units, as QString::size does, so an emoji outside the basic plane takes 2 of
// the 200.
constexpr int kBioLimit = 200;
// Item data that marks "Other…". The fixed items carry their own name as data, so no subteam in
// the list may have this text.
const QString kCustomValue = QStringLiteral("__custom");

SnackBarOptions snackFor(std::chrono::milliseconds duration)
{
    SnackBarOptions options;
    options.duration = duration;
    return options;
}

SnackBarOptions errorSnack()
{
    SnackBarOptions options;
    options.error = true;
    return options;
}

} // namespace

const QStringList &ProfileSheet::fixedSubteams()
{
    // The order counts: the drop-down is filled in it, and refresh uses a position in this list as
    // the item index.
    static const QStringList subteams{
        QStringLiteral("Programming"), QStringLiteral("Mechanical"), QStringLiteral("Electrical"),
        QStringLiteral("Design"),      QStringLiteral("Strategy"),   QStringLiteral("Business"),
        QStringLiteral("Media"),       QStringLiteral("Outreach"),   QStringLiteral("Drive Team")};
    return subteams;
}

ProfileSheet::ProfileSheet(AppScope &scope, std::optional<RosterMember> entry, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , entry_(std::move(entry))
{
    setObjectName(QStringLiteral("profileSheet"));
    AppController &controller = scope.controller();
    // An entry with a blank display name counts as registering, which sets the title, button and
    // final message; saving still keeps that entry's id, role and join date.
    editing_ = entry_ && !entry_->displayName.trimmed().isEmpty();
    // An empty stored subteam is taken as none, so subteam_ holds either nothing or a non-empty
    // text.
    if (entry_ && entry_->subteam && !entry_->subteam->isEmpty())
        subteam_ = entry_->subteam;
    pictureAddress_ = entry_ ? entry_->profilePicUrl : QString();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(10);

    avatar_ = new MemberAvatar(46, scope.services().avatars);
    avatar_->setObjectName(QStringLiteral("profilePicture"));
    avatar_->setColor(roleColor(entry_ ? entry_->role : controller.role()));
    avatar_->setPictureAddress(pictureAddress_);
    avatar_->setCursor(Qt::PointingHandCursor);
    // Taps on the picture reach the sheet through eventFilter.
    avatar_->installEventFilter(this);
    layout->addWidget(avatar_, 0, Qt::AlignHCenter);
    photoHint_ = styledLabel(QString(), TextStyle::bodySmall);
    photoHint_->setObjectName(QStringLiteral("photoHint"));
    layout->addWidget(photoHint_, 0, Qt::AlignHCenter);
    uploadError_ = new ErrorBox(QStringLiteral("uploadErrorText"));
    uploadError_->setObjectName(QStringLiteral("uploadError"));
    layout->addWidget(uploadError_);

    auto *titleRow = new QHBoxLayout;
    auto *titleIcon = new QLabel;
    titleIcon->setPixmap(Icons::pixmap(editing_ ? QStringLiteral("edit") : QStringLiteral("person_add"), 22,
                                       palette().color(QPalette::Highlight)));
    titleRow->addWidget(titleIcon);
    QLabel *title = styledLabel(editing_ ? QStringLiteral("Edit Profile") : QStringLiteral("Set Up Your Profile"),
                                TextStyle::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("profileTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    layout->addWidget(styledLabel(QStringLiteral("Display Name"), TextStyle::labelSmall));
    name_ = new QLineEdit(editing_ ? entry_->displayName : controller.username());
    name_->setObjectName(QStringLiteral("profileName"));
    name_->setPlaceholderText(QStringLiteral("Your name as it appears on the roster"));
    name_->addAction(Icons::icon(QStringLiteral("badge")), QLineEdit::LeadingPosition);
    name_->setMaxLength(64);
    // Connected after the text and its limit are set: refresh touches widgets that are created
    // further down and are still null here.
    connect(name_, &QLineEdit::textChanged, this, &ProfileSheet::refresh);
    layout->addWidget(name_);

    layout->addWidget(styledLabel(QStringLiteral("Bio"), TextStyle::labelSmall));
    bio_ = new FittedTextEdit(3, 3);
    // Filled before the handler is connected, because the handler writes to bioCounter_, which
    // does not exist yet.
    bio_->setPlainText(entry_ ? entry_->bio : QString());
    bio_->setObjectName(QStringLiteral("profileBio"));
    bio_->setPlaceholderText(QStringLiteral("Tell the team a bit about yourself… (optional)"));
    connect(bio_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = bio_->toPlainText();
        if (text.size() > kBioLimit) {
            // Typing past the limit changes nothing.
            QTextCursor cursor = bio_->textCursor();
            // With 199 characters and 5 pasted at the end, the text is 204 long and the cursor
            // stands at 204; the text is cut to 200 and the cursor goes to min(204, 200) = 200. It
            // has to be put back because setPlainText moves it to the start.
            const int position = std::min(cursor.position(), kBioLimit);
            // This emits textChanged again. The nested run finds 200 characters, skips the cut and
            // only sets the counter, so the recursion ends there.
            bio_->setPlainText(text.left(kBioLimit));
            cursor = bio_->textCursor();
            cursor.setPosition(position);
            bio_->setTextCursor(cursor);
        }
        // Reads the editor again, since the local text may be the one from before the cut.
        bioCounter_->setText(QStringLiteral("%1/%2").arg(bio_->toPlainText().size()).arg(kBioLimit));
    });
    layout->addWidget(bio_);
    bioCounter_ = styledLabel(QString(), TextStyle::labelSmall);
    bioCounter_->setObjectName(QStringLiteral("bioCounter"));
    bioCounter_->setText(QStringLiteral("%1/%2").arg(bio_->toPlainText().size()).arg(kBioLimit));
    layout->addWidget(bioCounter_, 0, Qt::AlignRight);

    layout->addWidget(styledLabel(QStringLiteral("Subteam"), TextStyle::labelSmall));
    subteamBox_ = new DropDown;
    subteamBox_->setObjectName(QStringLiteral("profileSubteam"));
    subteamBox_->setPlaceholderText(QStringLiteral("Select your subteam (optional)"));
    for (const QString &s : fixedSubteams())
        subteamBox_->addItem(s, s);
    subteamBox_->addItem(QStringLiteral("Other…"), kCustomValue);
    // The activated signal comes only from the user's own choice, so refresh can set the index
    // without ending up in chooseSubteam.
    connect(subteamBox_, &QComboBox::activated, this, &ProfileSheet::chooseSubteam);
    layout->addWidget(subteamBox_);

    customRow_ = new QWidget;
    customRow_->setObjectName(QStringLiteral("customSubteamRow"));
    auto *custom = new QHBoxLayout(customRow_);
    custom->setContentsMargins(0, 0, 0, 0);
    auto *customIcon = new QLabel;
    customIcon->setPixmap(Icons::pixmap(QStringLiteral("groups"), 16, palette().color(QPalette::Highlight)));
    custom->addWidget(customIcon);
    customLabel_ = cutLabel(QString(), TextStyle::bodySmall); // the member's own words: cut to the sheet
    customLabel_->setObjectName(QStringLiteral("customSubteamText"));
    custom->addWidget(customLabel_, 1);
    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("clearCustomSubteam"));
    clear->setIcon(Icons::icon(QStringLiteral("close")));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, [this] {
        // Clearing leaves no subteam at all; a fixed one chosen earlier does not come back.
        subteam_.reset();
        refresh();
    });
    custom->addWidget(clear);
    layout->addWidget(customRow_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancel_ = makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined);
    cancel_->setObjectName(QStringLiteral("profileCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Closes without a value, while a finished save closes with true.
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith();
    });
    buttons->addWidget(cancel_, 1);
    saveButton_ = new BusyButton(editing_ ? QStringLiteral("Save Changes") : QStringLiteral("Register"));
    saveButton_->setObjectName(QStringLiteral("profileSave"));
    setButtonVariant(saveButton_, ButtonVariant::filled);
    saveButton_->setIdleIcon(Icons::icon(editing_ ? QStringLiteral("save") : QStringLiteral("how_to_reg"), Qt::white));
    connect(saveButton_, &QPushButton::clicked, this, &ProfileSheet::save);
    buttons->addWidget(saveButton_, 2);
    layout->addLayout(buttons);
    // The subteam and a picture just uploaded are the member's edits as much as the text is.
    new TypedChanges(this, editing_ ? QStringLiteral("the edited profile") : QStringLiteral("the new profile"),
                     [this, typed = textChangedFrom({name_, bio_}), subteam = subteam_, picture = pictureAddress_] {
                         // Compares with the values held when the form was filled, so a change
                         // taken back is no change: from "Media" to "Design" and back to "Media"
                         // compares equal.
                         return typed() || subteam_ != subteam || pictureAddress_ != picture;
                     });
    // Comes last because it needs the widgets built above; it sets the initial, the photo hint,
    // the subteam choice and the button states for the first time.
    refresh();
}

BottomSheet *ProfileSheet::open(QWidget *anyWidget, AppScope &scope, std::optional<RosterMember> entry)
{
    return BottomSheet::open(anyWidget, new ProfileSheet(scope, std::move(entry)),
                             BottomSheetOptions{.scrollControlled = true});
}

void ProfileSheet::refresh()
{
    const QString name = name_->text().trimmed();
    // For example "  ada" gives "A"; a blank name gives a question mark.
    avatar_->setInitial(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
    avatar_->setBusy(uploading_);
    photoHint_->setText(uploading_ ? QStringLiteral("Uploading…") : QStringLiteral("Tap to change photo"));
    const bool fixed = subteam_ && fixedSubteams().contains(*subteam_);
    // "Design" is at position 3 in the list and selects item 3. A custom "Safety" is not in the
    // list, so the index becomes -1, which clears the choice, and the custom row shows the text
    // instead.
    subteamBox_->setCurrentIndex(fixed ? int(fixedSubteams().indexOf(*subteam_)) : -1);
    const bool custom = subteam_ && !fixed;
    customRow_->setVisible(custom);
    if (custom)
        customLabel_->setText(QStringLiteral("Custom subteam: ") + *subteam_);
    cancel_->setEnabled(!saving_);
    // Saving waits for an upload to end, but Cancel is blocked only by a save, so the sheet can be
    // left during an upload.
    saveButton_->setEnabled(!saving_ && !uploading_);
    saveButton_->setBusy(saving_);
}

void ProfileSheet::chooseSubteam(int index)
{
    if (subteamBox_->itemData(index).toString() == kCustomValue) {
        // The box has already moved to "Other…", so refresh puts it back on the stored subteam. If
        // the dialog is then cancelled, nothing needs undoing.
        refresh(); // "Other…" changes nothing by itself
        askCustomSubteam();
        return;
    }
    subteam_ = subteamBox_->itemData(index).toString();
    refresh();
}

QCoro::Task<void> ProfileSheet::askCustomSubteam()
{
    QPointer<ProfileSheet> self(this);
    auto *dialog = new GuardedDialog(window());
    dialog->setObjectName(QStringLiteral("customSubteamDialog"));
    dialog->setWindowTitle(QStringLiteral("Custom Subteam"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(styledLabel(QStringLiteral("Custom Subteam"), TextStyle::titleMedium, QFont::Bold));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("customSubteamField"));
    field->setPlaceholderText(QStringLiteral("e.g. Fabrication, Safety"));
    layout->addWidget(field);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &GuardedDialog::cancel);
    layout->addWidget(box);
    guardTypedText(dialog, QStringLiteral("the custom subteam"));
    // The field is deleted together with the dialog, which deletes itself on closing. If it is
    // gone after the wait, the text is empty and applyCustomSubteam ignores it.
    QPointer<QLineEdit> guard(field);
    // Returns at once, unlike exec; the coroutine goes on when the dialog ends.
    dialog->open();
    field->setFocus();
    const int result = co_await untilDialogEnds(dialog);
    const QString text = guard ? guard->text() : QString();
    if (self && result == QDialog::Accepted)
        applyCustomSubteam(text);
}

void ProfileSheet::applyCustomSubteam(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // A typed " Design " becomes "Design" and selects the fixed item, as if chosen from the list.
    // The comparison in refresh is case-sensitive, so "design" stays a custom subteam.
    subteam_ = text.trimmed();
    refresh();
}

bool ProfileSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == avatar_ && event->type() == QEvent::MouseButtonRelease)
        pickImage();
    // The release is not swallowed, so the avatar still handles it as well.
    return QWidget::eventFilter(watched, event);
}

void ProfileSheet::pickImage()
{
    if (uploading_ || !scope_)
        return;
    // The coroutine runs up to its first wait inside this call and sets uploading_ there, so a
    // second tap finds the flag set. The session is taken now, at the tap, not when the picker
    // returns.
    uploadProfilePicture(this, &scope_->services().loadingTasks, &scope_->services().sync,
                         scope_->services().auth.sessionWork(), scope_->services().picturePicker);
}

void ProfileSheet::setUploading(bool uploading)
{
    uploading_ = uploading;
    refresh();
}

void ProfileSheet::setUploadError(const std::optional<QString> &error) { uploadError_->setMessage(error); }

void ProfileSheet::setPictureAddress(const QString &address)
{
    // A new address also makes the sheet count as changed, through the comparison set up in the
    // constructor.
    pictureAddress_ = address;
    avatar_->setPictureAddress(address);
}

void ProfileSheet::save()
{
    // The button is disabled in these states, but save can also be called from outside the sheet.
    if (saving_ || uploading_)
        return;
    saveFlow();
}

QCoro::Task<void> ProfileSheet::saveFlow()
{
    const QString name = name_->text().trimmed();
    // Tested before saving_ is set and the task started, so returning here leaves nothing to undo.
    if (name.isEmpty()) {
        if (SnackBarHost *host = SnackBarHost::ensure(this))
            host->show(QStringLiteral("Display name is required"), snackFor(std::chrono::milliseconds(4000)));
        co_return;
    }
    if (!scope_)
        co_return;
    QPointer<ProfileSheet> self(this);
    QPointer<AppController> controller = &scope_->controller();
    QPointer<LoadingTaskController> tasks = &scope_->services().loadingTasks;
    // Set before the wait, so save refuses a second call until this one has finished.
    saving_ = true;
    refresh();
    const QString taskId = tasks->startTask(QStringLiteral("Saving Profile"));

    RosterMember member;
    // What the form does not offer is copied from the entry: id, user name, role, join date and
    // active state. A new entry takes the first three from the controller, joins now and is
    // active.
    member.id = entry_ ? entry_->id : controller->userId();
    member.username = entry_ ? entry_->username : controller->username();
    member.displayName = name;
    member.bio = bio_->toPlainText().trimmed();
    member.profilePicUrl = pictureAddress_;
    member.role = entry_ ? entry_->role : controller->role();
    // Carries the role text this client does not know; without it an edit of the name alone would
    // hand over an entry that has lost that text.
    member.unknownRole = entry_ ? entry_->unknownRole : QString();
    member.subteam = subteam_ && !subteam_->isEmpty() ? subteam_ : std::nullopt;
    member.joinedAt = entry_ ? entry_->joinedAt : Clock::instance().now();
    member.isActive = entry_ ? entry_->isActive : true;
    const bool editing = editing_;
    bool stored = true;
    // Caught here so that a failure still reaches the lines below that end the task and unlock the
    // form.
    try {
        co_await controller->addRosterMember(controller->sessionWork(), member);
    } catch (const std::exception &e) {
        stored = false;
        qWarning("[ProfileSheet] saving the profile failed: %s", e.what());
    }
    // Done before the test of self, so the task ends even when the sheet is gone.
    if (tasks)
        tasks->completeTask(taskId);
    if (!self)
        co_return;
    saving_ = false;
    refresh();
    // The sheet stays open with the member's input, ready for another try.
    if (!stored) {
        if (SnackBarHost *host = SnackBarHost::ensure(this))
            host->show(QStringLiteral("Could not save your profile on this device"), errorSnack());
        co_return;
    }
    // Fetched before closing, since the sheet may not outlive it; what follows uses only the
    // locals window, editing and name.
    QWidget *window = this->window();
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith(true);
    if (SnackBarHost *host = SnackBarHost::ensure(window))
        host->show(editing ? QStringLiteral("Profile updated")
                           : QStringLiteral("Welcome to the roster, ") + name + QStringLiteral("!"));
}

} // namespace quorvel
