#pragma once

#include "services/plain_http_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <optional>

namespace quorvel::test {

// Another member of the demo team, and its owner on another device, acting on the stand-in while
// the exerciser types: the member says things in the team chat, edits and deletes them, leaves
// the team and joins it again; the owner changes the member's role. Each shows in the program
// under test through its syncs and its chat socket.
class TeamMate : public QObject {
    Q_OBJECT
public:
    TeamMate(quint64 seed, QObject *parent = nullptr);

    void start(std::chrono::milliseconds every);
    // No further act begins; the one under way ends as its exchanges do (each is bounded).
    void stop() { timer_.stop(); }
    bool busy() const { return busy_; }
    int acts() const { return acts_; }

Q_SIGNALS:
    // The demo owner could not sign in several times over (the walk deleted the account, say).
    void ownerLost();
    void acted(const QString &what);

private:
    struct Session {
        QString token;
        QString userId;
    };
    enum class Who { mate, owner };

    QCoro::Task<void> act();
    QCoro::Task<bool> signIn(Who who);
    QCoro::Task<std::optional<QJsonObject>> call(Who who, QByteArray method, QString path, QJsonObject body);
    QCoro::Task<bool> say();
    QCoro::Task<bool> changeMessage();
    QCoro::Task<bool> changeRole();
    QCoro::Task<bool> leaveOrJoin();
    Session &session(Who who) { return who == Who::mate ? mate_ : owner_; }

    QRandomGenerator rng_;
    QString mateName_;
    PlainHttpClient http_;
    QTimer timer_;
    bool busy_ = false;
    bool mateAway_ = false;
    int ownerFailures_ = 0;
    int acts_ = 0;
    Session mate_;
    Session owner_;
    QString conversationId_;
    QString lastMessageId_;
};

} // namespace quorvel::test
