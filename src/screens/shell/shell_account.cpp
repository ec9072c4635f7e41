// Signing out from the drawer.
#include "screens/shell/shell.h"

#include "app/app_scope.h"
#include "app/held_work.h"
#include "core/app_controller.h"
#include "services/auth_service.h"
#include "widgets/sign_out.h"

namespace quorvel {

QCoro::Task<void> Shell::confirmLogout()
{
    // A sign-out drops everything the member put in, on whatever tab it is kept: asked first,
    // before the sign-out's own question.
    QPointer<Shell> self(this);
    const bool goOn = co_await mayLeaveHeldWork(window(), &scope_, WayOut::signOut);
    if (!goOn || !self)
        co_return;
    co_await confirmAndSignOut(self.data(), self->controllerGuard_, &self->scope_.services().auth);
}

} // namespace quorvel
