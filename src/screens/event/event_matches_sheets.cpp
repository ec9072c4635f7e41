/*
 * Builds the content of four bottom sheets for a match and hands each one to BottomSheet::open. An
 * opener fills one column from top to bottom, using shared helpers for the title, the alliance
 * rows, the robot cards and the buttons. Button and card clicks go through closeThen, which closes
 * the sheet first and then runs the caller's callback, so a callback can open the next sheet.
 * Nothing here stores state: the match is read while the sheet is built, and what a click needs
 * later is copied into its handler.
 */
#include "screens/event/event_matches_sheets.h"

#include "logic/match_list.h"
#include "screens/event/event_matches_cards.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The widget is made without a parent and its column layout comes back through `layout`, so
// callers pass a null pointer and may use it only after this call. The caller fills the column and
// passes the widget to BottomSheet::open.
QWidget *sheetContent(const QString &objectName, QVBoxLayout *&layout)
{
    auto *content = new QWidget;
    content->setObjectName(objectName);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);
    return content;
}

QLabel *sheetTitle(const QString &text, QWidget *parent)
{
    auto *title = styledLabel(text, TextStyle::titleLarge, QFont::Bold, QColor(), parent);
    title->setObjectName(QStringLiteral("sheetTitle"));
    return title;
}

// Runs `then` once the sheet holding `inside` has closed.
void closeThen(QWidget *inside, const std::function<void()> &then)
{
    // Any widget inside the sheet will do as the starting point. When no sheet is found around it,
    // the close is skipped but the callback still runs.
    if (BottomSheet *sheet = BottomSheet::of(inside))
        sheet->closeWith();
    // An empty function means a plain close, as for Close, Cancel and Done. Without the test,
    // calling an empty std::function would throw std::bad_function_call.
    if (then)
        then();
}

// "Close" (outlined) and "Scout Team" (filled, twice as wide).
void addSheetButtons(QWidget *content, QVBoxLayout *layout, std::function<void()> onScoutTeam)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QPushButton *close = makeButton(QStringLiteral("Close"), ButtonVariant::outlined, content);
    close->setObjectName(QStringLiteral("closeSheetButton"));
    QPushButton *scout = makeButton(QStringLiteral("Scout Team"), ButtonVariant::filled, content);
    scout->setObjectName(QStringLiteral("scoutTeamButton"));
    scout->setIcon(Icons::icon(QStringLiteral("assignment"), scheme().onPrimary));
    row->addWidget(close, 1);
    row->addWidget(scout, 2);
    layout->addSpacing(4);
    layout->addLayout(row);
    // `content` is also the connection's context object, so the handler is dropped together with
    // the widget it captures.
    QObject::connect(close, &QPushButton::clicked, content, [content] { closeThen(content, {}); });
    // The callback is moved into the handler because the click comes long after this function has
    // returned; the connection then owns it.
    QObject::connect(scout, &QPushButton::clicked, content,
                     [content, onScoutTeam = std::move(onScoutTeam)] { closeThen(content, onScoutTeam); });
}

// Red stands above blue, in the same order as in the robot picker. The upcoming and completed
// sheets share these rows.
void addAllianceRows(QWidget *content, QVBoxLayout *layout, const FrcMatch &match)
{
    layout->addWidget(new AllianceRow(QStringLiteral("Red"), match.redTeams, matchcolors::red(), content));
    layout->addWidget(new AllianceRow(QStringLiteral("Blue"), match.blueTeams, matchcolors::blue(), content));
}

