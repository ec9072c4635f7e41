/*
 * Ties a piece of work to the sign-in session it began under, by copying the session number once
 * and comparing it with the service's present one whenever asked.
 */
#include "services/session_work.h"

#include "services/auth_service.h"

#include <memory>

namespace quorvel {

SessionWork::SessionWork(const AuthService *auth)
    : auth_(auth)
    , number_(auth ? auth->sessionId() : 0)
    , account_(auth ? auth->userId() : std::nullopt)
    , held_(auth && auth->refreshToken().has_value())
{}

bool SessionWork::live() const { return held_ && current() && auth_->refreshToken().has_value(); }

bool SessionWork::current() const { return auth_ && auth_->sessionId() == number_; }

void SessionWork::whenEnded(QObject *context, std::function<void()> ended) const
{
    if (!current()) {
        ended();
        return;
    }
    // A later switch can fire the connection again, so the copies share one callback, and it is
    // emptied before it runs.
    auto once = std::make_shared<std::function<void()>>(std::move(ended));
    const SessionWork session = *this;
    QObject::connect(auth_.data(), &AuthService::sessionSwitched, context, [session, once] {
        if (*once && !session.current())
            std::exchange(*once, {})();
    });
}

} // namespace quorvel
