/*
 * Edits one PitInputs value through a column of child controls. A control reports a new value, its
 * handler stores that in inputs_, refresh() writes inputs_ back to the simple controls, and
 * changed() tells the owner. Programs and traits stay out of refresh(): their cards and rows are
 * rebuilt when items come or go, but kept while a member types in one, so the focus survives.
 * Loading goes through setInputs(), which emits no changed() of its own. The trait picker runs as
 * a coroutine that may outlive the editor.
 */
#include "widgets/scouting/pit_inputs_editor.h"

#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/auto_program_card.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/scouting/traits_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *fieldCaption(const QString &text, QWidget *parent)
{
    return styledLabel(text, TextStyle::bodySmall, QFont::Medium, AppTheme::current().scheme.onSurfaceVariant, parent);
}

// The choices, plus a stored value outside them as one more item; "" selects nothing.
void fillChoices(DropDown *list, const QStringList &choices, const QString &current)
{
    // Emptying and refilling the list moves its current index; listeners must not take that for a
    // choice.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(choices);
    // With four choices and a stored value that matches none of them, the value becomes item 4 and
    // is selected below. The clear above drops such an extra item once another value is stored.
    if (!current.isEmpty() && !choices.contains(current))
        list->addItem(current);
    // Index -1 leaves the list without a selection, which is when the placeholder text shows.
    list->setCurrentIndex(current.isEmpty() ? -1 : list->findText(current));
}

} // namespace