// Two columns for an alliance of exactly two robots, three otherwise; 8 apart both ways.
QWidget *teamGrid(const QList<qint64> &teams, const QColor &color, const QString &alliance,
                  const std::function<void(qint64, QString)> &onTeam, QWidget *content)
{
    // The name depends on the exact text "Red"; any other alliance text gets the blue name. The
    // same text is later handed to `onTeam`, so it must stay one of the two words the header
    // promises.
    auto *grid = new QWidget(content);
    grid->setObjectName(alliance == QLatin1String("Red") ? QStringLiteral("redTeamGrid")
                                                         : QStringLiteral("blueTeamGrid"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const int columns = teams.size() == 2 ? 2 : 3;
    // Equal stretch gives the columns the same share of the width, even those without a card. A
    // lone robot therefore keeps about a third of the row instead of spreading over all of it.
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    for (qsizetype i = 0; i < teams.size(); ++i) {
        auto *card = new TeamSelectCard(teams.at(i), color, grid);
        // Cards fill row by row. With four robots there are three columns, so index 3 lands in row
        // 1, column 0; with two robots, index 1 lands in row 0, column 1.
        layout->addWidget(card, int(i / columns), int(i % columns));
        // Team, alliance and callback are captured by value, since the references passed in need
        // not outlive this call while the card can be clicked much later.
        QObject::connect(card, &QAbstractButton::clicked, content, [content, onTeam, team = teams.at(i), alliance] {
            // The wrapper turns the two-argument callback into the argument-free one closeThen
            // takes. The wrapper itself is never empty, so closeThen's own test cannot catch a
            // missing `onTeam`; that is tested inside.
            closeThen(content, [onTeam, team, alliance] {
                if (onTeam)
                    onTeam(team, alliance);
            });
        });
    }
    return grid;
}

} // namespace

void openUpcomingMatchSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText,
                            std::function<void()> onSetReminder, std::function<void()> onScoutTeam)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = sheetContent(QStringLiteral("upcomingMatchSheet"), layout);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(sheetTitle(matchLabel(match), content));
    // A match without a time still gets its line, ending in "TBD". The completed and reminder
    // sheets leave the line out instead.
    auto *time = styledLabel(QStringLiteral("Scheduled: ") + timeText.value_or(QStringLiteral("TBD")), TextStyle::body,
                             QFont::Normal, scheme().onSurfaceVariant, content);
    time->setObjectName(QStringLiteral("sheetTimeLine"));
    titles->addWidget(time);
    // The titles take all spare width, which pushes the bell to the right edge; it is aligned to
    // the top so it stays level with the title.
    head->addLayout(titles, 1);
    auto *bell = new QToolButton(content);
    bell->setObjectName(QStringLiteral("setReminderButton"));
    bell->setToolTip(QStringLiteral("Set reminder"));
    bell->setIcon(Icons::icon(QStringLiteral("notifications_active"), scheme().onPrimary));
    bell->setIconSize(QSize(20, 20));
    // A 20 px icon with 10 px padding on each side makes a 40 px box, and a radius of half that
    // draws a circle. Icon size, padding and radius have to change together.
    bell->setStyleSheet(
        QStringLiteral("QToolButton#setReminderButton { background: %1; border-radius: 20px; padding: 10px; }")
            .arg(scheme().primary.name()));
    head->addWidget(bell, 0, Qt::AlignTop);
    layout->addLayout(head);
    QObject::connect(bell, &QToolButton::clicked, content,
                     [content, onSetReminder = std::move(onSetReminder)] { closeThen(content, onSetReminder); });

    addAllianceRows(content, layout, match);
    addSheetButtons(content, layout, std::move(onScoutTeam));
    BottomSheet::open(context, content);
}

void openCompletedMatchSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText,
                             std::function<void()> onScoutTeam)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = sheetContent(QStringLiteral("completedMatchSheet"), layout);
    layout->addWidget(sheetTitle(matchLabel(match), content));

    // A missing score counts as 0, for display and for the comparison below. Both marks use a
    // strict "greater than", so 42 to 42 marks neither side, and 45 against a missing score marks
    // the first.
    const qint64 red = match.redScore.value_or(0);
    const qint64 blue = match.blueScore.value_or(0);
    auto *scores = new QHBoxLayout;
    scores->setSpacing(16);
    // This stretch and the one after the blue column centre the scores as a group.
    scores->addStretch(1);
    scores->addWidget(new ScoreColumn(QStringLiteral("RED"), red, matchcolors::red(), red > blue, content));
    scores->addWidget(
        styledLabel(QStringLiteral("vs"), TextStyle::body, QFont::Medium, scheme().onSurfaceVariant, content), 0,
        Qt::AlignVCenter);
    scores->addWidget(new ScoreColumn(QStringLiteral("BLUE"), blue, matchcolors::blue(), blue > red, content));
    scores->addStretch(1);
    layout->addLayout(scores);

    addAllianceRows(content, layout, match);
    if (timeText) {
        auto *played = styledLabel(QStringLiteral("Played: ") + *timeText, TextStyle::body, QFont::Normal,
                                   scheme().onSurfaceVariant, content);
        played->setObjectName(QStringLiteral("sheetTimeLine"));
        layout->addWidget(played);
    }
    addSheetButtons(content, layout, std::move(onScoutTeam));
    BottomSheet::open(context, content);
}

