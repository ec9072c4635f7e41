#include "services/session_work.h"

#include "services/auth_service.h"

namespace quorvel {

SessionWork::SessionWork(const AuthService *auth)
    : auth_(auth)
    , number_(auth ? auth->sessionId() : 0)
    , account_(auth ? auth->userId() : std::nullopt)
    , held_(auth && auth->refreshToken().has_value())
{}

bool SessionWork::live() const { return held_ && current() && auth_->refreshToken().has_value(); }

bool SessionWork::current() const { return auth_ && auth_->sessionId() == number_; }

} // namespace quorvel
