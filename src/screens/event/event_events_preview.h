#pragma once

#include "models/event_data.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class QWidget;

namespace quorvel {

class AppController;
class ChatService;
class LoadingTaskController;

// The sheet an event card opens: the event's details, "Select" to make it the team's event and
// "Share" to post it into a conversation. `card` is the card that opened it: the sheet and the
// messages attach to its window, and the message and move to the Teams sub-tab after a
// selection happen only while it still exists. `onSwitchTab` moves the event page to a sub-tab.
QCoro::Task<void> showEventPreview(QPointer<QWidget> card, EventData event, QPointer<AppController> controller,
                                   QPointer<LoadingTaskController> tasks, QPointer<ChatService> chat,
                                   std::function<void(int)> onSwitchTab);

} // namespace quorvel
