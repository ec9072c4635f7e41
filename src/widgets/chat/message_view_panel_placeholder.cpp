// Stands in for the message panel until the panel itself arrives: the conversation's title, and
// the back button when the page asks for one.
#include "widgets/chat/message_view_panel_factory.h"

#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

// Beside the chat page.
QString chatConversationTitle(AppScope &scope, const QString &conversationId);

QWidget *makeMessageViewPanel(AppScope &scope, const QString &conversationId, std::function<void()> onBack,
                              QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("messageViewPanel"));
    panel->setProperty("conversationId", conversationId);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    auto *bar = new QHBoxLayout;
    if (onBack) {
        auto *back = new QToolButton(panel);
        back->setObjectName(QStringLiteral("messagePanelBack"));
        back->setToolTip(QStringLiteral("Back"));
        back->setAutoRaise(true);
        back->setIcon(Icons::icon(QStringLiteral("arrow_back")));
        QObject::connect(back, &QToolButton::clicked, panel, [onBack] { onBack(); });
        bar->addWidget(back);
    }
    QLabel *title =
        styledLabel(chatConversationTitle(scope, conversationId), TextStyle::titleMedium, QFont::DemiBold, QColor(), panel);
    title->setObjectName(QStringLiteral("messagePanelTitle"));
    bar->addWidget(title, 1);
    column->addLayout(bar);
    column->addStretch(1);
    return panel;
}

} // namespace quorvel
