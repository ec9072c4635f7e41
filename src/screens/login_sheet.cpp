/*
 * Puts the login page, without the guest choice, into a draggable bottom sheet; the page's done
 * callback closes the sheet with true and then sets the user name.
 */
#include "screens/login_sheet.h"

#include "core/app_controller.h"
#include "screens/login_page.h"
#include "services/auth_service.h"
#include "widgets/kit/bottom_sheet.h"

namespace quorvel {

BottomSheet *openLoginSheet(QWidget *anyWidget, AppController &controller)
{
    QPointer<AppController> guard(&controller);
    // The callback is made before the sheet exists, so it shares this holder, which is filled once
    // the sheet is open.
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    auto *page = new LoginPage(controller, false, [guard, sheet] {
        if (*sheet)
            (*sheet)->closeWith(true);
        const AuthService *auth = AuthService::instance();
        if (guard && auth && auth->email())
            guard->setUsername(auth->email()->section(QLatin1Char('@'), 0, 0));
    });
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.92;
    options.minSize = 0.5;
    options.maxSize = 0.97;
    options.cornerRadius = 20;
    *sheet = BottomSheet::open(anyWidget, page, options);
    (*sheet)->setObjectName(QStringLiteral("loginSheet"));
    return *sheet;
}

} // namespace quorvel
