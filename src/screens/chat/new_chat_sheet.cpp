/*
 * Builds the teammate picker and hands back what was picked as the result of an awaited call. The
 * constructor makes the member rows once; a search afterwards only hides or shows them, so the
 * choice, a set of ids, does not depend on the filter. In group mode a change of the choice goes
 * through setChosen to refreshChoice, which redraws ticks, chips and the create button from that
 * set. A finished draft leaves by the drafted signal, which open() turns into closing the bottom
 * sheet with the draft as its answer.
 */
#include "screens/chat/new_chat_sheet.h"

#include "screens/chat/new_chat_sheet_rows.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_sheet_parts.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/capped_scroll_area.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/discard.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"

#include <QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The member list never takes more than this share of the window's height.
constexpr double kListHeightShare = 0.5;

QLineEdit *iconField(const QString &icon, const QString &hint, const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(hint);
    field->addAction(Icons::icon(icon), QLineEdit::LeadingPosition);
    field->setClearButtonEnabled(true);
    childMenusHighlightFirstOnKey(field);
    return field;
}

} // namespace

// Direct mode leaves groupName_, chips_, chipArea_ and create_ null, so code that uses them has to
// check the mode or the pointer first.
NewChatSheet::NewChatSheet(NewChatMode mode, QList<RosterMember> members, QWidget *parent)
    : QWidget(parent)
    , mode_(mode)
    , offered_(std::move(members))
{
    setObjectName(QStringLiteral("newChatSheet"));
    const bool group = mode_ == NewChatMode::groupChat;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(10);
    buildHeader(column);

    search_ = iconField(QStringLiteral("search"),
                        group ? QStringLiteral("Search usernames to add") : QStringLiteral("Search teammate usernames"),
                        "newChatSearch", this);
    connect(search_, &QLineEdit::textChanged, this, &NewChatSheet::applySearch);
    column->addWidget(search_);

    if (group) {
        groupName_ = iconField(QStringLiteral("edit"), QStringLiteral("Optional group name"), "newChatGroupName", this);
        column->addWidget(groupName_);
        // The search is only a filter: the name is what a close would lose.
        new TypedChanges(this, QStringLiteral("the new group's name"), textChangedFrom({groupName_}));

        auto *chipScroll = new QScrollArea(this);
        chipScroll->setObjectName(QStringLiteral("newChatChips"));
        chipScroll->setFrameShape(QFrame::NoFrame);
        chipScroll->setWidgetResizable(true);
        chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Fixed, because refreshChoice works out the exact height each time the chips change.
        chipScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *strip = new QWidget(chipScroll);
        chips_ = new QHBoxLayout(strip);
        chips_->setContentsMargins(0, 0, 0, 0);
        chips_->setSpacing(8);
        chipScroll->setWidget(strip);
        chipScroll->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget switches the widget's background fill on, so this has to come
        // after it; set earlier, it would be undone.
        strip->setAutoFillBackground(false);
        column->addWidget(chipScroll);
        chipArea_ = chipScroll;
    }

    auto *list = new CappedScrollArea(parent ? parent->window() : nullptr, kListHeightShare, this);
    list->setObjectName(QStringLiteral("newChatMemberList"));
    auto *rows = new QWidget(list);
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    // The order of the rows is settled here, since applySearch only hides and shows them. A member
    // that the empty search leaves out gets no row and no later search can bring one up. Ids are
    // expected to be unique: with a repeated id, rows_ would keep just the later row while
    // orderedRows_ held both.
    for (const RosterMember &member : newchat::shownMembers(offered_, QString())) {
        auto *row = new MemberPickRow(member, group, rows);
        connect(row, &MemberPickRow::tapped, this, &NewChatSheet::tapMember);
        rows_.insert(member.id, row);
        orderedRows_.append(row);
        rowsLayout_->addWidget(row);
    }
    // Takes up the spare height, so that a few matches stay at the top instead of spreading out.
    rowsLayout_->addStretch(1);
    list->setWidget(rows);
    list->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    listArea_ = list;
    column->addWidget(list, 1);

    noMatch_ = styledLabel(QStringLiteral("No teammate usernames match your search."), TextStyle::body, QFont::Normal,
                           AppTheme::current().scheme.onSurfaceVariant, this);
    noMatch_->setObjectName(QStringLiteral("newChatNoMatch"));
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setContentsMargins(0, 24, 0, 24);
    column->addWidget(noMatch_);

    if (group) {
        create_ = makeButton(QString(), ButtonVariant::filled, this);
        create_->setObjectName(QStringLiteral("newChatCreate"));
        create_->setIcon(Icons::icon(QStringLiteral("send"), AppTheme::current().scheme.onPrimary));
        connect(create_, &QPushButton::clicked, this, &NewChatSheet::submitGroup);
        column->addWidget(create_);
    }
    // Both run last because they use the list, the no-match label and, in group mode, the chip
    // area and the button without null checks. They also set the starting state: every row gets an
    // explicit shown or hidden flag, and the empty chip area is hidden.
    applySearch();
    refreshChoice();
}

