#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace quorvel {

class LinkSource;

// Takes the team join code out of the links the program is opened with and hands it on (to the
// controller's handleIncomingJoinCode).
class DeepLinkService : public QObject {
    Q_OBJECT
public:
    using JoinCodeHandler = std::function<void(const QString &code)>;

    explicit DeepLinkService(QObject *parent = nullptr);
    ~DeepLinkService() override;

    // Hands the code of the link that started the program (on the first init only) and of every
    // later link to handler. With a receiver, codes stop when it is destroyed. A second call
    // replaces the first.
    void init(LinkSource &source, QObject *receiver, JoinCodeHandler handler);
    // Stops listening for later links.
    void dispose();
    bool isListening() const { return bool(linkConnection_); }

    // The join code of a link, upper-cased and trimmed; nothing for any other link and for an
    // empty code.
    static std::optional<QString> parseJoinCode(const QUrl &link);
    // The web host of join links (a build setting).
    static QString webHost();

private:
    void handleUri(const QUrl &link);

    QPointer<QObject> receiver_;
    bool hasReceiver_ = false;
    JoinCodeHandler handler_;
    QMetaObject::Connection linkConnection_;
    QMetaObject::Connection errorConnection_;
    bool initialLinkTaken_ = false;
};

} // namespace quorvel
