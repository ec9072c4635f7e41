#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QFuture>
#include <QPromise>
#include <QString>

namespace quorvel {

class BottomSheet;

struct ConfirmOptions {
    QString title;
    QString message;
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
    // The confirming button shows in the error colours.
    bool destructive = false;
    // Optional Material icon name shown above the title.
    QString iconName;
};

// The body of a confirmation sheet: icon in a filled circle, title, centred message, and the
// cancel (outlined) and confirm (filled) buttons side by side.
class ConfirmSheet : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmSheet(const ConfirmOptions &options, QWidget *parent = nullptr);

    // Opens the sheet over `anyWidget`'s window. Its result is true only when the confirm button
    // closed it; a dismissed sheet gives an invalid value, read as false.
    static BottomSheet *open(QWidget *anyWidget, const ConfirmOptions &options);

Q_SIGNALS:
    void chosen(bool confirmed);
};

// A modal confirmation dialog; it deletes itself once answered. Closing it otherwise
// (Escape, the window's close button) answers false.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ~ConfirmDialog() override;

    static ConfirmDialog *ask(QWidget *parent, const ConfirmOptions &options);
    QFuture<bool> result() const { return future_; }
    // Asks, while open, what `options` asks now (its cause changed under it); its colours stay.
    void retell(const ConfirmOptions &options);

Q_SIGNALS:
    void answered(bool confirmed);

private:
    ConfirmDialog(QWidget *parent, const ConfirmOptions &options);
    void answer(bool confirmed);

    QPromise<bool> promise_;
    QFuture<bool> future_;
    bool answered_ = false;
};

QCoro::Task<bool> confirmSheet(QWidget *anyWidget, ConfirmOptions options);
QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmOptions options);
QCoro::Task<bool> confirmDialog(QWidget *parent, QString title, QString message, QString confirmLabel,
                                QString cancelLabel, bool destructive);

} // namespace quorvel
