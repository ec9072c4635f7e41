/*
 * Edits the inputs of one scouted match and holds them itself in inputs_. Each control except the
 * notes hands a small change to edit, which applies it, refreshes the controls and emits changed.
 * The notes handler stores its text directly. From outside, setInputs replaces everything and
 * refreshes without emitting changed itself, so loading a report does not go through the edit
 * path.
 */
#include "widgets/scouting/match_inputs_editor.h"

#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/fitted_text_edit.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/broken_parts_list.h"
#include "widgets/scouting/report_pieces.h"
#include "widgets/scouting/scouting_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvel {

// Tab moves the focus on to the next control instead of typing a tab into the notes.
QPlainTextEdit *notesField(const QString &hint, int lines, QWidget *parent)
{
    auto *field = new FittedTextEdit(lines, lines, parent);
    field->setObjectName(QStringLiteral("notesField"));
    field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    return field;
}

// allianceAsSection only affects the top: with it the alliance gets a heading, two chips sharing
// the full width and a divider; without it, a single line with the label on the left and the chips
// on the right.
MatchInputsEditor::MatchInputsEditor(bool allianceAsSection, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    red_ = new AllianceToggleChip(QStringLiteral("Red"), redAllianceColor(), this);
    blue_ = new AllianceToggleChip(QStringLiteral("Blue"), blueAllianceColor(), this);
    auto *chips = new QHBoxLayout;
    if (allianceAsSection) {
        layout->addWidget(sectionLabel(QStringLiteral("Alliance"), this));
        chips->addWidget(red_, 1);
        chips->addWidget(blue_, 1);
    } else {
        chips->addWidget(styledLabel(QStringLiteral("Alliance"), TextStyle::body, QFont::Normal, QColor(), this), 1);
        chips->addWidget(red_);
        chips->addWidget(blue_);
    }
    layout->addLayout(chips);
    if (allianceAsSection)
        layout->addWidget(new Divider(this));

    auto *autoHead = new QHBoxLayout;
    autoHead->addWidget(sectionLabel(QStringLiteral("Autonomous"), this));
    autoMark_ = styledLabel(QStringLiteral("(tower auto-filled)"), TextStyle::bodySmall, QFont::Normal,
                            AppTheme::current().scheme.tertiary, this);
    autoMark_->setObjectName(QStringLiteral("autoFilledMark"));
    // Hidden until setAutoFilledMark(true). The editor never shows or hides it because of an edit;
    // that is up to the owner.
    autoMark_->hide();
    autoHead->addWidget(autoMark_);
    autoHead->addStretch(1);
    layout->addLayout(autoHead);
    autoFuel_ = new KeypadInput(QStringLiteral("Fuel Scored"), this);
    autoFuel_->setObjectName(QStringLiteral("autoFuel"));
    canClimb_ = new ToggleRow(QStringLiteral("Can Climb"), this);
    canClimb_->setObjectName(QStringLiteral("canClimb"));
    autoSuccess_ = new ToggleRow(QStringLiteral("Auto Successful"), this);
    autoSuccess_->setObjectName(QStringLiteral("autoSuccessful"));
    layout->addWidget(autoFuel_);
    layout->addWidget(canClimb_);
    layout->addWidget(autoSuccess_);

    layout->addWidget(new Divider(this));
    layout->addWidget(sectionLabel(QStringLiteral("Teleop"), this));
    teleopFuel_ = new KeypadInput(QStringLiteral("Fuel Scored"), this);
    teleopFuel_->setObjectName(QStringLiteral("teleopFuel"));
    tower_ = new Counter(QStringLiteral("Tower Level (0–3)"), 0, 3, this);
    tower_->setObjectName(QStringLiteral("towerLevel"));
    layout->addWidget(teleopFuel_);
    layout->addWidget(tower_);

    layout->addWidget(new Divider(this));
    layout->addWidget(sectionLabel(QStringLiteral("Ratings"), this));
    // The order here is tied to the fields array further down and to the values array in refresh:
    // index 3 is "Driver Skill" in this list and driverSkill in both others. The loops run over
    // ratings_, so a name added only here would make them read past the end of those arrays.
    const QStringList names{QStringLiteral("Defense"), QStringLiteral("Support"), QStringLiteral("Agility"),
                            QStringLiteral("Driver Skill"), QStringLiteral("Human Player")};
    for (int i = 0; i < names.size(); ++i) {
        auto *rating = new RatingCounter(names.at(i), this);
        rating->setObjectName(QStringLiteral("rating") + QString::number(i));
        ratings_.append(rating);
        layout->addWidget(rating);
    }

    layout->addWidget(new Divider(this));
    layout->addWidget(sectionLabel(QStringLiteral("Deficiencies"), this));
    parts_ = new BrokenPartsList(this);
    layout->addWidget(parts_);
    disabled_ = new ToggleRow(QStringLiteral("Disabled"), this);
    disabled_->setObjectName(QStringLiteral("disabledToggle"));
    layout->addWidget(disabled_);

    layout->addWidget(new Divider(this));
    layout->addWidget(sectionLabel(QStringLiteral("Notes"), this));
    notes_ = notesField(QStringLiteral("Add notes…"), 3, this);
    layout->addWidget(notes_);

    connect(red_, &QPushButton::clicked, this,
            [this] { edit([](MatchInputs &i) { i.alliance = QStringLiteral("red"); }); });
    connect(blue_, &QPushButton::clicked, this,
            [this] { edit([](MatchInputs &i) { i.alliance = QStringLiteral("blue"); }); });
    connect(autoFuel_, &KeypadInput::changed, this,
            [this](qint64 v) { edit([v](MatchInputs &i) { i.autoFuel = v; }); });
    connect(teleopFuel_, &KeypadInput::changed, this,
            [this](qint64 v) { edit([v](MatchInputs &i) { i.teleopFuel = v; }); });
    // edit has already stored the value and emitted changed when towerEdited goes out, so a
    // listener to the second signal sees the new inputs. The tower counter below keeps the same
    // order.
    connect(canClimb_, &ToggleRow::changed, this, [this](bool on) {
        edit([on](MatchInputs &i) { i.autoCanClimb = on; });
        Q_EMIT towerEdited();
    });
    connect(autoSuccess_, &ToggleRow::changed, this,
            [this](bool on) { edit([on](MatchInputs &i) { i.autoSuccessful = on; }); });
    connect(tower_, &Counter::changed, this, [this](int v) {
        edit([v](MatchInputs &i) { i.teleopTower = v; });
        Q_EMIT towerEdited();
    });
    // Pointers to members let one handler serve all the ratings: each connection captures the
    // field it writes.
    double MatchInputs::*fields[] = {&MatchInputs::defense, &MatchInputs::support, &MatchInputs::agility,
                                     &MatchInputs::driverSkill, &MatchInputs::humanPlayer};
    for (int k = 0; k < ratings_.size(); ++k) {
        double MatchInputs::*field = fields[k];
        connect(ratings_.at(k), &RatingCounter::changed, this,
                [this, field](double v) { edit([field, v](MatchInputs &i) { i.*field = v; }); });
    }
    // The check keeps a part from being listed twice, and the removal below drops all copies of a
    // name, even if the inputs came with duplicates. In both cases the refresh in edit gives the
    // new list back to parts_.
    connect(parts_, &BrokenPartsList::added, this, [this](const QString &name) {
        edit([name](MatchInputs &i) {
            if (!i.brokenParts.contains(name))
                i.brokenParts.append(name);
        });
    });
    connect(parts_, &BrokenPartsList::removed, this,
            [this](const QString &name) { edit([name](MatchInputs &i) { i.brokenParts.removeAll(name); }); });
    connect(disabled_, &ToggleRow::changed, this, [this](bool on) { edit([on](MatchInputs &i) { i.disabled = on; }); });
    // Does not go through edit, since the field already shows the text. textChanged can also fire
    // when the plain text is the same as before; the comparison keeps that from counting as an
    // edit.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (inputs_.notes == notes_->toPlainText())
            return;
        inputs_.notes = notes_->toPlainText();
        Q_EMIT changed();
    });
    refresh();
}

