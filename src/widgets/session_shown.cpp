#include "widgets/session_shown.h"

#include "services/auth_service.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"

#include <QApplication>
#include <QPointer>

#include <memory>
#include <optional>

namespace quorvel {

namespace {

const char *const kKeptWithAccount = "quorvelKeptWithAccount";

bool isSignInPage(const QWidget *sheet)
{
    const QString name = sheet->objectName();
    return name == QLatin1String("loginSheet") || name == QLatin1String("loginRoute");
}

bool keptWithAccount(const BottomSheet *sheet)
{
    const QWidget *content = sheet->content();
    return content && content->property(kKeptWithAccount).toBool();
}

// The account named on the device: signed in, or held while its session has ended.
std::optional<QString> namedAccount(const AuthService &auth)
{
    if (!auth.holdsAccount())
        return std::nullopt;
    if (auth.userId() && !auth.userId()->isEmpty())
        return auth.userId();
    return auth.email();
}

void closeWhatIsShown(QWidget *window, bool sameAccount)
{
    // Questions first: a "Discard changes?" over a sheet must not outlive it, and one over a kept
    // sheet answered "Keep Editing" keeps it as it was.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->parentWidget() || top->parentWidget()->window() != window)
            continue;
        if (auto *question = qobject_cast<ConfirmDialog *>(top))
            question->reject();
        else if (auto *dialog = qobject_cast<GuardedDialog *>(top))
            dialog->cancel();
    }
    const QList<BottomSheet *> sheets = window->findChildren<BottomSheet *>();
    for (const QPointer<BottomSheet> sheet : sheets) {
        if (!sheet || sheet->isFinished() || isSignInPage(sheet))
            continue;
        if (sameAccount && keptWithAccount(sheet))
            continue;
        sheet->closeWith();
    }
}

// Which account the window last showed, and whether an end on this device is under way.
struct Follow {
    std::optional<QString> named;
    bool ending = false;
};

} // namespace

void endShownWithSession(QWidget *window, AuthService &auth)
{
    QPointer<QWidget> guard(window);
    QPointer<AuthService> authGuard(&auth);
    auto follow = std::make_shared<Follow>(Follow{namedAccount(auth), false});
    // An end here drops the account's typed work with it: the sign-out question named it first.
    QObject::connect(&auth, &AuthService::sessionEnding, window, [follow] { follow->ending = true; });
    QObject::connect(&auth, &AuthService::sessionSwitched, window, [guard, authGuard, follow] {
        if (!guard || !authGuard)
            return;
        const std::optional<QString> now = namedAccount(*authGuard);
        const bool sameAccount = !follow->ending && follow->named && now == follow->named;
        follow->ending = false;
        follow->named = now;
        closeWhatIsShown(guard->window(), sameAccount);
    });
    // An end clears the identity only after the switch is said.
    QObject::connect(&auth, &AuthService::changed, window, [authGuard, follow] {
        if (authGuard)
            follow->named = namedAccount(*authGuard);
    });
}

void keepWithAccount(QWidget *content)
{
    if (content)
        content->setProperty(kKeptWithAccount, true);
}

} // namespace quorvel
