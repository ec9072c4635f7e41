/*
 * Shows one autonomous program as a card of controls and turns each use of them into a changed
 * copy of that program. The handlers build the copy from program_ and emit it without storing it,
 * so the card keeps showing the old values until setProgram brings the new ones back. setProgram
 * stores the program and runs refresh, the one place that writes program values into the controls.
 * The limits are kept twice, in the handlers and in the enabled state that refresh sets.
 */
#include "widgets/scouting/auto_program_card.h"

#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "theme/app_theme.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/scouting_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Whatever is not "red" counts as blue, and refresh selects the chips by the same rule, so the
// card's colour and the selected chip agree. The colours carry no alpha and are opaque; paintEvent
// sets its own.
QColor cardColor(const QString &alliance)
{
    return alliance == QLatin1String("red") ? QColor(0xB71C1C) : QColor(0x0D47A1);
}

// A small pill that is on or off; without a tap action it ignores taps.
class MiniToggle : public QPushButton {
public:
    MiniToggle(const QString &text, QWidget *parent)
        : QPushButton(text, parent)
    {
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }
    void setLook(bool active, const QColor &color, bool tappable)
    {
        // A disabled button emits no clicked signal, which is how taps are ignored.
        setEnabled(tappable);
        active_ = active;
        color_ = color;
        update();
    }
    bool isActive() const { return active_; }
    QSize sizeHint() const override { return pillSize(text(), font()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The look gives three strengths for the one colour. An inactive pill gets 0 for the first
        // and lower values for the others, so it keeps its hue but looks faint.
        paintPill(this, color_, active_ ? PillLook{0.15, 0.4, 1.0} : PillLook{0, 0.2, 0.45}, text(), font());
    }

private:
    bool active_ = false;
    QColor color_;
};

QLabel *caption(const QString &text, QWidget *parent)
{
    return styledLabel(text, TextStyle::labelSmall, QFont::Medium, AppTheme::current().scheme.onSurfaceVariant, parent);
}

} // namespace

