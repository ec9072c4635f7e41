/*
 * Provides the input controls of the scouting forms and the pill drawing behind the alliance
 * chips. The number and toggle controls do not decide their own value: a click or typed number
 * emits changed() with the wanted value, and the owner answers with setValue(), which updates what
 * is shown and emits nothing. An owner that ignores changed() therefore leaves the value as it
 * was. The keypad differs in one point: its field shows the new text before the owner answers. The
 * alliance chips are likewise set from outside, and fade between their two looks.
 */
#include "widgets/scouting/scouting_controls.h"

#include "logic/scouting_forms.h"
#include "platform/timings.h"
#include "theme/app_theme.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/number_field.h"
#include "widgets/kit/text_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantAnimation>
#include <limits>

namespace quorvel {

namespace {

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    QLabel *label = styledLabel(text, TextStyle::body, QFont::Normal, QColor(), parent);
    label->setObjectName(QStringLiteral("controlLabel"));
    return label;
}

QToolButton *makeIconButton(const QString &iconName, int size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(iconName, scheme().primary));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *valueBox(QWidget *parent)
{
    QLabel *label = styledLabel(QString(), TextStyle::titleMedium, QFont::Bold, QColor(), parent);
    label->setObjectName(QStringLiteral("counterValue"));
    label->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons on both sides in place when the number changes its length.
    label->setFixedWidth(56);
    return label;
}

// Blanks are allowed around a number, but a blank alone never takes its place: typed over the
// whole text it would show an empty field while the value stays what it was.
class NoBlankAlone final : public QValidator {
public:
    using QValidator::QValidator;
    // "12 " and an empty text pass, "  " is refused. Empty has to pass so that a member can clear
    // the field before typing. Whether the text is a number is left to commit().
    State validate(QString &input, int &) const override
    {
        return !input.isEmpty() && input.trimmed().isEmpty() ? Invalid : Acceptable;
    }
};

} // namespace

QColor redAllianceColor() { return QColor(0xFFD32F2F); }
QColor blueAllianceColor() { return QColor(0xFF1976D2); }

StepButton::StepButton(const QString &iconName, QWidget *parent)
    : QToolButton(parent)
{
    setIcon(Icons::icon(iconName, scheme().primary));
    setIconSize(QSize(18, 18));
    setMinimumSize(32, 32);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}

KeypadInput::KeypadInput(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(rowLabel(label, this), 1);
    // Made in the order they stand, which is the order Tab visits them.
    minus_ = makeIconButton(QStringLiteral("remove_circle_outline"), 24, this);
    minus_->setObjectName(QStringLiteral("keypadMinus"));
    // Three digits wide, and wider for a count past them.
    field_ = new NumberField(3, this);
    field_->setText(QStringLiteral("0"));
    field_->setObjectName(QStringLiteral("keypadField"));
    field_->setAccessibleName(label);
    field_->setAlignment(Qt::AlignCenter);
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setValidator(new NoBlankAlone(field_));
    plus_ = makeIconButton(QStringLiteral("add_circle_outline"), 24, this);
    plus_->setObjectName(QStringLiteral("keypadPlus"));
    row->addWidget(minus_);
    row->addWidget(field_);
    row->addWidget(plus_);
    // textEdited fires for typing but not for setText(), so setValue() and step() can write to the
    // field without coming back here.
    connect(field_, &QLineEdit::textEdited, this, &KeypadInput::commit);
    // Commits once more on Enter or when the focus leaves, so an owner can receive the same number
    // twice.
    connect(field_, &QLineEdit::editingFinished, this, [this] { commit(field_->text()); });
    connect(minus_, &QToolButton::clicked, this, [this] {
        // The bound is checked here too, whatever state setStepEnabled() has left the button in.
        if (value_ > 0)
            step(value_ - 1);
    });
    connect(plus_, &QToolButton::clicked, this, [this] {
        // Tested before adding, since value_ + 1 at the largest qint64 would overflow.
        if (value_ < std::numeric_limits<qint64>::max())
            step(value_ + 1);
    });
    setValue(0);
}

// Stores the value and sets both buttons even while the field is being typed in; just the text
// waits. No changed() comes from here, so an owner may call it from its changed() handler.
void KeypadInput::setValue(qint64 value)
{
    const bool differs = value != value_;
    value_ = value;
    setStepEnabled(minus_, value_ > 0);
    // No number above the largest one: "+" stops there instead of wrapping round.
    setStepEnabled(plus_, value_ < std::numeric_limits<qint64>::max());
    // With the focus in the field the text is left alone, or the caret would jump and a half-typed
    // number be rewritten. A field left empty is filled again even when the value is the same.
    if ((differs || field_->text().isEmpty()) && !field_->hasFocus())
        field_->setText(QString::number(value_));
}

// " 12 " emits 12. An empty text, letters, a negative number or one too large for qint64 emit
// nothing, and value_ stays as it was.
void KeypadInput::commit(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok && number >= 0)
        Q_EMIT changed(number);
}