void openScoutTeamSheet(QWidget *context, const FrcMatch &match, std::function<void(qint64, QString)> onTeam)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = sheetContent(QStringLiteral("scoutTeamSheet"), layout);
    layout->addWidget(sheetTitle(QStringLiteral("Scout a Team"), content));
    auto *label = styledLabel(matchLabel(match), TextStyle::body, QFont::Normal, scheme().onSurfaceVariant, content);
    label->setObjectName(QStringLiteral("sheetMatchLabel"));
    layout->addWidget(label);

    layout->addWidget(new AllianceSectionLabel(QStringLiteral("Red Alliance"), matchcolors::red(), content));
    // `onTeam` is copied into the handlers of both grids, so it must not be moved into the first
    // one, or the blue cards would be left with an empty callback.
    layout->addWidget(teamGrid(match.redTeams, matchcolors::red(), QStringLiteral("Red"), onTeam, content));
    layout->addWidget(new AllianceSectionLabel(QStringLiteral("Blue Alliance"), matchcolors::blue(), content));
    layout->addWidget(teamGrid(match.blueTeams, matchcolors::blue(), QStringLiteral("Blue"), onTeam, content));

    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined, content);
    cancel->setObjectName(QStringLiteral("cancelSheetButton"));
    layout->addSpacing(4);
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeThen(content, {}); });
    BottomSheet::open(context, content);
}

void openReminderSheet(QWidget *context, const FrcMatch &match, const std::optional<QString> &timeText)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = sheetContent(QStringLiteral("reminderSheet"), layout);

    auto *bell = new QLabel(content);
    bell->setObjectName(QStringLiteral("reminderBell"));
    bell->setFixedSize(56, 56);
    bell->setAlignment(Qt::AlignCenter);
    bell->setPixmap(Icons::pixmap(QStringLiteral("notifications_active"), 28, scheme().onPrimaryContainer));
    // The radius is half the fixed 56 px side, which makes the background a circle; change both
    // together.
    bell->setStyleSheet(QStringLiteral("QLabel#reminderBell { background: %1; border-radius: 28px; }")
                            .arg(scheme().primaryContainer.name()));
    layout->addWidget(bell, 0, Qt::AlignHCenter);
    auto *title = sheetTitle(QStringLiteral("Set a Reminder"), content);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *label = styledLabel(matchLabel(match), TextStyle::body, QFont::Medium, QColor(), content);
    label->setObjectName(QStringLiteral("sheetMatchLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    if (timeText) {
        auto *time = styledLabel(QStringLiteral("Scheduled ") + *timeText, TextStyle::bodySmall, QFont::Normal,
                                 scheme().onSurfaceVariant, content);
        time->setObjectName(QStringLiteral("sheetTimeLine"));
        time->setAlignment(Qt::AlignCenter);
        layout->addWidget(time);
    }

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const int choices[] = {5, 10, 15, 30};
    // Two columns, filled row by row: 5 and 10 on the first row, then 15 (index 2) at row 1,
    // column 0 and 30 beside it. The loop bound must match the length of `choices`.
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new NotifyTimeCard(choices[i], content), i / 2, i % 2);
    layout->addSpacing(4);
    layout->addLayout(grid);

    QPushButton *done = makeButton(QStringLiteral("Done"), ButtonVariant::filled, content);
    done->setObjectName(QStringLiteral("reminderDoneButton"));
    layout->addWidget(done);
    QObject::connect(done, &QPushButton::clicked, content, [content] { closeThen(content, {}); });
    BottomSheet::open(context, content);
}

} // namespace quorvel
