// Where the chat page puts the focus when its parts change under it: the list making way for a
// conversation, the conversation making way for the list.
#include "screens/chat/chat_page.h"

#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/conversation_list_view.h"
#include "services/chat_service.h"
#include "widgets/kit/tab_order.h"

#include <QToolButton>

namespace quorvel {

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
    if (!ours || !panel_)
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
