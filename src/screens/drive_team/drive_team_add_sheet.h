#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace quorvel {

class AppController;
class BottomSheet;

// One "Show during" choice: a rounded choice whose highlight (primary container fill, primary
// border) fades in and out over 150 ms when it is selected or deselected.
class ReminderPhaseChip : public QAbstractButton {
    Q_OBJECT
public:
    ReminderPhaseChip(const QString &phase, const QString &label, QWidget *parent = nullptr);

    QString phase() const { return phase_; }
    // 0 plain .. 1 fully highlighted; follows the selection with the fade.
    qreal highlight() const { return highlight_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString phase_;
    qreal highlight_ = 0;
    QVariantAnimation *fade_ = nullptr;
};

// "Add Reminder": the reminder text, the phase it shows during ("all" to start with), "Cancel"
// and "Add Reminder". A text of blanks adds nothing and keeps the sheet open; otherwise the
// trimmed text is added through the controller, without waiting for the save, and the sheet
// closes. `context` anchors the sheet and any message about a failed save.
BottomSheet *openAddReminderSheet(QWidget *context, AppController &controller);

} // namespace quorvel
