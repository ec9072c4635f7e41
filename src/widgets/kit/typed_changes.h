#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quorvel {

class ConfirmDialog;
struct ConfirmOptions;

// Marks a widget that holds what the member typed and nothing has stored yet: a sheet's or a
// dialog's fields, a message being edited. Whatever would close it without the member saying so
// (Escape, its close mark, a tap outside, a drag down, the window's close) asks "Discard changes?"
// first while `holds` says so, and closes at once otherwise; a "Cancel" button says so itself.
// It lives as a child of the widget it guards, so the sheet, the dialog and the window's close
// guard all find it the same way.
class TypedChanges : public QObject {
    Q_OBJECT
public:
    // `name` names the text in the questions ("the new reminder"); `holds` tells whether closing
    // now would lose something.
    TypedChanges(QWidget *guarded, QString name, std::function<bool()> holds);

    QWidget *guarded() const;
    QString name() const { return name_; }
    // The question's message: one set, else "<Name> has not been saved and will be lost."
    QString message() const;
    void setMessage(QString message) { message_ = std::move(message); }
    // Whether closing now would lose something: the guarded widget shows and holds changes.
    bool holds() const;

    // A page's own state that lasts only while the page shows (a scored match, a running clock)
    // rather than typed text: leaving the page asks the page's own question, answered "Leave" or
    // "Stay", in place of "Discard changes?". Closing the window does not ask for it.
    void setLeaveQuestion(QString title, QString message);
    bool isPageState() const { return !leaveTitle_.isEmpty(); }
    QString leaveTitle() const { return leaveTitle_; }

    // The guards in `root` (itself included) that hold something now.
    static QList<TypedChanges *> heldWithin(const QWidget *root);

    // What it holds, or its question's message, changed by itself (a clock that ran out): an open
    // question about it says what is true now, or closes when nothing is left to ask.
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QString name_;
    QString message_;
    QString leaveTitle_;
    std::function<bool()> holds_;
};

// Whether any of `fields` (line edits, plain or rich text edits) holds other text than it holds now.
std::function<bool()> textChangedFrom(const QList<QWidget *> &fields);
// The same for every text field inside `root`, as it stands now.
std::function<bool()> textChangedIn(QWidget *root);
// Guards `guarded` by the text of all its fields as they are now.
TypedChanges *guardTypedText(QWidget *guarded, QString name);

// The question asked before what `held` holds goes: its page's own, answered "Leave" or "Stay",
// or "Discard changes?", answered "Discard" or "Keep Editing".
ConfirmOptions leaveQuestion(const TypedChanges &held);

// Keeps `question` true while it is open: whenever one of `watched` changes it asks about what
// `subject` names now, and with nothing left (null) it closes as answered to go on, since nothing
// would be lost any more.
void keepQuestionTrue(ConfirmDialog *question, const QList<TypedChanges *> &watched,
                      std::function<TypedChanges *()> subject);

// Whether `guarded` may close now: at once when nothing typed in it would be lost, else once
// "Discard changes?" is answered "Discard" (a page's own state: its question answered "Leave").
// "Keep Editing" or "Stay" (or dismissing the question) gives the focus back to `focusBack`, or
// to where it was.
QCoro::Task<bool> mayDiscard(QPointer<QWidget> guarded, QPointer<QWidget> focusBack = {});

// A dialog whose rejection (Escape, its window's close button) asks first while something typed
// in it would be lost (see TypedChanges). Its own "Cancel" says to drop it: that one is cancel().
class GuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

public Q_SLOTS:
    void reject() override;
    // Rejects at once.
    void cancel() { QDialog::reject(); }

private:
    static QCoro::Task<void> askThenReject(QPointer<GuardedDialog> self);
};

} // namespace quorvel
