#include "widgets/session_shown.h"

#include "services/auth_service.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"

#include <QApplication>
#include <QPointer>

namespace quorvel {

namespace {

bool isSignInPage(const QWidget *sheet)
{
    const QString name = sheet->objectName();
    return name == QLatin1String("loginSheet") || name == QLatin1String("loginRoute");
}

void closeWhatIsShown(QWidget *window)
{
    // Questions first: a "Discard changes?" over a sheet must not outlive it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->parentWidget() || top->parentWidget()->window() != window)
            continue;
        if (auto *question = qobject_cast<ConfirmDialog *>(top))
            question->reject();
        else if (auto *dialog = qobject_cast<GuardedDialog *>(top))
            dialog->cancel();
    }
    const QList<BottomSheet *> sheets = window->findChildren<BottomSheet *>();
    for (const QPointer<BottomSheet> sheet : sheets)
        if (sheet && !sheet->isFinished() && !isSignInPage(sheet))
            sheet->closeWith();
}

} // namespace

void endShownWithSession(QWidget *window, AuthService &auth)
{
    QPointer<QWidget> guard(window);
    QObject::connect(&auth, &AuthService::sessionSwitched, window, [guard] {
        if (guard)
            closeWhatIsShown(guard->window());
    });
}

} // namespace quorvel
