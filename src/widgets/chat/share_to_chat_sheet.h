#pragma once

#include "models/chat_models.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;

namespace quorvel {

class ChatService;

// Posts one embed, without text, into a conversation the member picks. `context` is the card
// that opened it: the sheet and the messages attach to its window, and nothing happens once it
// or the chat service is gone. All of it goes under the session the member asked in, and stops
// once that session has ended.
QCoro::Task<void> showShareToChatSheet(QWidget *context, QPointer<ChatService> chat, SessionWork session,
                                       ChatEmbed embed);

} // namespace quorvel
