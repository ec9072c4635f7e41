#pragma once

// A signed-in member of the stand-in team with every chat permission, the roster Ann (u1, the
// member), Bo (u2) and Cy (u3), the conversation "c1" on the stand-in, and a message panel over
// it in a window of its own.

#include "../shell/shell_world.h"
#include "run_task.h"
#include "stand_in_chat.h"

#include "screens/chat/message_view_panel.h"
#include "widgets/chat/media_picker.h"
#include "widgets/chat/message_list_view.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace quorvel::test {

inline const QStringList kChatPermissions{
    QStringLiteral("send_messages"), QStringLiteral("send_attachments"), QStringLiteral("edit_own_messages"),
    QStringLiteral("delete_own_messages")};

// Hands out the files a test names; nothing when none is set (a cancelled pick).
class FakeMediaPicker : public MediaPicker {
public:
    std::optional<ChatPickedFile> next;
    int picks = 0;
    FakeMediaPicker() { MediaPicker::install(this); }
    ~FakeMediaPicker() override { MediaPicker::install(nullptr); }
    QCoro::Task<std::optional<ChatPickedFile>> pickImage() override
    {
        ++picks;
        co_return next;
    }
    QCoro::Task<std::optional<ChatPickedFile>> pickVideo() override
    {
        ++picks;
        co_return next;
    }
};

inline RosterMember rosterMember(const QString &id, const QString &name, const QString &user)
{
    RosterMember m;
    m.id = id;
    m.displayName = name;
    m.username = user;
    return m;
}

class ChatPanelWorld : public ShellWorld {
public:
    StandInChat chat{backend()};
    FakeMediaPicker picker;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    QPointer<MessageViewPanel> panel;

    explicit ChatPanelWorld(const QStringList &permissions = kChatPermissions)
    {
        seedMember(kAllViews + permissions, sampleTeam());
        restored();
        for (const RosterMember &m : {rosterMember("u1", "Ann", "ann"), rosterMember("u2", "Bo", "bo"),
                                      rosterMember("u3", "Cy", "cy")})
            runTask(controller->addRosterMember(controller->sessionWork(), m));
        chat.setConversations(QJsonArray{StandInChat::conversation("c1", StandInChat::at(0))});
        runTask(chatService.loadConversations(chatService.sessionNow()));
    }
    ~ChatPanelWorld()
    {
        delete panel.data();
        window.reset();
    }

    // `count` messages a minute apart, alternating Bo and Ann, ids "m1" (oldest) to "m<count>".
    static QJsonArray history(int count, int textLength = 20)
    {
        QJsonArray list;
        const DateTime start = *DateTime::parse(StandInChat::at(0));
        for (int i = 1; i <= count; ++i) {
            const QString at = start.addMicros(qint64(i) * 60'000'000).toUtc().toIsoString();
            list.append(StandInChat::message(QStringLiteral("m%1").arg(i), "c1", at,
                                             QStringLiteral("message %1 ").arg(i).leftJustified(textLength, 'x'),
                                             i % 2 ? "u2" : "u1"));
        }
        return list;
    }

    // Loads the conversation's newest page and opens the panel (not yet waiting for its frame).
    MessageViewPanel &open(const QJsonArray &messages = {}, bool waitForFrame = true)
    {
        chat.setHistory("c1", messages);
        if (!messages.isEmpty())
            runTask(chatService.loadMessages(chatService.sessionNow(), "c1"));
        chatService.setActiveConversationId(QStringLiteral("c1"));
        window = std::make_unique<QWidget>();
        window->resize(480, 640);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new MessageViewPanel(scope(), "c1", {}, window.get());
        layout->addWidget(panel);
        window->show();
        if (waitForFrame)
            QTest::qWait(20);
        backend().clearRequests();
        return *panel;
    }

    ChatPickedFile file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the fixture");
        return ChatPickedFile{path, name};
    }

    QString windowSnack() const
    {
        SnackBarHost *host = window ? SnackBarHost::of(window.get()) : nullptr;
        return host && host->current() ? host->current()->text() : QString();
    }
};

} // namespace quorvel::test
