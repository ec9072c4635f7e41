#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace quorvel {

// Where the keyboard focus stood inside a part that is about to be rebuilt, so that the part
// built in its place takes it back. Left alone, Qt hands the focus of a hidden or deleted
// control to whatever comes next in the window, often its first control, and the member's next
// key acts there.
//
// The control found again is the one that stands for the same thing: the same object name and
// the same "focusKey" property when it has one (a member id, a role), else the same rank among
// the part's controls of that name. Where it is gone or cannot take the focus now (a "›" on the
// last page), the focus goes to the part's control nearest its place, and where the part has
// none, to the control that came before the part (else after it) in the Tab order.
class FocusSpot {
public:
    FocusSpot() = default;

    // The spot when the focus is inside `part` (its window's focus, active or not); empty
    // otherwise. `lift` also takes the focus off the part, so that hiding or deleting it hands
    // the focus to nothing on the way.
    static FocusSpot of(QWidget *part);
    static FocusSpot lift(QWidget *part);

    bool isEmpty() const { return index_ < 0; }
    // Where the focus goes when the part has no control left: to the control before it, or to
    // whichever of the two beside it shares more of the part's surroundings (a row of chips
    // emptied above a compose field: the field's row rather than the list above).
    enum class Beside { before, closer };
    // Puts the focus back inside `part` (the same part or the one built in its place), or next
    // to it. Returns whether a control took it. An empty spot does nothing.
    bool restoreIn(QWidget *part, Beside beside = Beside::before) const;

private:
    QString name_;
    QVariant key_;
    int rank_ = -1;  // among the part's stops of the same name
    int index_ = -1; // among all the part's stops
    QPointer<QWidget> before_;
    QPointer<QWidget> after_;
};

// The control under `root` that stands for one gone or hidden (a row made anew): the same object
// name and the same "focusKey" property, where Tab could stop now. Null when none is, or when the
// gone control had no key.
QWidget *standInFor(QWidget *root, const QString &name, const QVariant &key);

} // namespace quorvel