void KeypadInput::step(qint64 next)
{
    // Written here because a click on a QToolButton does not take the focus from the field, and
    // setValue() would then skip the text. value_ itself waits for the owner.
    field_->setText(QString::number(next));
    Q_EMIT changed(next);
}

// Two buttons in a column: the icon asks for one step, the number below it for a jump straight to
// that bound.
CounterButton::CounterButton(const QString &iconName, const QString &boundLabel, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(48);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    icon_ = makeIconButton(iconName, 20, this);
    icon_->setObjectName(QStringLiteral("counterStep"));
    label_ = new QToolButton(this);
    label_->setObjectName(QStringLiteral("counterBound"));
    label_->setText(boundLabel);
    label_->setAutoRaise(true);
    label_->setCursor(Qt::PointingHandCursor);
    label_->setFont(textFont(TextStyle::labelSmall, QFont::Bold));
    // The faint colour covers a disabled label and one that carries the heldAtBound property, so
    // both look the same.
    label_->setStyleSheet(QStringLiteral("QToolButton { color: %1; padding: 0; } QToolButton:disabled, "
                                         "QToolButton[heldAtBound=\"true\"] { color: %2; }")
                              .arg(scheme().primary.name(QColor::HexArgb), [] {
                                  QColor c = scheme().primary;
                                  c.setAlphaF(0.3);
                                  return c.name(QColor::HexArgb);
                              }()));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    connect(icon_, &QToolButton::clicked, this, &CounterButton::tapped);
    connect(label_, &QToolButton::clicked, this, &CounterButton::labelTapped);
}

// Two flags, because a value outside the range can rule out the step and still allow the jump to
// the bound.
void CounterButton::setEnabledParts(bool tap, bool labelTap)
{
    setStepEnabled(icon_, tap);
    setStepEnabled(label_, labelTap);
}

Counter::Counter(const QString &label, int min, int max, QWidget *parent)
    : QWidget(parent)
    , min_(min)
    , max_(max)
    , value_(min)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(rowLabel(label, this), 1);
    lower_ = new CounterButton(QStringLiteral("remove_circle_outline"), QString::number(min), this);
    valueLabel_ = valueBox(this);
    upper_ = new CounterButton(QStringLiteral("add_circle_outline"), QString::number(max), this);
    row->addWidget(lower_);
    row->addWidget(valueLabel_);
    row->addWidget(upper_);
    // Emits the wanted value and leaves value_ alone; the number shown changes when the owner
    // calls setValue().
    connect(lower_, &CounterButton::tapped, this, [this] {
        if (value_ > min_)
            Q_EMIT changed(value_ - 1);
    });
    connect(lower_, &CounterButton::labelTapped, this, [this] {
        // Tested with != and not >, so a stored value below the minimum can be brought up to it.
        if (value_ != min_)
            Q_EMIT changed(min_);
    });
    connect(upper_, &CounterButton::tapped, this, [this] {
        if (value_ < max_)
            Q_EMIT changed(value_ + 1);
    });
    connect(upper_, &CounterButton::labelTapped, this, [this] {
        if (value_ != max_)
            Q_EMIT changed(max_);
    });
    // value_ already equals min here, but the label is still empty, so setValue() does not return
    // early and sets the text and the buttons.
    setValue(min);
}

// Shows any value without clamping. With a range of 1 to 5 and a stored 7, "+" is off, "-" asks
// for 6 and the "5" label asks for 5.
void Counter::setValue(int value)
{
    // A form emptied after each Submit sets most values to what they already show.
    if (value == value_ && !valueLabel_->text().isEmpty())
        return;
    value_ = value;
    valueLabel_->setText(QString::number(value));
    lower_->setEnabledParts(value > min_, value != min_);
    upper_->setEnabledParts(value < max_, value != max_);
}

QString Counter::shownValue() const { return valueLabel_->text(); }

// Like Counter, but fixed to 1 to 5 in steps of 0.5. Halves are exact in a double, so four clicks
// down from 3.0 land on 1.0 itself and the comparisons with the bounds hold.
RatingCounter::RatingCounter(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(rowLabel(label, this), 1);
    lower_ = new CounterButton(QStringLiteral("remove_circle_outline"), QStringLiteral("1"), this);
    valueLabel_ = valueBox(this);
    upper_ = new CounterButton(QStringLiteral("add_circle_outline"), QStringLiteral("5"), this);
    row->addWidget(lower_);
    row->addWidget(valueLabel_);
    row->addWidget(upper_);
    connect(lower_, &CounterButton::tapped, this, [this] {
        if (value_ > 1)
            Q_EMIT changed(value_ - 0.5);
    });
    connect(lower_, &CounterButton::labelTapped, this, [this] {
        if (value_ != 1.0)
            Q_EMIT changed(1.0);
    });
    connect(upper_, &CounterButton::tapped, this, [this] {
        if (value_ < 5)
            Q_EMIT changed(value_ + 0.5);
    });
    connect(upper_, &CounterButton::labelTapped, this, [this] {
        if (value_ != 5.0)
            Q_EMIT changed(5.0);
    });
    // Starts in the middle of the scale. The label is empty at this point, so the call takes
    // effect whatever value_ holds.
    setValue(3.0);
}

