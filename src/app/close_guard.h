#pragma once

#include "logic/typed_work.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace quorvel {

class AppScope;

// What closing the window now would lose of what the member typed: the scouting forms (those
// shown, then those kept while their page or event is away), then every open sheet or dialog
// holding typed text (report edits, corrections, a reminder, a message being edited...).
// `scope` may be null (nothing kept yet).
QList<TypedWork> typedWorkIn(QWidget *window, AppScope *scope);

// Asks before a window closes (its close button, the back action on the first tab, the
// application quitting) while something typed would go with it: "Discard changes?", naming it.
// "Discard" closes the window; "Keep Editing", or dismissing the question, leaves all as it was.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    // `scope` gives the scope of the window's pages, or null while there is none.
    CloseGuard(QWidget *window, std::function<AppScope *()> scope);

    bool isAsking() const { return asking_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<void> ask(QPointer<CloseGuard> self, QList<TypedWork> work);

    QPointer<QWidget> window_;
    std::function<AppScope *()> scope_;
    bool asking_ = false;
    bool discarded_ = false; // the close that follows "Discard" goes through
};

} // namespace quorvel
