/*
 * Finds out whether closing a widget would lose something and asks before it does. Each guard is a
 * child of its widget and carries a predicate; heldWithin collects the guards that report a loss
 * now, and mayDiscard asks about the first of them. While that question is open, keepQuestionTrue
 * rewords or accepts it as guards signal changes. GuardedDialog sends its rejection down the same
 * path. Widgets can go away during the wait, so they are held by QPointer and tested again after
 * it.
 */
#include "widgets/kit/typed_changes.h"

#include "logic/typed_work.h"
#include "widgets/kit/confirm.h"

#include <QApplication>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace quorvel {

namespace {

// Set on a guarded widget while its question is open: a second close waits for that answer.
const char *const kAsking = "discardQuestionOpen";

// A field the member can type in: read-only text (a selectable detail) holds nothing typed.
bool isTextField(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly();
    return false;
}

QString fieldText(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->toPlainText();
    // Compared as plain text, so a change of formatting alone does not count as typed.
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return rich->toPlainText();
    return QString();
}

} // namespace

TypedChanges::TypedChanges(QWidget *guarded, QString name, std::function<bool()> holds)
    : QObject(guarded)
    , name_(std::move(name))
    , holds_(std::move(holds))
{
    setObjectName(QStringLiteral("typedChanges"));
}

QWidget *TypedChanges::guarded() const { return qobject_cast<QWidget *>(parent()); }

// Only a title that is not empty turns the guard into a page-state one; the message alone just
// replaces the default text.
void TypedChanges::setLeaveQuestion(QString title, QString message)
{
    leaveTitle_ = std::move(title);
    message_ = std::move(message);
}

QString TypedChanges::message() const { return message_.isEmpty() ? discardLosesText(name_) : message_; }

bool TypedChanges::holds() const
{
    // A hidden widget has nothing to lose, whatever its fields contain. An empty predicate counts
    // as holding nothing; calling it would throw.
    const QWidget *w = guarded();
    return w && w->isVisible() && holds_ && holds_();
}

QList<TypedChanges *> TypedChanges::heldWithin(const QWidget *root)
{
    QList<TypedChanges *> held;
    if (!root)
        return held;
    // The search is recursive and a guard is its widget's child, so root's own guard is found
    // along with those of nested widgets.
    const auto guards = root->findChildren<TypedChanges *>();
    for (TypedChanges *guard : guards)
        if (guard->holds())
            held.append(guard);
    return held;
}

// The comparison text is taken during this call, so fill the fields first. With "Milk" kept,
// typing "Milk 2" gives true and typing back to "Milk" gives false. A field deleted since then
// counts as unchanged.
std::function<bool()> textChangedFrom(const QList<QWidget *> &fields)
{
    struct Kept {
        QPointer<QWidget> field;
        QString text;
    };
    QList<Kept> kept;
    for (QWidget *field : fields)
        if (field)
            kept.append(Kept{field, fieldText(field)});
    return [kept] {
        return std::any_of(kept.cbegin(), kept.cend(),
                           [](const Kept &k) { return k.field && fieldText(k.field) != k.text; });
    };
}

std::function<bool()> textChangedIn(QWidget *root)
{
    QList<QWidget *> fields;
    if (isTextField(root))
        fields.append(root);
    // The fields are collected once: one added later, or read-only at this moment, is not watched.
    // The line edit inside a spin box or an editable drop-down is found too.
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (isTextField(w))
            fields.append(w);
    return textChangedFrom(fields);
}

TypedChanges *guardTypedText(QWidget *guarded, QString name)
{
    return new TypedChanges(guarded, std::move(name), textChangedIn(guarded));
}

ConfirmOptions leaveQuestion(const TypedChanges &held)
{
    ConfirmOptions options;
    options.title = held.isPageState() ? held.leaveTitle() : QStringLiteral("Discard changes?");
    options.message = held.message();
    options.confirmLabel = held.isPageState() ? QStringLiteral("Leave") : QStringLiteral("Discard");
    options.cancelLabel = held.isPageState() ? QStringLiteral("Stay") : QStringLiteral("Keep Editing");
    options.destructive = true;
    return options;
}

void keepQuestionTrue(ConfirmDialog *question, const QList<TypedChanges *> &watched,
                      std::function<TypedChanges *()> subject)
{
    const auto follow = [question, subject] {
        if (!question->isVisible())
            return; // answered already
        if (const TypedChanges *now = subject())
            question->retell(leaveQuestion(*now));
        else
            question->accept();
    };
    // The question is the context object, so the connections end with it and follow cannot run on
    // a deleted dialog. Guards created later are not followed.
    for (TypedChanges *guard : watched)
        QObject::connect(guard, &TypedChanges::changed, question, follow);
}

QCoro::Task<bool> mayDiscard(QPointer<QWidget> guarded, QPointer<QWidget> focusBack)
{
    if (!guarded)
        co_return true;
    const QList<TypedChanges *> held = TypedChanges::heldWithin(guarded);
    if (held.isEmpty())
        co_return true;
    // The second caller gets false at once and must stay open; the answer to the first question
    // decides.
    if (guarded->property(kAsking).toBool())
        co_return false;
    // Read before the question opens, since the focus may move into it.
    if (!focusBack)
        focusBack = QApplication::focusWidget();
    // Kept on the widget, not in a local variable, because each call has its own coroutine frame
    // and must see a question another one opened.
    guarded->setProperty(kAsking, true);
    ConfirmDialog *question = ConfirmDialog::ask(guarded, leaveQuestion(*held.first()));
    // Looked up afresh at each change, so the question moves on to the next guard once the first
    // holds nothing. If the widget is gone the list is empty and the question accepts itself.
    keepQuestionTrue(question, guarded->findChildren<TypedChanges *>(), [root = QPointer<QWidget>(guarded)] {
        const QList<TypedChanges *> now = TypedChanges::heldWithin(root);
        return now.isEmpty() ? nullptr : now.first();
    });
    // Cleared as it is answered, not when this resumes a turn later: a close straight after
    // "Keep Editing" asks again.
    QObject::connect(question, &ConfirmDialog::answered, guarded, [guarded] { guarded->setProperty(kAsking, false); });
    const QFuture<bool> answer = question->result();
    const bool discard = co_await answer;
    if (!guarded)
        co_return discard;
    // The question's window went: the keys go back to the window it was asked over.
    guarded->activateWindow();
    // After "Discard" the focus is left alone, since the caller is about to close the widget.
    if (!discard && focusBack && focusBack->isVisible())
        focusBack->setFocus(Qt::OtherFocusReason);
    co_return discard;
}

// With nothing held the dialog closes within this call. Otherwise the call returns with the dialog
// still open, and it closes later, if at all.
void GuardedDialog::reject()
{
    if (TypedChanges::heldWithin(this).isEmpty()) {
        QDialog::reject();
        return;
    }
    askThenReject(this);
}

// Static, with a QPointer in place of "this", because the dialog may be deleted while the question
// waits.
QCoro::Task<void> GuardedDialog::askThenReject(QPointer<GuardedDialog> self)
{
    QPointer<QWidget> guarded = self.data();
    const bool discard = co_await mayDiscard(guarded);
    // Names the base class to get past the override, which would find the same text still held and
    // ask again.
    if (discard && self)
        self->QDialog::reject();
}

} // namespace quorvel
