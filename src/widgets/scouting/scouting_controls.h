#pragma once

#include <QColor>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace quorvel {

// The scouting inputs. Apart from the number field of KeypadInput, none of them changes its value
// by itself: each reports the new value, and its owner stores it and calls setValue back.

// A compact icon button: icon 18, at least 32 x 32; disabled while not enabled.
class StepButton : public QToolButton {
    Q_OBJECT
public:
    explicit StepButton(const QString &iconName, QWidget *parent = nullptr);
};

// A whole number of 0 or more: label, minus, a number field and plus. Typing reports each
// number that reads as 0 or more (blanks around it allowed); anything else reports nothing and
// the typed text stays.
class KeypadInput : public QWidget {
    Q_OBJECT
public:
    explicit KeypadInput(const QString &label, QWidget *parent = nullptr);
    qint64 value() const { return value_; }
    // The field follows unless it has the focus.
    void setValue(qint64 value);
    QLineEdit *field() const { return field_; }
    QToolButton *minusButton() const { return minus_; }
    QToolButton *plusButton() const { return plus_; }

Q_SIGNALS:
    void changed(qint64 value);

private:
    void commit(const QString &text);
    void step(qint64 next);

    qint64 value_ = 0;
    QLineEdit *field_ = nullptr;
    QToolButton *minus_ = nullptr;
    QToolButton *plus_ = nullptr;
};

// One end of a counter: the icon steps, the bound label under it jumps to the bound.
class CounterButton : public QWidget {
    Q_OBJECT
public:
    CounterButton(const QString &iconName, const QString &boundLabel, QWidget *parent = nullptr);
    // A part that may not act is disabled, or only looks so while it keeps the focus
    // (setStepEnabled).
    void setEnabledParts(bool tap, bool labelTap);
    QToolButton *iconButton() const { return icon_; }
    QToolButton *labelButton() const { return label_; }

Q_SIGNALS:
    void tapped();
    void labelTapped();

private:
    QToolButton *icon_ = nullptr;
    QToolButton *label_ = nullptr;
};

// A bounded whole number between its two CounterButtons.
class Counter : public QWidget {
    Q_OBJECT
public:
    Counter(const QString &label, int min, int max, QWidget *parent = nullptr);
    int value() const { return value_; }
    void setValue(int value);
    CounterButton *lower() const { return lower_; }
    CounterButton *upper() const { return upper_; }
    QString shownValue() const;

Q_SIGNALS:
    void changed(int value);

private:
    int min_;
    int max_;
    int value_;
    QLabel *valueLabel_ = nullptr;
    CounterButton *lower_ = nullptr;
    CounterButton *upper_ = nullptr;
};

// A rating from 1 to 5 in halves.
class RatingCounter : public QWidget {
    Q_OBJECT
public:
    explicit RatingCounter(const QString &label, QWidget *parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    CounterButton *lower() const { return lower_; }
    CounterButton *upper() const { return upper_; }
    QString shownValue() const;

Q_SIGNALS:
    void changed(double value);

private:
    double value_ = 3.0;
    QLabel *valueLabel_ = nullptr;
    CounterButton *lower_ = nullptr;
    CounterButton *upper_ = nullptr;
};

// A label and an on/off switch.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    explicit ToggleRow(const QString &label, QWidget *parent = nullptr);
    bool value() const;
    void setValue(bool on);
    QCheckBox *toggle() const { return switch_; }

Q_SIGNALS:
    void changed(bool on);

private:
    QCheckBox *switch_ = nullptr;
};

// A rounded alliance chip: filled and bold in its colour while selected, faint otherwise.
// Painted rather than styled: long lists of programs hold many of them.
class AllianceToggleChip : public QPushButton {
    Q_OBJECT
public:
    AllianceToggleChip(const QString &label, const QColor &color, QWidget *parent = nullptr);
    bool isSelected() const { return selected_; }
    // Changes the look over a short animation (at once while the chip is hidden).
    void setSelected(bool selected);
    // How far the look is from not selected (0) to selected (1).
    double selection() const { return selection_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    bool selected_ = false;
    double selection_ = 0;
    QVariantAnimation *animation_ = nullptr;
};

// A rounded pill in one colour: fill, border and text at the given strengths (0..1).
struct PillLook {
    double fill = 0;
    double border = 1;
    double text = 1;
};
void paintPill(QWidget *widget, const QColor &color, PillLook look, const QString &text, const QFont &font);
QSize pillSize(const QString &text, const QFont &font);

// The alliance colours of the scouting screens.
QColor redAllianceColor();
QColor blueAllianceColor();

} // namespace quorvel
