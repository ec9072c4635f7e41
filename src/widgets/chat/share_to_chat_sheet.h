#pragma once

#include "models/chat_models.h"

#include <QCoroTask>

class QWidget;

namespace quorvel {

// Posts one embed, without text, into a conversation the member picks. `context` is the card
// that opened it: the sheet and the messages attach to its window, and nothing happens once it
// is gone.
QCoro::Task<void> showShareToChatSheet(QWidget *context, ChatEmbed embed);

} // namespace quorvel
