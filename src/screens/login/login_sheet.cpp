/*
 * Opens the login page in three forms: a draggable sheet, the same sheet for signing in again, and
 * a page over the whole window. In each, the page is built before the sheet that holds it, so its
 * done callback reaches the sheet through a shared pointer filled in after the opening. Both
 * draggable forms also listen to the auth service and close once the sign-in is no longer wanted;
 * the full-window form does not.
 */
#include "screens/login/login_sheet.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/account_name.h"
#include "logic/login_validation.h"
#include "screens/login/login_page.h"
#include "services/auth_service.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/typed_changes.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace quorvel {

namespace {

const QString kTypedName = QStringLiteral("the sign-in form");

// A sheet shown for the lack of a session ends when that lack ends, whichever way (a stored
// session taken back, the account signed out): signing in there would only make another session.
void closeWhenNotWanted(BottomSheet *sheet, AuthService &auth, std::function<bool(const AuthService &)> wanted)
{
    // The sheet is the connection's context and auth its sender, so the handler is dropped when
    // either goes and the captured reference to auth holds whenever it runs.
    QPointer<BottomSheet> guard(sheet);
    QObject::connect(&auth, &AuthService::changed, sheet, [guard, &auth, wanted = std::move(wanted)] {
        if (guard && !guard->isFinished() && !wanted(auth))
            guard->closeWith();
    });
}

BottomSheet *openUnguardedLoginSheet(QWidget *anyWidget, AppScope &scope)
{
    QPointer<AppController> guard(&scope.controller());
    QPointer<AuthService> auth(&scope.services().auth);
    // Empty while the page is being built, since the sheet can't exist before its content. The
    // QPointer inside turns null if the sheet is deleted first.
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    auto *page = new LoginPage(scope, false, [guard, auth, sheet] {
        if (*sheet)
            (*sheet)->closeWith(true);
        if (guard && auth && auth->email())
            guard->setUsername(emailLocalPart(*auth->email()));
    });
    BottomSheetOptions options;
    options.scrollControlled = true;
    // Shares of the height: in a window 800 high the sheet opens at 736 and can be dragged between
    // 400 and 776.
    options.initialSize = 0.92;
    options.minSize = 0.5;
    options.maxSize = 0.97;
    options.cornerRadius = 20;
    *sheet = BottomSheet::open(anyWidget, page, options);
    (*sheet)->setObjectName(QStringLiteral("loginSheet"));
    return *sheet;
}

} // namespace

BottomSheet *openLoginSheet(QWidget *anyWidget, AppScope &scope)
{
    BottomSheet *sheet = openUnguardedLoginSheet(anyWidget, scope);
    if (auto *page = sheet->findChild<LoginPage *>())
        guardTypedText(page, kTypedName);
    // A plain sign-in is wanted as long as nobody is logged in. An account switch under way keeps
    // the sheet open even while a session exists.
    closeWhenNotWanted(sheet, scope.services().auth,
                       [](const AuthService &auth) { return !auth.isLoggedIn() || auth.awaitsAccountSwitch(); });
    return sheet;
}

BottomSheet *openSignInAgainSheet(QWidget *anyWidget, AppScope &scope)
{
    BottomSheet *sheet = openUnguardedLoginSheet(anyWidget, scope);
    if (auto *page = sheet->findChild<LoginPage *>()) {
        const AppController &controller = scope.controller();
        // There may be no current member; an empty string then stands in as the third candidate
        // for the identifier.
        const std::optional<RosterMember> member = controller.currentMember();
        page->fillIdentifier(signInAgainIdentifier(scope.services().auth.email(), controller.signInName(),
                                                   member ? member->username : QString()));
        // The name filled in is not typed: only what the member adds counts.
        guardTypedText(page, kTypedName);
    }
    // Wanted while the account is signed out; an account switch begun in it runs to its end.
    closeWhenNotWanted(sheet, scope.services().auth,
                       [](const AuthService &auth) { return auth.sessionEnded() || auth.awaitsAccountSwitch(); });
    return sheet;
}

// The callback here only closes the route with true; unlike the sheets' callback it sets no user
// name.
BottomSheet *openLoginRoute(QWidget *anyWidget, AppScope &scope)
{
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    auto *route = new QWidget;
    route->setObjectName(QStringLiteral("loginRoutePage"));
    auto *layout = new QVBoxLayout(route);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(route);
    QToolButton *close =
        bar->setLeadingButton(QStringLiteral("close"), QStringLiteral("loginRouteClose"), QStringLiteral("Close"));
    layout->addWidget(bar);
    layout->addWidget(new LoginPage(
                          scope, false,
                          [sheet] {
                              if (*sheet)
                                  (*sheet)->closeWith(true);
                          },
                          route),
                      1);

    BottomSheetOptions options;
    // Full height, no handle, square corners and no limit on the width together make the sheet
    // look like an ordinary page.
    options.fullHeight = true;
    options.showDragHandle = false;
    options.scrollControlled = true;
    options.cornerRadius = 0;
    options.maxWidth = std::numeric_limits<int>::max();
    *sheet = BottomSheet::open(anyWidget, route, options);
    (*sheet)->setObjectName(QStringLiteral("loginRoute"));
    guardTypedText(route, kTypedName);
    QObject::connect(close, &QToolButton::clicked, *sheet, &BottomSheet::dismiss);
    return *sheet;
}

} // namespace quorvel
