// Signing out from the drawer.
#include "screens/shell/shell.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "services/auth_service.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/sign_out.h"

namespace quorvel {

QCoro::Task<void> Shell::confirmLogout()
{
    // Signing out leaves the page as a tab change does: what it holds is asked about first.
    QPointer<Shell> self(this);
    const bool leave = co_await mayDiscard(page_);
    if (!leave || !self)
        co_return;
    co_await confirmAndSignOut(self.data(), self->controllerGuard_, &self->scope_.services().auth);
}

} // namespace quorvel
