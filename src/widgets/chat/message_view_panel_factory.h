#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quorvel {

class AppScope;

// The panel of one open conversation. `onBack` is given only in the one-pane layout, where it
// shows the back button in the panel's header.
QWidget *makeMessageViewPanel(AppScope &scope, const QString &conversationId, std::function<void()> onBack,
                              QWidget *parent);

} // namespace quorvel
