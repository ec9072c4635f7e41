#include "widgets/kit/dialog_end.h"

#include <QDialog>
#include <QPointer>

#include <coroutine>

namespace quorvel {

namespace {

struct DialogEnd {
    QPointer<QDialog> dialog;
    int result = QDialog::Rejected;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;

    bool await_ready() const { return !dialog; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        const auto end = [this, waiting](int code) {
            QObject::disconnect(finished);
            QObject::disconnect(destroyed);
            result = code;
            waiting.resume();
        };
        finished = QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), end, Qt::DirectConnection);
        destroyed = QObject::connect(dialog.data(), &QObject::destroyed, [end] { end(QDialog::Rejected); });
    }
    int await_resume() const { return result; }
};

} // namespace

QCoro::Task<int> untilDialogEnds(QDialog *dialog)
{
    // Named: g++ 12 destroys an aggregate made inside a statement that awaits twice.
    DialogEnd end{dialog, QDialog::Rejected, {}, {}};
    co_return co_await end;
}

} // namespace quorvel
