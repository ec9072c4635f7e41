/*
 * Builds the form that leads from the scoreboard to a scouting form and opens it in a bottom
 * sheet. The two fields hold the only input; no score of the match passes through here. Enter
 * leads from the team field to the match field and on to "Scout". Clicking "Scout" reads both
 * fields, closes the sheet and then navigates, in that order, while "Cancel" just closes it.
 */
#include "screens/scoreboard/scoreboard_save_sheet.h"

#include "app/navigator.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/session_shown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <optional>

namespace quorvel {

namespace {

// A labelled field for a number: the label above, a field that asks for a digit keyboard.
QLineEdit *numberField(const QString &label, const QString &objectName, QWidget *content, QHBoxLayout *row)
{
    // The field belongs to `content`, and its column joins `row` with stretch 1, so two fields
    // made this way share the width equally.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(styledLabel(label, TextStyle::bodySmall, QFont::Medium, scheme().onSurfaceVariant, content));
    auto *field = new QLineEdit(content);
    field->setObjectName(objectName);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // The desktop's stand-in for a number keyboard: digits, with blanks around them allowed.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The pattern also matches an empty text, which matters because QLineEdit emits returnPressed
    // only for acceptable input: Enter moves on from an empty field too. " 254 " is accepted,
    // "25a" and "2 54" are not. The number stays text, so leading zeros survive.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d*\\s*")), field));
    column->addWidget(field);
    row->addLayout(column, 1);
    return field;
}

// Blanks alone count as no input: "  254 " gives "254", while "   " gives nullopt, so the scouting
// form does not get an empty string as a number.
std::optional<QString> trimmedOrAbsent(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// The outcome arrives through the click handlers below, not through a return value; `context`
// serves only to open the sheet.
void openScoreboardSaveSheet(QWidget *context, Navigator &navigator)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("createMatchReportSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new QLabel(content);
    icon->setPixmap(Icons::pixmap(QStringLiteral("assignment"), 24, scheme().primary));
    header->addWidget(icon);
    QLabel *title =
        styledLabel(QStringLiteral("Create Match Report"), TextStyle::titleLarge, QFont::Bold, QColor(), content);
    title->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(title, 1);
    layout->addLayout(header);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    QLineEdit *team = numberField(QStringLiteral("Team Number"), QStringLiteral("teamNumberField"), content, fields);
    QLineEdit *match = numberField(QStringLiteral("Match Number"), QStringLiteral("matchNumberField"), content, fields);
    layout->addLayout(fields);
    // Enter in the team field moves on; in the match field it ends the input, and the focus goes
    // on to "Scout" (made below), where the next Enter scouts.
    QObject::connect(team, &QLineEdit::returnPressed, match, [match] { match->setFocus(Qt::TabFocusReason); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined, content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *scout = makeButton(QStringLiteral("Scout"), ButtonVariant::filled, content);
    scout->setObjectName(QStringLiteral("scoutButton"));
    scout->setIcon(Icons::icon(QStringLiteral("assignment"), scheme().onPrimary));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(scout, 1);
    layout->addLayout(buttons);
    QObject::connect(match, &QLineEdit::returnPressed, scout, [scout] { scout->setFocus(Qt::TabFocusReason); });

    // The content is built before its sheet is opened, so the buttons look the sheet up when they
    // are clicked.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
        if (BottomSheet *sheet = BottomSheet::of(content))
            sheet->closeWith();
    });
    // The sheet can stay open for any length of time. Should the navigator be destroyed meanwhile,
    // this pointer turns null and "Scout" only closes the sheet.
    QPointer<Navigator> target(&navigator);
    QObject::connect(scout, &QPushButton::clicked, content, [content, team, match, target] {
        // Both texts are copied out before the sheet closes, because the fields may go with it.
        const std::optional<QString> teamNumber = trimmedOrAbsent(team->text());
        const std::optional<QString> matchNumber = trimmedOrAbsent(match->text());
        if (QWidget *focused = content->focusWidget())
            focused->clearFocus();
        if (BottomSheet *sheet = BottomSheet::of(content))
            sheet->closeWith();
        // Last: the shell may replace the scoreboard page while this runs.
        if (target)
            target->navigateToScoutingForm(teamNumber, matchNumber);
    });

    guardTypedText(content, QStringLiteral("the new match report"));
    keepWithAccount(content);
    BottomSheet::open(context, content);
    // Done once the content is in its sheet, so typing starts in the team number without a click
    // first.
    team->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