// Has to be called before other widgets are added, as the column stacks them in the order of the
// calls.
void NewChatSheet::buildHeader(QVBoxLayout *column)
{
    const bool group = mode_ == NewChatMode::groupChat;
    column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(group ? QStringLiteral("group_add") : QStringLiteral("person_add"), 24,
                                  AppTheme::current().scheme.primary));
    titleRow->addWidget(icon);
    QLabel *title = styledLabel(group ? QStringLiteral("New group chat") : QStringLiteral("New direct message"),
                                TextStyle::titleMedium, QFont::DemiBold, QColor(), this);
    title->setObjectName(QStringLiteral("newChatTitle"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
}

// Asks isHidden, the row's own flag set by applySearch. isVisible would also be false while a
// parent is not on screen, so the answer would be empty before the sheet is shown.
QStringList NewChatSheet::shownMemberIds() const
{
    QStringList ids;
    for (MemberPickRow *row : orderedRows_)
        if (!row->isHidden())
            ids.append(row->userId());
    return ids;
}

QStringList NewChatSheet::chipLabels() const
{
    QStringList labels;
    if (!chips_)
        return labels;
    // The layout ends with a stretch, whose widget() is null and fails the cast. With two members
    // chosen it counts three items and gives two labels.
    for (int i = 0; i < chips_->count(); ++i)
        if (auto *chip = qobject_cast<Chip *>(chips_->itemAt(i)->widget()))
            labels.append(chip->text());
    return labels;
}

// Leaves chosen_ alone, so a member filtered out stays chosen. The list and the no-match label
// swap places: exactly one of them is unhidden after each call.
void NewChatSheet::applySearch()
{
    QSet<QString> shown;
    for (const RosterMember &member : newchat::shownMembers(offered_, search_->text()))
        shown.insert(member.id);
    for (MemberPickRow *row : std::as_const(orderedRows_))
        row->setHidden(!shown.contains(row->userId()));
    listArea_->setHidden(shown.isEmpty());
    noMatch_->setHidden(!shown.isEmpty());
}

// Direct mode reports the draft and never touches chosen_. In group mode the same tap toggles: a
// first tap adds the id, a second takes it out.
void NewChatSheet::tapMember(const QString &userId)
{
    if (mode_ == NewChatMode::directMessage) {
        Q_EMIT drafted(newchat::directMessageDraft(userId));
        return;
    }
    setChosen(userId, !chosen_.contains(userId));
}

// The one place where chosen_ changes. Repeating a call with the same arguments leaves the set as
// it was.
void NewChatSheet::setChosen(const QString &userId, bool chosen)
{
    if (chosen)
        chosen_.insert(userId);
    else
        chosen_.remove(userId);
    refreshChoice();
}

void NewChatSheet::refreshChoice()
{
    if (mode_ != NewChatMode::groupChat)
        return;
    // Ticking a box from code does not emit clicked, so this cannot come back as another tap.
    for (MemberPickRow *row : std::as_const(orderedRows_))
        row->setChecked(chosen_.contains(row->userId()));

    // Chips in the order the members were offered; chosen ones stay while a search hides them.
    // The old ones go later, not now: the change may come from a key or a click on one of them.
    while (QLayoutItem *item = chips_->takeAt(0)) {
        discard(item->widget());
        // takeAt hands over the layout item, which is freed here; deleting it does not delete the
        // chip it held.
        delete item;
    }
    int chipHeight = 0;
    for (const RosterMember &member : std::as_const(offered_)) {
        if (!chosen_.contains(member.id))
            continue;
        auto *chip = new Chip(newchat::memberLabel(member));
        // Polished before it is measured, so the size hint already reflects the style.
        chip->ensurePolished();
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
        chip->setObjectName(QStringLiteral("newChatChip"));
        chip->setSelectable(false);
        chip->setCloseable(true);
        // The handler keeps its own copy of the id and asks for removal outright rather than a
        // toggle, so closing a chip can never add the member back.
        connect(chip, &Chip::closeClicked, this, [this, id = member.id] { setChosen(id, false); });
        chips_->addWidget(chip);
    }
    chips_->addStretch(1);
    chipArea_->setHidden(chosen_.isEmpty());
    keepTabOrder(chipArea_);
    // Room for the chips and for the scroll bar that a long row brings.
    auto *area = static_cast<QScrollArea *>(chipArea_);
    // The tallest chip, the scroll bar and 4 pixels to spare: a chip of 32 and a bar of 14 give
    // 50. With nobody chosen the chip part is 0, but the area is hidden then.
    chipArea_->setFixedHeight(chipHeight + area->horizontalScrollBar()->sizeHint().height() + 4);

    // Counts the whole choice, including members that the current search hides.
    create_->setText(newchat::groupButtonLabel(chosen_.size()));
    create_->setEnabled(newchat::canCreateGroup(chosen_.size()));
}

// The mode check also keeps groupName_, null in direct mode, from being read. No signal goes out
// when groupChatDraft returns no draft.
void NewChatSheet::submitGroup()
{
    if (mode_ != NewChatMode::groupChat)
        return;
    if (const auto draft = newchat::groupChatDraft(chosen_, groupName_->text()))
        Q_EMIT drafted(*draft);
}

// After the wait only the local future's answer is used, not the sheet, the bottom sheet or
// anyWidget, as these may be gone by then.
QCoro::Task<std::optional<NewChatDraft>> NewChatSheet::open(QWidget *anyWidget, NewChatMode mode,
                                                            QList<RosterMember> members)
{
    auto *sheet = new NewChatSheet(mode, std::move(members), anyWidget->window());
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = false; // the sheet draws its own handle
    options.cornerRadius = 18;
    BottomSheet *bottom = BottomSheet::open(anyWidget, sheet, options);
    bottom->setObjectName(QStringLiteral("newChatBottomSheet"));
    QPointer<BottomSheet> guard(bottom);
    // With the bottom sheet as context, the connection ends when that is destroyed.
    connect(sheet, &NewChatSheet::drafted, bottom, [guard](const NewChatDraft &draft) {
        if (guard)
            guard->closeWith(QVariant::fromValue(draft));
    });
    sheet->search_->setFocus();
    const QFuture<QVariant> result = bottom->result();
    const QVariant answer = co_await result;
    // An answer that holds no draft, such as an invalid one, counts as dismissed.
    if (!answer.isValid() || !answer.canConvert<NewChatDraft>())
        co_return std::nullopt;
    co_return answer.value<NewChatDraft>();
}

} // namespace quorvel
