#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class AppController;
class NetworkLogger;

enum class CheckStatus { idle, pass, fail };

// One self-check of the sandbox: its check returns a failure text, or nothing when it passes.
struct SelfCheck {
    QString title;
    QString description;
    // Given the controller and the user id it holds.
    std::function<std::optional<QString>(AppController &, const QString &userId)> check;
    CheckStatus status = CheckStatus::idle;
    std::optional<QString> lastError = std::nullopt;
};

// The six checks of the core services, all idle.
QList<SelfCheck> makeSelfChecks(NetworkLogger *logger);
// Runs one check; a check that throws fails with the exception's text.
void runSelfCheck(SelfCheck &check, AppController &controller, const QString &userId);

} // namespace quorvel
