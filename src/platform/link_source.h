#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quorvel {

// The links the operating system opens the program with: the one that started it, and the ones
// that arrive while it runs.
class LinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The link that started the program, if any. May throw std::exception when the platform
    // cannot tell.
    virtual std::optional<QUrl> initialLink() const = 0;

Q_SIGNALS:
    void linkReceived(const QUrl &link);
    // The source of later links went wrong; it keeps delivering what it still can.
    void failed(const QString &error);
};

// Desktop links: the link that started the program is a command-line argument, and a later link
// arrives as a second start of the program, which hands it to the running one over a local
// socket that only the same user can reach, and then exits.
//
// At start-up, before any window:
//     SingleInstanceLinkSource links(app.arguments());
//     if (links.handOverToRunningInstance())
//         return 0;
//     links.listen();
class SingleInstanceLinkSource final : public LinkSource {
    Q_OBJECT
public:
    explicit SingleInstanceLinkSource(const QStringList &arguments, QString serverName = defaultServerName(),
                                      QObject *parent = nullptr);
    ~SingleInstanceLinkSource() override;

    std::optional<QUrl> initialLink() const override { return initial_; }

    // True when a running instance of the same user took this start's link (or, without a link,
    // the start itself): this process should then exit. False when none answers.
    bool handOverToRunningInstance();
    // Makes this process the one that later starts hand their links to. Refuses while another
    // instance answers; clears a socket left behind by one that ended without closing it.
    bool listen();
    bool isListening() const;
    QString serverName() const { return serverName_; }

    // Bounds every connect, write and read of the hand-over, on both sides.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // The first argument after the program's own name that reads as an absolute address.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);
    // One name per user: in the user's private runtime folder where there is one.
    static QString defaultServerName();

    // Longest message a later start may send; anything longer is not a link we would take.
    static constexpr qsizetype maxMessageBytes = 4096;

Q_SIGNALS:
    // A later start without a link: the running program may bring its window forward.
    void activationRequested();

private:
    enum class Probe { none, sameUser, unusable };
    Probe probeRunningInstance() const;
    void acceptPending();
    void readFrom(QLocalSocket *socket);
    void takeMessage(const QByteArray &line);

    std::optional<QUrl> initial_;
    QString serverName_;
    std::chrono::milliseconds timeout_{1000};
    QPointer<QLocalServer> server_;
};

} // namespace quorvel
