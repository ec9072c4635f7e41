/*
 * Shows a searchable list of teams to tick and reports each tick to the caller. The sheet holds
 * the teams, its own copy of the selection and the search text, and refresh rebuilds the badge and
 * the whole list from these three. Typing and ticking both end there: a row knows only its own
 * callback, which leads to toggle, which changes the selection, informs the caller and refreshes.
 * Rows are therefore replaced, never updated.
 */
#include "screens/analytics/team_picker_sheet.h"

#include "logic/compare_view.h"
#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// One team of the picker: the mark, "Team N" and its average and matches; a stop, ticked or
// unticked by Enter or Space. A row greyed at the limit stays a stop where those keys do nothing:
// Down and Space at the limit land there, rather than stay on the team just ticked and untick it.
class PickerRow : public QFrame {
public:
    // Everything a row shows is fixed here, including whether it can be taken.
    PickerRow(const TeamStats &stats, bool selected, bool takeable, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , takeable_(takeable)
        , onTap_(std::move(onTap))
    {
        const ColorScheme &scheme = AppTheme::current().scheme;
        // The sheet finds its rows by this object name and reads the properties below to learn
        // their team and state. Changing a name here breaks listedTeams, row, the Enter key in the
        // search and the handing on of the focus.
        setObjectName(QStringLiteral("pickerRow"));
        setProperty("teamNumber", stats.teamNumber);
        setProperty("picked", selected);
        setProperty("takeable", takeable);
        setCursor(takeable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        pressableByKeys(this, [this] { tap(); });
        rowsWalkedByArrows(this);
        const double opacity = takeable ? 1.0 : 0.4;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(14);
        auto *mark = new QLabel(this);
        mark->setPixmap(Icons::pixmap(selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                      22, faded(selected ? scheme.primary : scheme.onSurfaceVariant, opacity)));
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(styledLabel(QStringLiteral("Team ") + stats.teamNumber, TextStyle::body,
                                     selected ? QFont::DemiBold : QFont::Normal, faded(scheme.onSurface, opacity), this));
        texts->addWidget(styledLabel(analytics::pickerSubtitle(stats), TextStyle::bodySmall, QFont::Normal,
                                     faded(scheme.onSurfaceVariant, opacity), this));
        row->addLayout(texts, 1);
    }

protected:
    // QWidget's own handler would ignore the press and let it pass on to the widgets behind the
    // row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left button released inside the row counts, so a press can be called off by
        // sliding away from it. The tap replaces the list, this row included, but the old list is
        // deleted later, which is why the base class can still be called afterwards.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    // Mouse and keyboard both arrive here, so this one check keeps a greyed row from doing
    // anything.
    void tap()
    {
        if (takeable_ && onTap_)
            onTap_();
    }

    bool takeable_;
    std::function<void()> onTap_;
};

} // namespace

TeamPickerSheet::TeamPickerSheet(QList<TeamStats> stats, QStringList selected,
                                 std::function<void(const QString &)> onToggle, QWidget *parent)
    : QWidget(parent)
    , stats_(std::move(stats))
    , selected_(std::move(selected))
    , onToggle_(std::move(onToggle))
{
    setObjectName(QStringLiteral("teamPickerSheet"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 0, 20, 0);
    head->addWidget(styledLabel(QStringLiteral("Select Teams"), TextStyle::titleLarge, QFont::Bold, QColor(), this), 1);
    badge_ = styledLabel(QString(), TextStyle::labelSmall, QFont::Bold, QColor(), this);
    badge_->setObjectName(QStringLiteral("pickerBadge"));
    head->addWidget(badge_);
    layout->addLayout(head);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setPlaceholderText(QStringLiteral("Search team number…"));
    search_->addAction(Icons::icon(QStringLiteral("search"), scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        query_ = text;
        refresh();
    });
    // Enter in the search ticks or unticks the first team it lists, as a tap on its row does.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        const QStringList listed = listedTeams();
        // The row is looked up for its takeable flag because toggle does not check the limit
        // itself.
        QWidget *first = listed.isEmpty() ? nullptr : row(listed.first());
        if (first && first->property("takeable").toBool())
            toggle(listed.first());
    });
    layout->addWidget(new Divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll_, 1);
    // It repeats what the member typed: two lines at most, never wider than the sheet.
    noMatch_ = cutLabel(QString(), TextStyle::body, QFont::Normal, scheme.onSurfaceVariant, this, 2);
    noMatch_->setObjectName(QStringLiteral("pickerNoMatch"));
    noMatch_->setAlignment(Qt::AlignHCenter);
    noMatch_->setContentsMargins(0, 28, 0, 28);
    layout->addWidget(noMatch_);
    // Comes last, since it fills the badge, the scroll area and the no-match label made above.
    refresh();
}

