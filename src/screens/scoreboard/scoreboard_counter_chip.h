#pragma once

#include <QAbstractButton>

class QLabel;
class QToolButton;

namespace quorvel {

// A fuel counter: the whole chip is one tap target that asks for an increment, and a small minus
// button beside the label asks for a decrement. A refused tap shows a red press and does nothing.
class CounterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit CounterChip(const QString &label, QWidget *parent = nullptr);

    void setValue(qint64 value);
    qint64 value() const { return value_; }
    // Whether the counter takes changes at all; where a counter is shown this is true.
    void setCounterEnabled(bool enabled);
    // Whether an increment or a decrement is on offer at the moment (a closed hub, a count at 0).
    void setIncrementAvailable(bool available);
    void setDecrementAvailable(bool available);

    bool incrementsAccepted() const { return counterEnabled_ && incrementAvailable_; }
    bool decrementsAccepted() const { return counterEnabled_ && decrementAvailable_; }
    QToolButton *minusButton() const { return minus_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void increment();
    void decrement();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QLabel *label_ = nullptr;
    QLabel *valueLabel_ = nullptr;
    QToolButton *minus_ = nullptr;
    qint64 value_ = 0;
    bool counterEnabled_ = true;
    bool incrementAvailable_ = false;
    bool decrementAvailable_ = false;
};

} // namespace quorvel
