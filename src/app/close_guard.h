#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace quorvel {

class AppScope;

// Asks before a window closes (its close button, the back action on the first tab, the
// application quitting) while something the member put in would go with it: the shown page's own
// state with its own question, then what was typed in one "Discard changes?", naming it (see
// mayLeaveHeldWork). Going on closes the window; "Stay", "Keep Editing", or dismissing a question
// leaves all as it was.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    // `scope` gives the scope of the window's pages, or null while there is none.
    CloseGuard(QWidget *window, std::function<AppScope *()> scope);

    bool isAsking() const { return asking_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<void> ask(QPointer<CloseGuard> self, QPointer<AppScope> scope);

    QPointer<QWidget> window_;
    std::function<AppScope *()> scope_;
    bool asking_ = false;
    bool discarded_ = false; // the close that follows the member's going on goes through
};

} // namespace quorvel
