/*
 * Opens sheets and questions over the window and checks that they stay or go as the session
 * beneath them changes. Opening one files a record of the session, account and epoch it was shown
 * under, and the widget's closing signal marks that record closed. An answer by the member takes
 * the record out of judgement. The check holds typed edits to account and epoch and the other
 * kinds to the session id, and drops closed records only at its end, so that a wrongful closing is
 * judged first.
 */
#include "sheets.h"

#include "world.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/session_shown.h"

#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace quorvel::test {

namespace {

QString kindName(Sheets::Kind kind)
{
    switch (kind) {
    case Sheets::Kind::typedEdit: return QStringLiteral("an edit holding typed text");
    case Sheets::Kind::serverAction: return QStringLiteral("a sheet acting on the server");
    case Sheets::Kind::question: return QStringLiteral("a question acting on the server");
    }
    // Reached only by a value without a case above; a kind added to the enum needs its own name
    // there.
    return QString();
}

} // namespace

QString Sheets::open(QWidget *window, Kind kind, quint64 session, const QString &account, int epoch)
{
    auto shown = std::make_shared<Shown>();
    shown->kind = kind;
    shown->session = session;
    shown->account = account;
    shown->epoch = epoch;
    // The number rises with each opening and is not reused, so a name in the trail or in a failure
    // points to one sheet.
    shown->name = QStringLiteral("%1 #%2").arg(kindName(kind)).arg(++opened_);
    // The widget can outlive its record, which check may already have dropped; the handler then
    // finds nothing and does nothing.
    const std::weak_ptr<Shown> weak = shown;
    const auto closed = [weak] {
        if (const std::shared_ptr<Shown> held = weak.lock())
            held->closed = true;
    };
    if (kind == Kind::question) {
        ConfirmOptions options;
        options.title = QStringLiteral("Remove member?");
        options.message = QStringLiteral("They lose access to the team.");
        options.confirmLabel = QStringLiteral("Remove");
        options.destructive = true;
        ConfirmDialog *dialog = ConfirmDialog::ask(window, options);
        QObject::connect(dialog, &ConfirmDialog::answered, dialog, closed);
        shown->widget = dialog;
    } else {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        if (kind == Kind::typedEdit) {
            // As an edit sheet: the fields are guarded as they open, then the member types.
            auto *notes = new QLineEdit(QStringLiteral("Fast cycles"), content);
            layout->addWidget(notes);
            guardTypedText(content, QStringLiteral("the report"));
            // Only typed edits get this call, and only they are judged by account in check; the
            // two belong together.
            keepWithAccount(content);
            // Differs from the text the field opened with, so the sheet really holds a change.
            notes->setText(QStringLiteral("Fast cycles, defends well (%1)").arg(opened_));
        } else {
            layout->addWidget(new QLabel(QStringLiteral("Change the role to Lead Scout"), content));
        }
        BottomSheet *sheet = BottomSheet::open(window, content);
        QObject::connect(sheet, &BottomSheet::finished, sheet, closed);
        shown->widget = sheet;
    }
    shown_.push_back(shown);
    return QStringLiteral("open ") + shown->name;
}

QString Sheets::answerOne(QRandomGenerator &rng)
{
    std::vector<std::shared_ptr<Shown>> open;
    for (const std::shared_ptr<Shown> &shown : shown_)
        if (!shown->closed && shown->widget)
            open.push_back(shown);
    // Must come before the draw, which needs at least one entry: with three open, bounded(3) gives
    // 0, 1 or 2.
    if (open.empty())
        return QStringLiteral("nothing to answer");
    const std::shared_ptr<Shown> shown = open.at(rng.bounded(int(open.size())));
    // Set before the widget is closed, since the closing signal may come at once and check must
    // not take the member's own answer for a wrongful closing.
    shown->byMember = true;
    // Saved, or answered: whatever it does, it is the member's answer under the session shown.
    if (auto *dialog = qobject_cast<ConfirmDialog *>(shown->widget.data()))
        dialog->reject();
    else if (auto *sheet = qobject_cast<BottomSheet *>(shown->widget.data()))
        sheet->closeWith(QStringLiteral("saved"));
    return QStringLiteral("answer ") + shown->name;
}

int Sheets::openCount() const
{
    return int(std::count_if(shown_.cbegin(), shown_.cend(),
                             [](const std::shared_ptr<Shown> &shown) { return !shown->closed && shown->widget; }));
}

void Sheets::check(World &world, const QString &where)
{
    Device *device = world.device();
    // With no copy running there is no session to compare with, so the records wait for a later
    // check.
    if (!device)
        return;
    const DeviceState state = world.state();
    const quint64 session = device->auth.sessionId();
    for (const std::shared_ptr<Shown> &shown : shown_) {
        if (shown->byMember)
            continue;
        const bool sameStretch = shown->epoch == state.epoch;
        if (shown->kind == Kind::typedEdit) {
            // Closing is wrong only while both still hold. An edit opened as A in epoch 1 must
            // stay while the device names A in epoch 1; once it names B, or the epoch is 2, it may
            // close.
            const bool named = sameStretch && !shown->account.isEmpty() && state.account == shown->account;
            ++world.ledger.seen[QStringLiteral("typed edits checked")];
            if (shown->closed && named)
                return world.verdict.fail(
                    QStringLiteral("%1, typed as %2, closed while the same account stayed named on "
                                   "the device (%3)")
                        .arg(shown->name, shown->account, where));
            // What ends with an erasing end may go on the turn after it.
            if (!shown->closed && shown->widget && !sameStretch && !std::exchange(shown->overdue, true))
                continue;
            // Reached from the second such check on: the first one found overdue false, set it to
            // true and moved on.
            if (!shown->closed && shown->widget && !sameStretch)
                return world.verdict.fail(QStringLiteral("%1, typed as %2, still shows after an erasing end took that "
                                                         "account's data (%3)")
                                              .arg(shown->name, shown->account, where));
            // Typed edits skip the session test below, so one may stay open when the same account
            // gets a new session.
            continue;
        }
        ++world.ledger.seen[QStringLiteral("sheets acting on the server checked")];
        // No grace here, unlike for typed edits: a sheet opened under session 4 that still shows
        // under 5 fails at the first check. Closing early is no failure for these kinds.
        if (!shown->closed && shown->widget && shown->session != session)
            return world.verdict.fail(QStringLiteral("%1, opened under session %2, still shows under session %3 (%4)")
                                          .arg(shown->name)
                                          .arg(shown->session)
                                          .arg(session)
                                          .arg(where));
    }
    // Closed ones are done with: what they had to say has been checked.
    std::erase_if(shown_, [](const std::shared_ptr<Shown> &shown) { return shown->closed || !shown->widget; });
}

} // namespace quorvel::test
