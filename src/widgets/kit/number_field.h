#pragma once

#include <QLineEdit>

namespace quorvel {

// A one-line field for a whole number that is as wide as the number it holds, and at least as wide
// as `minDigits` digits: a count that grows past them (1,314 in a field made for three digits)
// widens the field instead of scrolling its first digits out of view.
class NumberField : public QLineEdit {
public:
    explicit NumberField(int minDigits, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    int minDigits_;
};

} // namespace quorvel
