/*
 * Shows a searchable list of teammates in a bottom sheet and reports the mention token of the one
 * chosen. Each change of the search text filters roster_ into shown_ and rebuilds the list in the
 * same order, so a row number is also an index into shown_. A clicked row goes through pickRow,
 * which closes the sheet and then calls the callback.
 */
#include "widgets/chat/mention_picker.h"

#include "logic/chat_panel.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/pop_up_menu.h"

#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A circle in the primary-container colour with the label's first letter, or "?".
QPixmap initialAvatar(const QString &label, int size)
{
    const ColorScheme &s = AppTheme::current().scheme;
    // Drawn at double resolution to stay sharp on dense screens: size 32 gives a 64 x 64 pixmap.
    // With the ratio set before the painter starts, the drawing below still counts in units of 32.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.primaryContainer);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setPen(s.onPrimaryContainer);
    QFont f = p.font();
    f.setPixelSize(size / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, label.isEmpty() ? QStringLiteral("?") : label.left(1).toUpper());
    return pm;
}

} // namespace

MentionPicker::MentionPicker(const QList<RosterMember> &roster, std::function<void(QString)> onPick, QWidget *parent)
    : QWidget(parent), roster_(roster), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("mentionPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("mentionSearch"));
    search_->setPlaceholderText(QStringLiteral("Search teammates..."));
    search_->addAction(Icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    childMenusHighlightFirstOnKey(search_);
    column->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("mentionList"));
    list_->setIconSize(QSize(32, 32));
    list_->setMinimumHeight(240);
    cutRowsToWidth(list_); // members' names: cut to the sheet, never widening it
    column->addWidget(list_, 1);
    connect(search_, &QLineEdit::textChanged, this, &MentionPicker::fill);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pickRow(list_->row(item)); });
    rowsChosenByKeys(list_);
    // The search text has not changed yet, so the first rows must be filled by hand.
    fill();
}

void MentionPicker::fill()
{
    shown_ = filterMentionRoster(roster_, search_->text());
    list_->clear();
    for (const RosterMember &m : shown_) {
        const QString label = mentionLabel(m);
        const QString token = mentionTokenFor(m);
        // "Unknown" is only the row's title. The avatar below gets the empty label itself and so
        // draws "?".
        const QString title = label.isEmpty() ? QStringLiteral("Unknown") : label;
        // Names are shown as plain text: a list item never interprets markup.
        auto *item = new QListWidgetItem(token.isEmpty() ? title : title + QLatin1Char('\n') + token, list_);
        item->setIcon(QIcon(initialAvatar(label, 32)));
    }
}

void MentionPicker::pickRow(int row)
{
    // Covers -1, which QListWidget gives for an item it does not hold, and rows beyond the
    // filtered list.
    if (row < 0 || row >= shown_.size())
        return;
    // The token is taken first, then the sheet closes, then the callback runs. onPick_ is a
    // member, so closing must not destroy this picker within the call.
    const QString token = mentionTokenFor(shown_.at(row));
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith();
    if (onPick_)
        onPick_(token);
}

BottomSheet *openMentionPicker(QWidget *anyWidget, const QList<RosterMember> &roster,
                               std::function<void(QString)> onPick)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.cornerRadius = 16;
    auto *picker = new MentionPicker(roster, std::move(onPick));
    BottomSheet *sheet = BottomSheet::open(anyWidget, picker, options);
    picker->search()->setFocus();
    return sheet;
}

} // namespace quorvel