void RatingCounter::setValue(double value)
{
    if (value == value_ && !valueLabel_->text().isEmpty())
        return;
    value_ = value;
    valueLabel_->setText(ratingText(value));
    lower_->setEnabledParts(value > 1, value != 1.0);
    upper_->setEnabledParts(value < 5, value != 5.0);
}

QString RatingCounter::shownValue() const { return valueLabel_->text(); }

ToggleRow::ToggleRow(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(rowLabel(label, this), 1);
    auto *box = new QWidget(this);
    // As wide as the parts of a counter, 48 + 56 + 48, so the switch sits about where a counter
    // shows its number.
    box->setFixedWidth(152);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(0, 0, 0, 0);
    switch_ = new QCheckBox(box);
    switch_->setObjectName(QStringLiteral("toggleSwitch"));
    switch_->setAccessibleName(label);
    switch_->setCursor(Qt::PointingHandCursor);
    boxRow->addWidget(switch_, 0, Qt::AlignCenter);
    row->addWidget(box);
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) {
        // Reported, not kept: the owner sets the value it stores.
        const QSignalBlocker block(switch_);
        // The box has flipped before `clicked` arrives, so !on is the old state. Clicked while
        // off, it goes back to off, then changed(true) is emitted, and setValue(true) from the
        // owner turns it on. The blocker covers the switch, not this row, so changed() still gets
        // out.
        switch_->setChecked(!on);
        Q_EMIT changed(on);
    });
}

bool ToggleRow::value() const { return switch_->isChecked(); }

void ToggleRow::setValue(bool on)
{
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
}

AllianceToggleChip::AllianceToggleChip(const QString &label, const QColor &color, QWidget *parent)
    : QPushButton(label, parent)
    , color_(color)
{
    setObjectName(QStringLiteral("allianceChip"));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(int(Timings::current().allianceChipEase.count()));
    // selection_ runs from 0 to 1 and is the one value the painting depends on.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selection_ = value.toDouble();
        update();
    });
}

void AllianceToggleChip::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    const double end = selected ? 1.0 : 0.0;
    // Stopped before selection_ is set, or a fade still running would overwrite the final value of
    // a hidden chip.
    animation_->stop();
    // A chip that is not visible takes its end look at once, so a form opens without a fade.
    if (!isVisible()) {
        selection_ = end;
        update();
        return;
    }
    // Starts from the look of the moment: reversed at 0.4, the fade goes back from 0.4 without a
    // jump.
    animation_->setStartValue(selection_);
    animation_->setEndValue(end);
    animation_->start();
}

// Measured in bold even when not selected, so the chip keeps its size as the weight changes.
QSize AllianceToggleChip::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    return pillSize(text(), bold);
}

void AllianceToggleChip::paintEvent(QPaintEvent *)
{
    QFont f = font();
    // The weight cannot fade, so it switches halfway.
    f.setBold(selection_ >= 0.5);
    const double t = selection_;
    // Unselected gives no fill, a border of 0.3 and text of 0.6; selected gives 0.18, 1 and 1;
    // halfway gives 0.09, 0.65 and 0.8.
    paintPill(this, color_, PillLook{0.18 * t, 0.3 + 0.7 * t, 0.6 + 0.4 * t}, text(), f);
}

// Adds 13 on each side of the text and 5 above and below, with a height of at least 26: a font 14
// high still gives 26, one 20 high gives 30.
QSize pillSize(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(text) + 26, std::max(26, metrics.height() + 10));
}

// Opens its own painter on the widget, so it has to be called from that widget's paintEvent(),
// with no other painter active on it.
void paintPill(QWidget *widget, const QColor &color, PillLook look, const QString &text, const QFont &font)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    auto faded = [&color](double alpha) {
        QColor c = color;
        c.setAlphaF(alpha);
        return c;
    };
    // Half the pen's width of 1.5, so that the whole stroke falls inside the widget and is not
    // clipped.
    const QRectF box = QRectF(widget->rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(faded(look.border), 1.5));
    painter.setBrush(look.fill > 0 ? QBrush(faded(look.fill)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (widget->isEnabled()) {
        // Pills sit on cards tinted with their colour; the label, however faint its look, stays
        // readable on the darkest such background the theme has.
        QColor opaque = color;
        opaque.setAlpha(255);
        // The tint assumed behind the label is a little stronger than the fill: a fill of 0.18
        // gives 0.28, capped at 1.
        const QColor behind =
            colormath::blend(scheme().surfaceContainerHighest, opaque, std::min(1.0, look.fill + 0.1));
        painter.setPen(colormath::readableOn(faded(look.text), behind));
    } else {
        // A disabled label skips the contrast step and fades further: 0.6 becomes 0.42.
        painter.setPen(faded(look.text * 0.7));
    }
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace quorvel