// Builds the controls empty, connects them, and lets refresh at the end fill in the program's
// values. That call has to come last because it touches nearly every control made here.
AutoProgramCard::AutoProgramCard(const AutoProgram &program, const QString &title, QWidget *parent)
    : QFrame(parent)
    , program_(program)
{
    setObjectName(QStringLiteral("autoProgramCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 10);
    layout->setSpacing(6);

    auto *head = new QHBoxLayout;
    bar_ = new QFrame(this);
    bar_->setFixedSize(4, 18);
    // Without this the bar would not paint the window colour of its palette, which is where
    // refresh puts the alliance colour.
    bar_->setAutoFillBackground(true);
    head->addWidget(bar_);
    title_ = styledLabel(title, TextStyle::labelSmall, QFont::Bold, QColor(), this);
    title_->setObjectName(QStringLiteral("programTitle"));
    head->addWidget(title_);
    head->addWidget(caption(QStringLiteral("·"), this));
    red_ = new AllianceToggleChip(QStringLiteral("Red"), redAllianceColor(), this);
    blue_ = new AllianceToggleChip(QStringLiteral("Blue"), blueAllianceColor(), this);
    head->addWidget(red_);
    head->addWidget(blue_);
    head->addStretch(1);
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("removeProgram"));
    remove->setIcon(Icons::icon(QStringLiteral("close"), AppTheme::current().scheme.onSurfaceVariant));
    remove->setIconSize(QSize(16, 16));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove program"));
    head->addWidget(remove);
    layout->addLayout(head);

    auto *middle = new QHBoxLayout;
    auto *posColumn = new QVBoxLayout;
    posColumn->addWidget(caption(QStringLiteral("Position (0–10)"), this));
    auto *posRow = new QHBoxLayout;
    posDown_ = new StepButton(QStringLiteral("remove_circle_outline"), this);
    posDown_->setObjectName(QStringLiteral("positionDown"));
    position_ = styledLabel(QString(), TextStyle::titleLarge, QFont::Bold, QColor(), this);
    position_->setObjectName(QStringLiteral("positionValue"));
    position_->setAlignment(Qt::AlignCenter);
    position_->setMinimumWidth(28);
    posUp_ = new StepButton(QStringLiteral("add_circle_outline"), this);
    posUp_->setObjectName(QStringLiteral("positionUp"));
    posRow->addWidget(posDown_);
    posRow->addWidget(position_);
    posRow->addWidget(posUp_);
    posRow->addStretch(1);
    posColumn->addLayout(posRow);
    middle->addLayout(posColumn, 2);
    auto *targetColumn = new QVBoxLayout;
    targetColumn->addWidget(caption(QStringLiteral("Target"), this));
    target_ = new DropDown(this);
    target_->setObjectName(QStringLiteral("programTarget"));
    // The item's text is the label for people and its data the stored value. The handler and
    // refresh both work with the data, so a label can change without touching saved programs.
    for (const QString &target : autoProgramTargets())
        target_->addItem(targetLabel(target), target);
    targetColumn->addWidget(target_);
    middle->addLayout(targetColumn, 3);
    layout->addLayout(middle);

    auto *flags = new QHBoxLayout;
    leaves_ = new MiniToggle(QStringLiteral("Leaves Zone"), this);
    leaves_->setObjectName(QStringLiteral("leavesZone"));
    crosses_ = new MiniToggle(QStringLiteral("Crosses Midline"), this);
    crosses_->setObjectName(QStringLiteral("crossesMidline"));
    flags->addWidget(leaves_);
    flags->addWidget(crosses_);
    flags->addStretch(1);
    flags->addWidget(caption(QStringLiteral("Picks up:"), this));
    pickDown_ = new StepButton(QStringLiteral("remove_circle_outline"), this);
    pickDown_->setObjectName(QStringLiteral("pickupsDown"));
    pickups_ = styledLabel(QString(), TextStyle::body, QFont::Bold, QColor(), this);
    pickups_->setObjectName(QStringLiteral("pickupsValue"));
    pickUp_ = new StepButton(QStringLiteral("add_circle_outline"), this);
    pickUp_->setObjectName(QStringLiteral("pickupsUp"));
    flags->addWidget(pickDown_);
    flags->addWidget(pickups_);
    flags->addWidget(pickUp_);
    layout->addLayout(flags);

    notes_ = new QLineEdit(this);
    notes_->setObjectName(QStringLiteral("programNotes"));
    notes_->setPlaceholderText(QStringLiteral("Path notes (optional)"));
    layout->addWidget(notes_);

    // These handlers emit even when that alliance is already set; the owner then gets an equal
    // alliance back.
    connect(red_, &QPushButton::clicked, this,
            [this] { Q_EMIT changed(program_.withAlliance(QStringLiteral("red"))); });
    connect(blue_, &QPushButton::clicked, this,
            [this] { Q_EMIT changed(program_.withAlliance(QStringLiteral("blue"))); });
    connect(remove, &QToolButton::clicked, this, &AutoProgramCard::removeRequested);
    // The copy starts from program_, not from the label. At position 3 a step up emits a program
    // with 4, and the label stays at 3 until setProgram; a second step before that would emit 4
    // again.
    connect(posDown_, &QToolButton::clicked, this, [this] {
        if (program_.startingPosition > 0)
            Q_EMIT changed(program_.withStartingPosition(program_.startingPosition - 1));
    });
    connect(posUp_, &QToolButton::clicked, this, [this] {
        if (program_.startingPosition < 10)
            Q_EMIT changed(program_.withStartingPosition(program_.startingPosition + 1));
    });
    // activated fires only when the user picks an item, so an index set by refresh does not come
    // back as an edit.
    connect(target_, &QComboBox::activated, this,
            [this](int index) { Q_EMIT changed(program_.withTarget(target_->itemData(index).toString())); });
    connect(leaves_, &QPushButton::clicked, this,
            [this] { Q_EMIT changed(program_.withLeavesStartZone(!program_.leavesStartZone)); });
    // Crossing the midline and picking up pieces only make sense for a robot that leaves its start
    // zone, so these handlers do nothing while leavesStartZone is off.
    connect(crosses_, &QPushButton::clicked, this, [this] {
        if (program_.leavesStartZone)
            Q_EMIT changed(program_.withCrossesMidline(!program_.crossesMidline));
    });
    connect(pickDown_, &QToolButton::clicked, this, [this] {
        if (program_.leavesStartZone && program_.pickupCount > 0)
            Q_EMIT changed(program_.withPickupCount(program_.pickupCount - 1));
    });
    connect(pickUp_, &QToolButton::clicked, this, [this] {
        if (program_.leavesStartZone && program_.pickupCount < 5)
            Q_EMIT changed(program_.withPickupCount(program_.pickupCount + 1));
    });
    // textEdited is not emitted for setText, so notes written by refresh do not loop back to the
    // owner.
    connect(notes_, &QLineEdit::textEdited, this,
            [this](const QString &text) { Q_EMIT changed(program_.withNotes(text)); });
    refresh();
}

void AutoProgramCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_;
    fill.setAlphaF(0.07);
    QColor border = color_;
    border.setAlphaF(0.25);
    // The half pixel inset in the rectangle below puts the one pixel border on whole pixels and
    // keeps it inside the card.
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void AutoProgramCard::setProgram(const AutoProgram &program)
{
    program_ = program;
    refresh();
}

void AutoProgramCard::setTitle(const QString &title) { title_->setText(title); }

// Writes program_ into the controls in place. It can run on every keystroke in the notes, so the
// steps that would disturb the user or cost a repaint check for a difference first.
void AutoProgramCard::refresh()
{
    const AutoProgram &p = program_;
    const QColor color = cardColor(p.alliance);
    // color_ starts out invalid, so the first call always gets in here and colours the bar.
    // Setting the bar's palette repaints only the bar; update() is for the card's own fill and
    // border.
    if (color != color_) {
        color_ = color;
        QPalette barPalette = bar_->palette();
        barPalette.setColor(QPalette::Window, color);
        bar_->setPalette(barPalette);
        update();
    }
    red_->setSelected(p.alliance == QLatin1String("red"));
    blue_->setSelected(p.alliance != QLatin1String("red"));
    position_->setText(QString::number(p.startingPosition));
    setStepEnabled(posDown_, p.startingPosition > 0);
    setStepEnabled(posUp_, p.startingPosition < 10);

    {
        // Adding an item or changing the index must not send out signals as if the target had been
        // chosen anew.
        const QSignalBlocker block(target_);
        // The search goes by stored value. An unlisted target is added once; the next refresh with
        // the same target finds that item.
        int index = target_->findData(p.target);
        if (index < 0) {
            // A target outside the list shows as one more item.
            target_->addItem(p.target, p.target);
            index = target_->count() - 1;
        }
        target_->setCurrentIndex(index);
    }

    const QColor green(0x2E7D32);
    const QColor orange(0xEF6C00);
    // leaves_ and crosses_ are held as plain QPushButton pointers, but the constructor only ever
    // puts a MiniToggle in them, so the cast holds. Any other button type there would break it.
    static_cast<MiniToggle *>(leaves_)->setLook(p.leavesStartZone, green, true);
    // Both flags are needed for the active look: a program that has crossesMidline set but stays
    // in its zone shows this pill off and disabled.
    static_cast<MiniToggle *>(crosses_)->setLook(p.leavesStartZone && p.crossesMidline, orange, p.leavesStartZone);
    setStepEnabled(pickDown_, p.leavesStartZone && p.pickupCount > 0);
    setStepEnabled(pickUp_, p.leavesStartZone && p.pickupCount < 5);
    pickups_->setText(QString::number(p.pickupCount));
    // The pickup count stays readable when the robot does not leave its zone, only in the quieter
    // colour.
    setTextColor(pickups_,
                 p.leavesStartZone ? AppTheme::current().scheme.onSurface
                                   : AppTheme::current().scheme.onSurfaceVariant);
    // setText moves the cursor to the end. While the user types, the text coming back is already
    // in the field, so it is left alone and typing in the middle of a note works.
    if (notes_->text() != p.notes)
        notes_->setText(p.notes);
}

} // namespace quorvel