// The controls are made first, then connected, and filled last, because refresh() and
// rebuildCards() use all of the pointers set here.
PitInputsEditor::PitInputsEditor(bool climbingHeading, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    // Makes one captioned list. The stretch of 1 on each column gives both lists an equal share of
    // the row.
    auto addChoice = [this, choices](const QString &label, const QString &name, const QString &hint) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(fieldCaption(label, this));
        auto *list = new DropDown(this);
        list->setObjectName(name);
        list->setAccessibleName(label);
        // Shown while nothing is chosen, so the empty list does not read as broken.
        list->setPlaceholderText(hint);
        column->addWidget(list);
        choices->addLayout(column, 1);
        return list;
    };
    drivetrain_ =
        addChoice(QStringLiteral("Drivetrain"), QStringLiteral("drivetrainChoice"), QStringLiteral("Choose drivetrain"));
    intake_ = addChoice(QStringLiteral("Intake System"), QStringLiteral("intakeChoice"), QStringLiteral("Choose intake"));
    layout->addLayout(choices);

    if (climbingHeading) {
        layout->addWidget(new Divider(this));
        layout->addWidget(sectionLabel(QStringLiteral("Climbing"), this));
    }
    // The bounds limit what the buttons offer. A stored level outside 0 to 3 is still shown as it
    // is, since Counter::setValue() does not clamp.
    climb_ = new Counter(QStringLiteral("Climb Level (0–3)"), 0, 3, this);
    climb_->setObjectName(QStringLiteral("climbLevel"));
    layout->addWidget(climb_);

    layout->addWidget(new Divider(this));
    layout->addWidget(sectionLabel(QStringLiteral("Preferred Role"), this));
    role_ = new SegmentedButton(this);
    role_->setObjectName(QStringLiteral("preferredRole"));
    role_->addSegment(QStringLiteral("Offense"), QString(), QStringLiteral("offense"));
    role_->addSegment(QStringLiteral("Defense"), QString(), QStringLiteral("defense"));
    role_->addSegment(QStringLiteral("Support"), QString(), QStringLiteral("support"));
    role_->setExpanding(true);
    layout->addWidget(role_);
    autoCap_ = new Counter(QStringLiteral("Auto Capability (1-5)"), 1, 5, this);
    autoCap_->setObjectName(QStringLiteral("autoCapability"));
    layout->addWidget(autoCap_);
    estAuto_ = new KeypadInput(QStringLiteral("Est. Auto Fuel"), this);
    estAuto_->setObjectName(QStringLiteral("estAutoFuel"));
    estTeleop_ = new KeypadInput(QStringLiteral("Est. Teleop Fuel"), this);
    estTeleop_->setObjectName(QStringLiteral("estTeleopFuel"));
    layout->addWidget(estAuto_);
    layout->addWidget(estTeleop_);

    layout->addWidget(new Divider(this));
    auto *programsHead = new QHBoxLayout;
    programsHead->addWidget(sectionLabel(QStringLiteral("Autonomous Programs"), this), 1);
    const QColor primary = AppTheme::current().scheme.primary;
    mirror_ = new QToolButton(this);
    mirror_->setObjectName(QStringLiteral("mirrorPrograms"));
    mirror_->setIcon(Icons::icon(QStringLiteral("flip"), primary));
    mirror_->setToolTip(QStringLiteral("Mirror red → blue"));
    mirror_->setAutoRaise(true);
    programsHead->addWidget(mirror_);
    addProgram_ = makeButton(QStringLiteral("Add"), ButtonVariant::text, this);
    addProgram_->setObjectName(QStringLiteral("addProgram"));
    addProgram_->setIcon(Icons::icon(QStringLiteral("add"), primary));
    programsHead->addWidget(addProgram_);
    layout->addLayout(programsHead);
    // An empty slot between the heading and the traits; rebuildCards() fills it later, so the
    // cards land here and not at the end of the form.
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(8);
    layout->addLayout(cardsLayout_);

    layout->addWidget(new Divider(this));
    traits_ = new TraitsSection(this);
    layout->addWidget(traits_);

    layout->addSpacing(6);
    layout->addWidget(new Divider(this));
    layout->addWidget(fieldCaption(QStringLiteral("Notes"), this));
    notes_ = notesField(QStringLiteral("Notes"), 2, this);
    notes_->setAccessibleName(QStringLiteral("Notes"));
    layout->addWidget(notes_);

    // The number controls report a wanted value without keeping it, so refresh() is what makes
    // them show it. It runs before the signal, so listeners find the controls and inputs() in
    // agreement.
    auto edited = [this] {
        refresh();
        Q_EMIT changed();
    };
    // The activated signal comes from a member's choice, not from setCurrentIndex(), so refilling
    // the list cannot loop back here. The text is read before edited() clears and refills the
    // list.
    connect(drivetrain_, &QComboBox::activated, this, [this, edited](int i) {
        inputs_.drivetrain = drivetrain_->itemText(i);
        edited();
    });
    connect(intake_, &QComboBox::activated, this, [this, edited](int i) {
        inputs_.intake = intake_->itemText(i);
        edited();
    });
    connect(climb_, &Counter::changed, this, [this, edited](int v) {
        inputs_.climbLevel = v;
        edited();
    });
    connect(role_, &SegmentedButton::activated, this, [this, edited](int) {
        inputs_.role = role_->currentValue().toString();
        edited();
    });
    connect(autoCap_, &Counter::changed, this, [this, edited](int v) {
        inputs_.autoCapability = v;
        edited();
    });
    // Arrives with each valid keystroke. The refresh that follows leaves the text alone while the
    // field has the focus.
    connect(estAuto_, &KeypadInput::changed, this, [this, edited](qint64 v) {
        inputs_.estAutoFuel = v;
        edited();
    });
    connect(estTeleop_, &KeypadInput::changed, this, [this, edited](qint64 v) {
        inputs_.estTeleopFuel = v;
        edited();
    });
    // Mirroring may replace the whole list, so it goes through setPrograms(), which rebuilds the
    // cards and emits changed().
    connect(mirror_, &QToolButton::clicked, this, [this] { setPrograms(mirrorRedToBlue(inputs_.programs)); });
    connect(addProgram_, &QPushButton::clicked, this, [this] {
        QList<AutoProgram> programs = inputs_.programs;
        programs.append(AutoProgram());
        setPrograms(programs);
    });
    // A QCoro task starts at once and runs on after its returned handle is dropped, so nothing
    // needs to hold it.
    connect(traits_, &TraitsSection::addRequested, this, [this] { pickTrait(this); });
    // Removal shifts the later indexes, so the rows are set again from the shortened list. An
    // index out of range removes nothing, yet changed() is still emitted.
    connect(traits_, &TraitsSection::removeRequested, this, [this, edited](int index) {
        QList<RobotTrait> traits = inputs_.traits;
        if (index >= 0 && index < traits.size())
            traits.removeAt(index);
        inputs_.traits = traits;
        traits_->setTraits(inputs_.traits);
        edited();
    });
    connect(traits_, &TraitsSection::changed, this, [this, edited](int index, const QString &value) {
        QList<RobotTrait> traits = inputs_.traits;
        // The template id stays; just the value is replaced.
        if (index >= 0 && index < traits.size())
            traits[index] = RobotTrait{traits.at(index).templateId, value};
        // The row shows the value already: rebuilt, it would take the focus from the member.
        inputs_.traits = traits;
        edited();
    });
    // The comparison keeps a textChanged that brings no new text from being reported as an edit.
    // No refresh() is needed, as no other control depends on the notes.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (inputs_.notes == notes_->toPlainText())
            return;
        inputs_.notes = notes_->toPlainText();
        Q_EMIT changed();
    });
    // Gives the controls their first values and button states, and makes the first tab order, from
    // a default PitInputs.
    setInputs(inputs_);
}

