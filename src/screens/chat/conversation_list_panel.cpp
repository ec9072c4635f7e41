#include "screens/chat/conversation_list_panel.h"

#include "screens/chat/conversation_list_view.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvel {

namespace {

// How far the list is pulled past its top before it refreshes: two wheel notches, or a drag.
constexpr int kWheelPull = 240;
constexpr int kDragPull = 80;

// The header strip: the surface colour with a thin bottom border.
class HeaderStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = AppTheme::current().scheme;
        QPainter p(this);
        p.fillRect(rect(), s.surface);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.outlineVariant, 0.5));
        p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
    }
};

QToolButton *headerButton(const QString &icon, const QString &tooltip, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    followTheme(button, [button, icon] { button->setIcon(Icons::icon(icon)); });
    return button;
}

} // namespace

ConversationListPanel::ConversationListPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversationListPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    indicator_ = new ThinProgressBar(2, this);
    indicator_->setObjectName(QStringLiteral("conversationRefreshIndicator"));
    indicator_->setFraction(std::nullopt);
    indicator_->hide();
    column->addWidget(indicator_);

    auto *body = new QWidget(this);
    body_ = new QStackedLayout(body);
    list_ = new ConversationListView(body);
    connect(list_, &ConversationListView::conversationTapped, this, &ConversationListPanel::conversationSelected);
    body_->addWidget(list_);
    empty_ = buildEmptyView();
    body_->addWidget(empty_);
    body_->setCurrentWidget(empty_);
    column->addWidget(body, 1);

    list_->setRowEventFilter(this);
    empty_->installEventFilter(this);
}

QWidget *ConversationListPanel::buildHeader()
{
    auto *header = new HeaderStrip(this);
    header->setObjectName(QStringLiteral("conversationListHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(4);
    QLabel *title = styledLabel(QStringLiteral("Chats"), TextStyle::titleMedium, QFont::Bold, QColor(), header);
    title->setObjectName(QStringLiteral("conversationListTitle"));
    row->addWidget(title, 1);

    refreshButton_ = headerButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), "conversationRefresh", header);
    connect(refreshButton_, &QToolButton::clicked, this, &ConversationListPanel::refresh);
    row->addWidget(refreshButton_);

    newChatButton_ = headerButton(QStringLiteral("add_comment"), QStringLiteral("New chat"), "conversationNewChat", header);
    newChatButton_->setPopupMode(QToolButton::InstantPopup);
    // The menu's own arrow would only crowd the icon.
    newChatButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(newChatButton_);
    menu->setObjectName(QStringLiteral("newChatMenu"));
    QAction *direct = menu->addAction(QStringLiteral("Direct message"));
    direct->setObjectName(QStringLiteral("newDirectMessage"));
    QAction *group = menu->addAction(QStringLiteral("Group chat"));
    group->setObjectName(QStringLiteral("newGroupChat"));
    followTheme(menu, [direct, group] {
        direct->setIcon(Icons::icon(QStringLiteral("person")));
        group->setIcon(Icons::icon(QStringLiteral("groups")));
    });
    connect(direct, &QAction::triggered, this, &ConversationListPanel::newDirectMessageRequested);
    connect(group, &QAction::triggered, this, &ConversationListPanel::newGroupChatRequested);
    highlightFirstWhenOpenedByKey(menu);
    newChatButton_->setMenu(menu);
    row->addWidget(newChatButton_);
    return header;
}

QWidget *ConversationListPanel::buildEmptyView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("emptyConversationList"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(16, 120, 16, 16);
    column->setSpacing(12);
    emptyIcon_ = new QLabel(view);
    emptyIcon_->setObjectName(QStringLiteral("emptyConversationIcon"));
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyText_ = styledLabel(QString(), TextStyle::body, QFont::Normal, QColor(), view);
    emptyText_->setObjectName(QStringLiteral("emptyConversationText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyHint_ = styledLabel(QStringLiteral("Your conversations will show here once it is back."), TextStyle::bodySmall,
                             QFont::Normal, QColor(), view);
    emptyHint_->setObjectName(QStringLiteral("emptyConversationHint"));
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setWordWrap(true);
    followTheme(view, [this] {
        const ColorScheme &s = AppTheme::current().scheme;
        setTextColor(emptyText_, s.onSurfaceVariant);
        setTextColor(emptyHint_, s.onSurfaceVariant);
        showEmptyState();
    });
    column->addWidget(emptyIcon_);
    column->addWidget(emptyText_);
    column->addWidget(emptyHint_);
    column->addStretch(1);
    return view;
}

void ConversationListPanel::showEmptyState()
{
    emptyIcon_->setPixmap(Icons::pixmap(unreachable_ ? QStringLiteral("cloud_off") : QStringLiteral("chat_bubble_outline"),
                                        48, AppTheme::current().scheme.outline));
    emptyText_->setText(unreachable_ ? QStringLiteral("Cannot reach the server.") : QStringLiteral("No conversations yet"));
    emptyHint_->setVisible(unreachable_);
}

void ConversationListPanel::setConversations(const QList<ChatConversation> &conversations,
                                             const std::optional<QString> &selectedId)
{
    list_->setConversations(conversations, selectedId);
    body_->setCurrentWidget(conversations.isEmpty() ? empty_ : static_cast<QWidget *>(list_));
}

void ConversationListPanel::setServerUnreachable(bool unreachable)
{
    if (unreachable == unreachable_)
        return;
    unreachable_ = unreachable;
    showEmptyState();
}

bool ConversationListPanel::showsEmptyView() const { return body_->currentWidget() == empty_; }

void ConversationListPanel::refresh() { runRefresh(); }

QCoro::Task<void> ConversationListPanel::runRefresh()
{
    if (refreshing_ || !onRefresh_)
        co_return;
    refreshing_ = true;
    indicator_->show();
    QPointer<ConversationListPanel> self(this);
    const RefreshAction action = onRefresh_;
    co_await action();
    if (!self)
        co_return;
    refreshing_ = false;
    indicator_->hide();
}

bool ConversationListPanel::atTop() const
{
    return showsEmptyView() || list_->verticalScrollBar()->value() == list_->verticalScrollBar()->minimum();
}

bool ConversationListPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Pulling the list down past its top: wheel turns towards the top while already there, or a
    // press dragged downwards.
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (dy > 0 && atTop()) {
            wheelPull_ += dy;
            if (wheelPull_ >= kWheelPull) {
                wheelPull_ = 0;
                refresh();
            }
        } else {
            wheelPull_ = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && atTop())
            dragStartY_ = qRound(mouse->globalPosition().y());
        break;
    }
    case QEvent::MouseMove:
        if (dragStartY_ && qRound(static_cast<QMouseEvent *>(event)->globalPosition().y()) - *dragStartY_ >= kDragPull) {
            dragStartY_.reset();
            refresh();
        }
        break;
    case QEvent::MouseButtonRelease: dragStartY_.reset(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
