#pragma once

#include "app/app_services.h"

#include <QPointer>
#include <QWidget>

namespace quorvel {

class AppController;
class Navigator;

// Holds the application's controller, its navigator and the program's services above every
// screen. Screens get the scope in their constructor; widgets built deeper down (sheets, dialogs,
// cards) can look it up here instead of having it passed through every layer. Whoever looks up
// the controller connects to AppController::changed to follow it, and to the navigator's signals
// for the requests it takes.
class AppScope : public QWidget {
    Q_OBJECT
public:
    AppScope(AppController &controller, const AppServices &services, QWidget *parent = nullptr);

    AppController &controller() const;
    Navigator &navigator() const { return *navigator_; }
    const AppServices &services() const { return services_; }

    // Shows `content` as the scope's only child; the previous content is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    // The controller of the nearest scope above the widget (a widget of a window that holds a
    // scope, such as a sheet laid over it, finds that scope too). Throws std::logic_error when
    // there is none: a screen built outside the frame is a programming error.
    static AppController &of(const QWidget *widget);
    // The same, or nullptr when there is no scope.
    static AppController *maybeOf(const QWidget *widget);

    // The scope itself, or nullptr.
    static AppScope *find(const QWidget *widget);

private:
    QPointer<AppController> controller_;
    AppServices services_;
    Navigator *navigator_ = nullptr; // owned as a child
    QPointer<QWidget> content_;
};

} // namespace quorvel
