/*
 * Keeps one page at a time in a layout without margins, and lets widgets built further down reach
 * the controller by climbing their parents. The lookups build on one another: of() asks maybeOf(),
 * which asks find(), so they agree on which scope is nearest. Only of() turns a missing controller
 * into an exception.
 */
#include "app/app_scope.h"

#include "app/navigator.h"
#include "core/app_controller.h"
#include "base/log.h"
#include "widgets/kit/snack_bar.h"

#include <QVBoxLayout>
#include <stdexcept>

namespace quorvel {

AppScope::AppScope(AppController &controller, const AppServices &services, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , services_(services)
    , navigator_(new Navigator(controller, this))
{
    setObjectName(QStringLiteral("appScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppController &AppScope::controller() const { return *controller_; }

void AppScope::setContent(QWidget *content)
{
    // Going on with the page already shown would delete it and then put the dead pointer back into
    // the layout.
    if (content == content_)
        return;
    // Another page: the strip of a message gone holds nothing in place under the pointer now.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->giveBackRoom();
    if (content_) {
        layout()->removeWidget(content_);
        delete content_.data();
    }
    content_ = content;
    if (content)
        layout()->addWidget(content);
}

AppScope *AppScope::find(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<AppScope *>(const_cast<QWidget *>(w)))
            return scope;
        // Sheets and overlays are children of the window, beside the scope rather than below it.
        if (w->isWindow()) {
            // A sheet parented to the window climbs one step, meets no scope on the way, and gets
            // the one beside it here.
            if (auto *scope = w->findChild<AppScope *>())
                return scope;
        }
    }
    return nullptr;
}

AppController *AppScope::maybeOf(const QWidget *widget)
{
    AppScope *scope = find(widget);
    // Null also when the scope still stands but its controller has been destroyed.
    return scope ? scope->controller_.data() : nullptr;
}

AppController &AppScope::of(const QWidget *widget)
{
    if (AppController *controller = maybeOf(widget))
        return *controller;
    const QString name = widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("(null)");
    qCCritical(lcApp).noquote() << QStringLiteral("AppScope.of: no AppScope above ") + name;
    throw std::logic_error("AppScope.of called on a widget with no AppScope above it");
}

} // namespace quorvel