void MatchInputsEditor::setInputs(const MatchInputs &inputs)
{
    inputs_ = inputs;
    refresh();
}

void MatchInputsEditor::setAutoFilledMark(bool on) { autoMark_->setVisible(on); }

// Asks isHidden rather than isVisible, which would be false whenever the editor itself is not on
// screen, even with the mark switched on.
bool MatchInputsEditor::autoFilledMark() const { return !autoMark_->isHidden(); }

// The order matters: inputs_ is changed first, the controls follow, and changed comes last, so
// that listeners find the inputs and the controls in agreement.
void MatchInputsEditor::edit(const std::function<void(MatchInputs &)> &change)
{
    change(inputs_);
    refresh();
    Q_EMIT changed();
}

// Writes inputs_ into every control, whichever one was edited, so a change that touches several
// fields needs no extra code.
void MatchInputsEditor::refresh()
{
    // Each chip is compared with its own name, so an alliance that is neither "red" nor "blue"
    // leaves both unselected.
    red_->setSelected(inputs_.alliance == QLatin1String("red"));
    blue_->setSelected(inputs_.alliance == QLatin1String("blue"));
    autoFuel_->setValue(inputs_.autoFuel);
    canClimb_->setValue(inputs_.autoCanClimb);
    autoSuccess_->setValue(inputs_.autoSuccessful);
    teleopFuel_->setValue(inputs_.teleopFuel);
    tower_->setValue(int(inputs_.teleopTower));
    // Same order as the names and fields in the constructor.
    const double values[] = {inputs_.defense, inputs_.support, inputs_.agility, inputs_.driverSkill,
                             inputs_.humanPlayer};
    for (int k = 0; k < ratings_.size(); ++k)
        ratings_.at(k)->setValue(values[k]);
    // Setting the parts rebuilds all their rows, so it is skipped when the list is unchanged, as
    // after an edit to a rating.
    if (parts_->selected() != inputs_.brokenParts)
        parts_->setSelected(inputs_.brokenParts);
    disabled_->setValue(inputs_.disabled);
    // setPlainText would put the cursor back at the start and clear the undo history, so it runs
    // only for a text that differs. The blocker keeps the new text from arriving at the notes
    // handler as if typed.
    if (notes_->toPlainText() != inputs_.notes) {
        const QSignalBlocker block(notes_);
        notes_->setPlainText(inputs_.notes);
    }
}

} // namespace quorvel
