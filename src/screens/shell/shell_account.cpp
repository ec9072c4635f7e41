// Signing out from the drawer.
#include "screens/shell/shell.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "services/auth_service.h"
#include "widgets/sign_out.h"

namespace quorvel {

QCoro::Task<void> Shell::confirmLogout()
{
    co_await confirmAndSignOut(this, controllerGuard_, &scope_.services().auth);
}

} // namespace quorvel
