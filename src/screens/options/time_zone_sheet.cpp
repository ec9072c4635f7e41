/*
 * Lists the time zones that match a search text, marks the current choice and reports the one
 * picked. Typing or clearing changes query_ and calls rebuild(), which refills the whole list;
 * each row carries its offset in item data. choose() turns a row back into an optional offset and
 * hands it to onSelected_. When the sheet is made through open(), that callback first tells the
 * caller and then closes the bottom sheet.
 */
#include "screens/options/time_zone_sheet.h"

#include "logic/time_zones.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Holds 0 both for an offset of 0 and for the device row, so it means something only together with
// kHasOffsetRole.
constexpr int kOffsetRole = Qt::UserRole;
constexpr int kHasOffsetRole = Qt::UserRole + 1;
// Lets selectedLabels() find marked rows, since the list's own selection is switched off.
constexpr int kSelectedRole = Qt::UserRole + 2;

} // namespace

// The widgets are created before the closing rebuild() call, which already uses clear_ and list_.
// An empty onSelected is allowed: choose() then does nothing.
TimeZoneSheet::TimeZoneSheet(std::optional<int> currentOffset, QString deviceLabel,
                             std::function<void(std::optional<int>)> onSelected, QWidget *parent)
    : QWidget(parent)
    , current_(currentOffset)
    , deviceLabel_(std::move(deviceLabel))
    , onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("timeZoneSheet"));
    const ColorScheme &s = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    auto *title = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("schedule"), 22, s.primary));
    title->addWidget(icon);
    title->addWidget(styledLabel(QStringLiteral("Match Time Zone"), TextStyle::titleLarge, QFont::Bold), 1);
    column->addLayout(title);

    auto *searchRow = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("timeZoneSearch"));
    search_->setPlaceholderText(QStringLiteral("Search time zones…"));
    search_->addAction(Icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("timeZoneSearchClear"));
    clear_->setIcon(Icons::icon(QStringLiteral("close")));
    clear_->setAutoRaise(true);
    clear_->hide();
    searchRow->addWidget(clear_);
    column->addLayout(searchRow);
    column->addWidget(new Divider);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("timeZoneList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(list_, 1);

    // textEdited fires for the user's typing but not for changes made by code. That is why the
    // clear button's handler below has to reset query_ and rebuild the list itself.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) {
        query_ = text;
        rebuild();
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        query_.clear();
        rebuild();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(list_->row(item)); });
    rowsChosenByKeys(list_);
    rebuild();
}

BottomSheet *TimeZoneSheet::open(QWidget *anyWidget, std::optional<int> currentOffset, QString deviceLabel,
                                 std::function<void(std::optional<int>)> onSelected)
{
    // Created with an empty callback because the real one needs the BottomSheet, which exists only
    // after BottomSheet::open(). It is set right afterwards.
    auto *sheet = new TimeZoneSheet(currentOffset, std::move(deviceLabel), {});
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.75;
    options.minSize = 0.4;
    options.maxSize = 0.95;
    BottomSheet *bottom = BottomSheet::open(anyWidget, sheet, options);
    QPointer<BottomSheet> guard(bottom);
    // The caller hears of the choice before the sheet closes. Its callback may itself take the
    // sheet down, hence the guarded pointer.
    sheet->onSelected_ = [guard, onSelected = std::move(onSelected)](std::optional<int> offset) {
        if (onSelected)
            onSelected(offset);
        if (guard)
            guard->closeWith(QVariant(true));
    };
    return bottom;
}

// Depends only on query_, current_ and deviceLabel_. clear() deletes the old items, so item
// pointers must not be kept across a call.
void TimeZoneSheet::rebuild()
{
    const ColorScheme &s = AppTheme::current().scheme;
    clear_->setVisible(!query_.isEmpty());
    list_->clear();
    const auto add = [&](const QString &label, std::optional<int> offset, bool selected, bool bold) {
        // Passing list_ as the parent also appends the item, so the order of the add() calls is
        // the order of the rows. The check mark is part of the text, and shownLabels() strips
        // exactly this suffix, spaces included.
        auto *item = new QListWidgetItem(selected ? label + QStringLiteral("   ✓") : label, list_);
        item->setData(kOffsetRole, offset.value_or(0));
        item->setData(kHasOffsetRole, offset.has_value());
        item->setData(kSelectedRole, selected);
        QFont font = item->font();
        font.setWeight(bold || selected ? QFont::DemiBold : QFont::Normal);
        item->setFont(font);
        if (selected)
            item->setForeground(s.primary);
        return item;
    };
    // The device row is offered only without a search text, and is marked when no offset is set.
    if (query_.isEmpty()) {
        QListWidgetItem *device = add(QStringLiteral("Use Device Timezone"), std::nullopt, !current_, true);
        device->setIcon(Icons::icon(QStringLiteral("my_location"), s.primary));
        device->setToolTip(deviceLabel_);
        // Extends the text already there, so a check mark stays on the first line: "Use Device
        // Timezone   ✓", then the device label.
        device->setText(device->text() + QStringLiteral("\n") + deviceLabel_);
    }
    // An empty current_ equals no offset held by a choice, so no zone is marked while the device's
    // zone is in use.
    for (const TimeZoneChoice &choice : filterTimeZones(query_))
        add(choice.label, choice.offset, choice.offset == current_, false);
}

QStringList TimeZoneSheet::shownLabels() const
{
    QStringList labels;
    // Cuts at the first line break and then removes the check mark, so a marked device row yields
    // plain "Use Device Timezone".
    for (int i = 0; i < list_->count(); ++i)
        labels.append(list_->item(i)->text().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("   ✓")));
    return labels;
}

QStringList TimeZoneSheet::selectedLabels() const
{
    QStringList labels;
    // Has one entry per row in list order, so the same index fits both.
    const QStringList shown = shownLabels();
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kSelectedRole).toBool())
            labels.append(shown.at(i));
    return labels;
}

// A row outside the list gives a null item and is ignored.
void TimeZoneSheet::choose(int row)
{
    QListWidgetItem *item = list_->item(row);
    if (!item || !onSelected_)
        return;
    const std::optional<int> offset =
        item->data(kHasOffsetRole).toBool() ? std::optional<int>(item->data(kOffsetRole).toInt()) : std::nullopt;
    // Stays the last statement, as the callback may close the sheet that holds this widget.
    onSelected_(offset);
}

} // namespace quorvel
