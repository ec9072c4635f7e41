/*
 * Shows the chat notification preference as three segments with a sentence that explains the
 * current choice. The controller holds the preference and the card keeps no copy: a click writes
 * to the controller, and refresh() reads the value back into the description and the segments. The
 * description is empty until refresh() is first called.
 */
#include "screens/options/notification_card.h"

#include "core/app_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/text_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The none case leaves the switch and shares the final return with any value outside the enum, so
// a string is returned on every path. Without a default label, compilers can warn when a new
// enumerator is not handled.
QString describe(ChatNotificationPreference preference)
{
    switch (preference) {
    case ChatNotificationPreference::all: return QStringLiteral("Notify on every new message.");
    case ChatNotificationPreference::mentions: return QStringLiteral("Only notify when someone @mentions you.");
    case ChatNotificationPreference::none: break;
    }
    return QStringLiteral("Disable chat notifications.");
}

} // namespace

NotificationCard::NotificationCard(AppController &controller, QWidget *parent)
    : Card(parent)
    , controller_(controller)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QVBoxLayout *column = body();
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(styledLabel(QStringLiteral("Chat Notifications"), TextStyle::body, QFont::Medium));
    description_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, s.onSurfaceVariant);
    description_->setObjectName(QStringLiteral("chatNotificationDescription"));
    column->addWidget(description_);
    segments_ = new SegmentedButton;
    segments_->setObjectName(QStringLiteral("chatNotificationSegments"));
    segments_->setExpanding(true);
    // Each segment carries its enum value as an int. The click handler casts that int back and
    // refresh() selects by it, so all three places must use the same conversion.
    segments_->addSegment(QStringLiteral("All"), QStringLiteral("notifications"), int(ChatNotificationPreference::all));
    segments_->addSegment(QStringLiteral("Mentions"), QStringLiteral("alternate_email"),
                          int(ChatNotificationPreference::mentions));
    segments_->addSegment(QStringLiteral("Off"), QStringLiteral("notifications_off"),
                          int(ChatNotificationPreference::none));
    // The signal's argument is ignored and the value is read from the control. A click on
    // "Mentions" thus yields int(mentions), which is cast back to the enum for the controller. The
    // description is not touched here; it follows with the next refresh().
    connect(segments_, &SegmentedButton::activated, this, [this](int) {
        controller_.setChatNotificationPreference(ChatNotificationPreference(segments_->currentValue().toInt()));
    });
    column->addWidget(segments_);
    QLabel *foot = styledLabel(QStringLiteral("If notifications are disabled by the OS, enable them in system settings."),
                               TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant); // faint, yet readable
    foot->setWordWrap(true);
    column->addWidget(foot);
}

void NotificationCard::refresh()
{
    const ChatNotificationPreference preference = controller_.chatNotificationPreference();
    description_->setText(describe(preference));
    segments_->setCurrentValue(int(preference));
}

QString NotificationCard::description() const { return description_->text(); }

} // namespace quorvel
