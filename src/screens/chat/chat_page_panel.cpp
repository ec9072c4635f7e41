// The chat page's open conversation: its panel made and dropped, and where the focus goes as the
// parts change under it (the list making way for a conversation, the conversation for the list, a
// panel made anew as the window crosses the two-pane width).
#include "screens/chat/chat_page.h"

#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/conversation_list_view.h"
#include "services/chat_service.h"
#include "widgets/chat/message_view_panel_factory.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/tab_order.h"

#include <QApplication>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

void ChatPage::showPanel(const QString &conversationId, bool withBack)
{
    if (panel_ && panelId_ == conversationId && panelHasBack_ == withBack)
        return;
    // Made anew for the same conversation (its way back comes or goes with the window's width):
    // the focus the old one held goes to the same control in the new one.
    QWidget *focused = window()->focusWidget();
    const bool held = panel_ && panelId_ == conversationId && focused && panel_->isAncestorOf(focused);
    const FocusSpot spot = held ? FocusSpot::lift(panel_) : FocusSpot();
    if (held)
        focused->clearFocus();
    dropPanel();
    if (!scope_)
        return;
    std::function<void()> onBack;
    if (withBack)
        onBack = [self = QPointer<ChatPage>(this)] {
            if (self)
                self->goBack();
        };
    panel_ = makeMessageViewPanel(*scope_, conversationId, std::move(onBack), detail_);
    panel_->setAccessibleName(chatConversationTitle(*scope_, conversationId));
    panelId_ = conversationId;
    panelHasBack_ = withBack;
    static_cast<QVBoxLayout *>(detail_->layout())->addWidget(panel_, 1);
    panel_->show();
    if (held && !spot.restoreIn(panel_))
        focusPanel();
}

void ChatPage::dropPanel()
{
    if (!panel_)
        return;
    // Later, not now: the panel's own back button may be what led here.
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
    panelId_.clear();
}

bool ChatPage::takeFocusOff()
{
    QWidget *focused = window()->focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return false;
    // Taken off first: a part hidden under the focus hands it to the window's next control.
    if (focused)
        focused->clearFocus();
    return true;
}

void ChatPage::openToWrite(const QString &conversationId)
{
    const bool ours = takeFocusOff();
    selectConversation(conversationId);
    if (ours)
        focusPanel();
}

void ChatPage::focusPanel()
{
    if (!panel_)
        return;
    // The compose field; without the right to send, the panel's first control.
    auto *field = panel_->findChild<QWidget *>(QStringLiteral("composeField"));
    if (!field || !field->isVisibleTo(panel_) || !field->isEnabled()) {
        field = nullptr;
        for (QWidget *stop : tabStopsInLayoutOrder(panel_))
            if (stop->isVisibleTo(panel_) && stop->isEnabled()) {
                field = stop;
                break;
            }
    }
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

void ChatPage::holdFocusForStart()
{
    // Not while something over the page holds it (a sheet, a question).
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() != window())
        return;
    setFocus(Qt::OtherFocusReason);
}

bool ChatPage::takeStartFocus()
{
    if (view() == View::terms || view() == View::noTeam)
        return false;
    if (!initialized_ || view() != View::chat)
        holdFocusForStart();
    else
        focusStart();
    return true;
}

void ChatPage::focusStart()
{
    // The open conversation's compose field, else the row of the conversation chosen (or the
    // first), else "New chat" on an empty list.
    if (panel_ && panel_->isVisible()) {
        focusPanel();
        return;
    }
    const QList<ChatConversation> conversations = chat_ ? chat_->conversations() : QList<ChatConversation>();
    if (!conversations.isEmpty()
        && list_->listView()->focusConversation(selectedId_.value_or(conversations.first().id)))
        return;
    list_->newChatButton()->setFocus(Qt::OtherFocusReason);
}

void ChatPage::goBack()
{
    const QString left = selectedId_.value_or(QString());
    const bool ours = takeFocusOff();
    showingList_ = true;
    selectedId_.reset();
    redraw();
    if (chat_)
        chat_->setActiveConversationId(std::nullopt);
    // Back on the row of the conversation just left, where the member was before opening it.
    if (ours && !list_->listView()->focusConversation(left))
        list_->newChatButton()->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