// The limit is set here and not in the constructor because the sheet has to be in its window
// before the height means anything. A window 800 high gives the list at most 440.
void TeamPickerSheet::showEvent(QShowEvent *event)
{
    // The list takes at most 55 % of the window's height.
    if (QWidget *top = window())
        scroll_->setMaximumHeight(int(top->height() * 0.55));
    QWidget::showEvent(event);
}

// The caller gets only the team number, not whether it is now ticked, so it has to flip its own
// selection in step. Whether the team may be taken must be checked before calling.
void TeamPickerSheet::toggle(const QString &teamNumber)
{
    selected_ = analytics::pickerToggled(selected_, teamNumber);
    if (onToggle_)
        onToggle_(teamNumber);
    refresh();
}

void TeamPickerSheet::refresh()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    // At the limit the badge turns to the error colours, while the rows ask pickerRowEnabled one
    // by one whether they can still be tapped.
    const bool full = selected_.size() >= analytics::kMaxCompared;
    badge_->setText(analytics::pickerBadgeText(selected_.size()));
    badge_->setProperty("full", full);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;")
                              .arg(cssColor(full ? scheme.errorContainer : scheme.primaryContainer),
                                   cssColor(full ? scheme.onErrorContainer : scheme.onPrimaryContainer)));

    const QList<TeamStats> listed = analytics::pickerMatches(stats_, query_);
    // A row pressed by the keyboard is made anew: the focus goes on to the new one.
    QWidget *focused = QApplication::focusWidget();
    // Must be read before the lists are swapped, as the old row loses the focus then. It stays
    // empty on the first call and while the search field has the focus, so typing is not
    // interrupted.
    const QString focusedTeam =
        rows_ && focused && rows_->isAncestorOf(focused) ? focused->property("teamNumber").toString() : QString();
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TeamStats &team : listed) {
        const QString number = team.teamNumber;
        // The callback sits in a row whose deletion may be delayed. The guarded pointer turns null
        // if the sheet goes first, and the tap then does nothing.
        QPointer<TeamPickerSheet> self(this);
        column->addWidget(new PickerRow(team, selected_.contains(number),
                                        analytics::pickerRowEnabled(selected_, number),
                                        [self, number] {
                                            if (self)
                                                self->toggle(number);
                                        },
                                        rows));
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    column->addStretch(1);
    // The row that was tapped may be the caller: the old list goes later.
    if (QWidget *old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(rows);
    // row and listedTeams search rows_, so it has to point to the new list before the focus is
    // restored below. If the team no longer matches the search, row returns null and the focus is
    // not passed on.
    rows_ = rows;
    keepTabOrder(rows);
    if (QWidget *again = focusedTeam.isEmpty() ? nullptr : row(focusedTeam))
        again->setFocus(Qt::OtherFocusReason);
    // Exactly one of the list and the no-match text is switched on.
    scroll_->setVisible(!listed.isEmpty());
    noMatch_->setVisible(listed.isEmpty());
    noMatch_->setText(listed.isEmpty() ? analytics::pickerNoMatchText(query_) : QString());
}

// The teams on display, in list order, read from the rows themselves. Empty while the no-match
// text stands in for the list.
QStringList TeamPickerSheet::listedTeams() const
{
    QStringList numbers;
    // Asks whether the list would show if the sheet did, so the answer is right even before the
    // sheet itself is on screen.
    if (rows_ && scroll_->isVisibleTo(this))
        for (QWidget *row : rows_->findChildren<QWidget *>(QStringLiteral("pickerRow")))
            numbers.append(row->property("teamNumber").toString());
    return numbers;
}

// Returns null when the team is not among the current rows or no list has been built yet. The
// pointer is good only until the next refresh, which replaces the rows.
QWidget *TeamPickerSheet::row(const QString &teamNumber) const
{
    if (!rows_)
        return nullptr;
    for (QWidget *row : rows_->findChildren<QWidget *>(QStringLiteral("pickerRow")))
        if (row->property("teamNumber").toString() == teamNumber)
            return row;
    return nullptr;
}

// Gives an empty string while teams are listed, so a caller can tell the two states apart by the
// text alone.
QString TeamPickerSheet::noMatchText() const { return noMatch_->isVisibleTo(this) ? noMatch_->text() : QString(); }

// The teams and the selection are copied into the sheet, so later changes on the caller's side do
// not show in it. Ticks come back one at a time through onToggle, while the sheet is still open.
BottomSheet *showTeamPickerSheet(QWidget *context, const QList<TeamStats> &stats, const QStringList &selected,
                                 std::function<void(const QString &)> onToggle)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    return BottomSheet::open(context, new TeamPickerSheet(stats, selected, std::move(onToggle)), options);
}

} // namespace quorvel