// Replaces everything, cards and trait rows included, so a field being typed in there loses its
// focus. Meant for loading a report, not for answering changed().
void PitInputsEditor::setInputs(const PitInputs &inputs)
{
    inputs_ = inputs;
    rebuildCards();
    traits_->setTraits(inputs_.traits);
    refresh();
}

// Writes the stored values to the controls that stand for a single value. It runs after most
// edits, so it must not rebuild cards or trait rows.
void PitInputsEditor::refresh()
{
    refreshChoices();
    climb_->setValue(inputs_.climbLevel);
    {
        const QSignalBlocker block(role_);
        // A role that matches no segment, such as an empty one, clears the selection instead of
        // leaving the previous role lit.
        if (!role_->setCurrentValue(inputs_.role))
            role_->setCurrentIndex(-1);
    }
    autoCap_->setValue(int(inputs_.autoCapability));
    estAuto_->setValue(inputs_.estAutoFuel);
    estTeleop_->setValue(inputs_.estTeleopFuel);
    // setPlainText() moves the cursor to the start and drops the undo history, so it is skipped
    // when the text already matches.
    if (notes_->toPlainText() != inputs_.notes) {
        const QSignalBlocker block(notes_);
        notes_->setPlainText(inputs_.notes);
    }
}

void PitInputsEditor::refreshChoices()
{
    fillChoices(drivetrain_, drivetrainChoices(), inputs_.drivetrain);
    fillChoices(intake_, intakeChoices(), inputs_.intake);
}

// The way in for changes to the number or order of programs. The cards are rebuilt before the
// signal, so a listener sees programCards() in step with inputs().
void PitInputsEditor::setPrograms(QList<AutoProgram> programs)
{
    inputs_.programs = std::move(programs);
    rebuildCards();
    Q_EMIT changed();
}

// Makes one card per program, in list order. Titles come from the position: with the second of
// three removed, "Program 3" returns as "Program 2".
void PitInputsEditor::rebuildCards()
{
    for (AutoProgramCard *card : std::as_const(cards_)) {
        cardsLayout_->removeWidget(card);
        card->hide();
        // The call may come from a signal of this very card, as when its program is removed, so it
        // must live until that signal has returned. Hiding it keeps it from showing until then.
        card->deleteLater();
    }
    cards_.clear();
    for (int i = 0; i < inputs_.programs.size(); ++i) {
        auto *card =
            new AutoProgramCard(inputs_.programs.at(i), QStringLiteral("Program ") + QString::number(i + 1), this);
        // The card is updated in place, so its notes field keeps the focus while typing.
        connect(card, &AutoProgramCard::changed, this, [this, card](const AutoProgram &program) {
            // The position is looked up when the signal comes, not captured when the card is made.
            // A card already replaced but not yet deleted gives -1 and is ignored.
            const qsizetype at = cards_.indexOf(card);
            if (at < 0 || at >= inputs_.programs.size())
                return;
            QList<AutoProgram> programs = inputs_.programs;
            programs[at] = program;
            inputs_.programs = programs;
            card->setProgram(program);
            Q_EMIT changed();
        });
        connect(card, &AutoProgramCard::removeRequested, this, [this, card] {
            const qsizetype at = cards_.indexOf(card);
            if (at < 0 || at >= inputs_.programs.size())
                return;
            QList<AutoProgram> programs = inputs_.programs;
            programs.removeAt(at);
            setPrograms(programs);
        });
        cardsLayout_->addWidget(card);
        cards_.append(card);
    }
    // Made after the fields below them, the cards would come after Notes and Submit.
    keepTabOrder(this);
}

// Static, with a guarded pointer held in the coroutine, because the editor can be destroyed while
// the picker is open.
QCoro::Task<void> PitInputsEditor::pickTrait(QPointer<PitInputsEditor> self)
{
    if (!self)
        co_return;
    const std::optional<RobotTrait> trait = co_await TraitPickerSheet::pick(self);
    // The pointer is checked again after the wait; no trait means nothing was picked.
    if (!self || !trait)
        co_return;
    // Read after the wait, so trait edits made while the picker was open are kept and the new one
    // goes to the end.
    QList<RobotTrait> traits = self->inputs_.traits;
    traits.append(*trait);
    self->inputs_.traits = traits;
    self->traits_->setTraits(traits);
    Q_EMIT self->changed();
}

} // namespace quorvel
