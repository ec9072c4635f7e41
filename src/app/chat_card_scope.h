#pragma once

#include "widgets/chat/chat_card_context.h"

#include <memory>

namespace quorvel {

class AppScope;

// The context of the chat's cards and bubbles for the program: the scope's controller, the
// navigator for every way out of the chat, and the program's link-preview and picture services.
std::shared_ptr<ChatCardContext> makeChatCardContext(AppScope &scope);

} // namespace quorvel
