#pragma once

#include "http.h"
#include "in_flight.h"
#include "script.h"
#include "simulation.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <QUrl>
#include <memory>

class QTcpSocket;

namespace quorvel::sim {

class ChatSocket;

// Serves a simulation over HTTP on 127.0.0.1. In front of it sits what tests use: every request
// recorded (when asked), scripted answers that take precedence over the simulation's (see
// Script), answers after a delay, and a reply that never comes. Requests naming a host other
// than a loopback one are refused (421), so a web page cannot reach it through a name of its own.
class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = Script::Handler;

    explicit Server(std::unique_ptr<Simulation> simulation, QObject *parent = nullptr);
    ~Server() override;

    Simulation &simulation() { return *simulation_; }
    // The chat WebSocket at "/ws" on the same port, with its test knobs.
    ChatSocket &chatSocket() { return *chatSocket_; }

    // Listens on 127.0.0.1 only; 0 picks a free port. Returns the port, or 0 when it failed.
    quint16 listenOnLoopback(quint16 port = 0);
    quint16 port() const { return port_; }
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    // One line per request on standard error: method, path, status, and whose session its token
    // names (user name and session id); never bodies or headers, which may hold credentials.
    void setRequestLog(bool on) { requestLog_ = on; }
    // Keeps every request for requests() (tests; a long-running server would only grow).
    void setRecording(bool on) { recording_ = on; }

    // Scripting: see Script.
    void setReply(const QByteArray &method, const QString &path, const Reply &reply)
    {
        script_.setReply(method, path, reply);
    }
    void queueReply(const QByteArray &method, const QString &path, const Reply &reply)
    {
        script_.queueReply(method, path, reply);
    }
    void setHandler(const QByteArray &method, const QString &path, Handler handler)
    {
        script_.setHandler(method, path, std::move(handler));
    }
    void clearReply(const QByteArray &method, const QString &path) { script_.clearReply(method, path); }
    void clearRoutes() { script_.clear(); }

    QList<Request> requests() const { return requests_; }
    QList<Request> requestsTo(const QByteArray &method, const QString &path) const;
    int countOf(const QByteArray &method, const QString &path) const { return int(requestsTo(method, path).size()); }
    void clearRequests() { requests_.clear(); }
    // The most requests answered at once since the start or the last reset.
    int maxInFlight() const { return inFlight_.highest(); }
    int inFlight() const { return inFlight_.current(); }
    void resetMaxInFlight() { inFlight_.resetHighest(); }

    // Answers held back: a request `which` picks is handled as it arrives, and its answer is
    // written only once released (a slow network, a proxy holding replies). A hold set anew
    // replaces the last; held answers stay held until released.
    void holdAnswers(std::function<bool(const Request &)> which) { holdIf_ = std::move(which); }
    // Writes every held answer, oldest first, and holds nothing more.
    void releaseAnswers();
    int heldAnswers() const { return int(held_.size()); }
    // A delay added to every answer, chosen per request (nullptr: none).
    void setAnswerDelay(std::function<std::chrono::milliseconds(const Request &)> delay)
    {
        answerDelay_ = std::move(delay);
    }
    // A slow way there: a request reaches the routes (and the recording) only after this delay,
    // chosen per request (nullptr: none). One whose connection closed meanwhile never does.
    void setArrivalDelay(std::function<std::chrono::milliseconds(const Request &)> delay)
    {
        arrivalDelay_ = std::move(delay);
    }
    // Asked as a request arrives (after its delay): false treats it as lost on its way, as one its
    // sender called off would be. It reaches no route and its connection is closed unanswered.
    void setAdmission(std::function<bool(const Request &)> admit) { admit_ = std::move(admit); }

Q_SIGNALS:
    void requestReceived(const quorvel::sim::Request &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply answer(Request &request);
    // Records, routes and answers a request that has arrived.
    void serve(Request request, QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Reply &reply);

    std::unique_ptr<Simulation> simulation_;
    ChatSocket *chatSocket_;
    Script script_;
    QList<Request> requests_;
    quint16 port_ = 0;
    bool requestLog_ = false;
    bool recording_ = false;
    InFlightGauge inFlight_;
    std::function<bool(const Request &)> holdIf_;
    std::function<std::chrono::milliseconds(const Request &)> answerDelay_;
    std::function<std::chrono::milliseconds(const Request &)> arrivalDelay_;
    std::function<bool(const Request &)> admit_;
    struct Held {
        QPointer<QTcpSocket> socket;
        Reply reply;
    };
    QList<Held> held_;
};

} // namespace quorvel::sim
