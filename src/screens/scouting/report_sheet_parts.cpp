/*
 * Builds the pieces the report sheets share: the header row with its view and edit actions, the
 * scrolling body, the marker for a refused report, the failure message, and a delete that carries
 * on after its caller has returned. The builders create their widgets under the given parent and
 * hand back plain pointers, so Qt's parent tree owns them. Theme colours are read once, while a
 * widget is being built.
 */
#include "screens/scouting/report_sheet_parts.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace quorvel {

QLabel *refusedMarker(const QString &reason, QWidget *parent)
{
    auto *label = styledLabel(QStringLiteral("Refused by server: ") + reason, TextStyle::labelSmall, QFont::DemiBold,
                              AppTheme::current().scheme.error, parent);
    label->setObjectName(QStringLiteral("refusedMarker"));
    label->setWordWrap(true);
    return label;
}

QToolButton *headerIconButton(const QString &iconName, const QString &toolTip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(iconName, AppTheme::current().scheme.onSurfaceVariant));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    return button;
}

SheetHeader sheetHeader(const QString &title, QWidget *parent)
{
    SheetHeader h;
    // The row starts without a parent, so the caller must add it to a layout, which then owns it.
    // The widgets placed in it already belong to `parent`.
    h.row = new QHBoxLayout;
    h.row->setContentsMargins(8, 0, 12, 8);
    h.close = headerIconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("sheetClose"), parent);
    markSheetClose(h.close);
    h.row->addWidget(h.close);
    QLabel *label = styledLabel(title, TextStyle::titleMedium, QFont::Bold, QColor(), parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    h.row->addWidget(label, 1);
    // Starts empty, with a layout ready for the sheet's icon buttons. Neither action holder is
    // hidden here, so the caller decides which one shows.
    h.viewActions = new QWidget(parent);
    auto *view = new QHBoxLayout(h.viewActions);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(2);
    h.row->addWidget(h.viewActions);
    h.editActions = new QWidget(parent);
    auto *edit = new QHBoxLayout(h.editActions);
    edit->setContentsMargins(0, 0, 0, 0);
    h.cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text, h.editActions);
    h.cancel->setObjectName(QStringLiteral("sheetCancel"));
    h.save = new BusyButton(QStringLiteral("Save"), h.editActions);
    h.save->setObjectName(QStringLiteral("sheetSave"));
    setButtonVariant(h.save, ButtonVariant::filled);
    edit->addWidget(h.cancel);
    edit->addWidget(h.save);
    h.row->addWidget(h.editActions);
    return h;
}

QWidget *sheetScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable scroll area may shrink its content down to the minimum size. The Minimum policy
    // makes the natural height that minimum, so a long body scrolls instead of being squeezed.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    scroll->setWidget(content);
    return scroll;
}

namespace {

// The arguments are taken by value because they must live in the coroutine's frame while the
// delete is awaited.
QCoro::Task<void> deleteReport(QPointer<AppController> controller, SessionWork session, QString id)
{
    if (!controller)
        co_return;
    // The task is not awaited by its caller, so a failure has to end here, in the log.
    try {
        co_await controller->deleteReport(session, id);
    } catch (...) {
        qCWarning(lcApp).noquote() << "[ReportSheet] deleting report" << id << "failed:"
                                   << exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

} // namespace

void deleteInBackground(AppController *controller, const SessionWork &session, QString id)
{
    // Dropping the returned task does not stop it: a QCoro coroutine runs on by itself, with its
    // own copy of the session.
    deleteReport(controller, session, std::move(id));
}

void showSaveFailure(QWidget *anyWidget, const QString &text)
{
    SnackBarOptions options;
    options.error = true;
    SnackBarHost::ensure(anyWidget)->show(text, options);
}

} // namespace quorvel
