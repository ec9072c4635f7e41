/*
 * Finds one trait in the catalogue by search text and category and hands it back with a default
 * value. The search field writes query_ and the chips write category_; both then call refill(),
 * which rebuilds the rows from those two members. A chosen row goes through selectRow(), which
 * looks the template up by the id kept in the item, emits picked and closes the sheet with the
 * trait that pick() is waiting for. The delegate that paints a row and rowParts(), which reports
 * its geometry, both use partsOf(), so the two agree.
 */
#include "widgets/scouting/traits_widgets.h"

#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QtMath>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The label is the item's text (keyboard search and screen readers find it there).
enum Role { IdRole = Qt::UserRole, ValuesRole, CategoryRole };

// Pixels. kPadY and kLineGap count both in partsOf() and in the delegate's sizeHint(), so the row
// height follows when they change.
constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kLineGap = 1;
constexpr int kCategoryGap = 12;

QFont labelFont(const QFont &base) { return textFont(TextStyle::body, QFont::Medium, base); }
QFont valuesFont(const QFont &base) { return textFont(TextStyle::bodySmall, QFont::Normal, base); }
QFont categoryFont(const QFont &base) { return textFont(TextStyle::labelSmall, QFont::Medium, base); }

// One catalogue row in `rect`: the label over the answers on the left, the category at the right,
// each from the fonts it is drawn in, so nothing overlaps whatever the style or font.
TraitPickerSheet::RowParts partsOf(const QRect &rect, const QFont &base, const QString &category)
{
    const QRect inner = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFontMetrics labelMetrics(labelFont(base));
    const QFontMetrics valuesMetrics(valuesFont(base));
    // Rounded up: the category is drawn whole, never elided.
    const int categoryWidth = qCeil(QFontMetricsF(categoryFont(base)).horizontalAdvance(category)) + 1;
    TraitPickerSheet::RowParts parts;
    // QRect::right() is the last pixel inside, hence the + 1. In a row 300 wide at x 0, inner
    // spans 12 to 287, so a category 50 wide starts at 287 + 1 - 50 = 238 and ends at 287.
    parts.category = QRect(inner.right() + 1 - categoryWidth, inner.top(), categoryWidth, inner.height());
    // What the category leaves over, less the gap: in that example 238 - 12 - 12 = 214. A category
    // wider than the row would make this negative, so it stops at 0.
    const int textWidth = std::max(0, parts.category.left() - kCategoryGap - inner.left());
    parts.label = QRect(inner.left(), inner.top(), textWidth, labelMetrics.height());
    // bottom() is the last pixel line of the label, so + 1 steps past it before the gap is added.
    parts.values = QRect(inner.left(), parts.label.bottom() + 1 + kLineGap, textWidth, valuesMetrics.height());
    return parts;
}

// Draws the rows itself: item widgets would be sized before the style reaches them.
class TraitRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height must add up to what partsOf() lays out: with font heights of 20 and 16 it is 20 +
    // 1 + 16 + 2 * 6 = 49. The width is nominal, as a top-to-bottom list stretches its items to
    // the viewport.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int text =
            QFontMetrics(labelFont(option.font)).height() + kLineGap + QFontMetrics(valuesFont(option.font)).height();
        return QSize(1, text + 2 * kPadY);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The hover and pressed background of the list's items.
        const QWidget *view = option.widget;
        // An option may come without a widget; the application's style then draws the background.
        QStyle *style = view ? view->style() : QApplication::style();
        // Drawn first, so that the texts land on top of it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);

        const QString category = index.data(CategoryRole).toString();
        const TraitPickerSheet::RowParts parts = partsOf(option.rect, option.font, category);
        const auto draw = [painter](const QRect &rect, const QFont &font, const QColor &color, const QString &text,
                                    Qt::Alignment align) {
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(rect, int(align | Qt::AlignVCenter),
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        };
        // The view paints its rows with one painter, so the font and pen set here are put back
        // afterwards.
        painter->save();
        draw(parts.label, labelFont(option.font), scheme().onSurface, index.data(Qt::DisplayRole).toString(),
             Qt::AlignLeft);
        draw(parts.values, valuesFont(option.font), scheme().onSurfaceVariant, index.data(ValuesRole).toString(),
             Qt::AlignLeft);
        painter->setFont(categoryFont(option.font));
        painter->setPen(scheme().primary);
        painter->drawText(parts.category, int(Qt::AlignRight | Qt::AlignVCenter), category);
        painter->restore();
    }
};

} // namespace

TraitPickerSheet::TraitPickerSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("traitPickerSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(styledLabel(QStringLiteral("Add Trait"), TextStyle::titleLarge, QFont::Bold, QColor(), this), 1);
    QToolButton *close = traitCloseButton(this, QStringLiteral("closePicker"));
    head->addWidget(close);
    layout->addLayout(head);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("traitSearch"));
    search_->setPlaceholderText(QStringLiteral("Search traits…"));
    search_->addAction(Icons::icon(QStringLiteral("search"), scheme().onSurfaceVariant), QLineEdit::LeadingPosition);
    layout->addWidget(search_);

    auto *chipsHost = new QWidget(this);
    auto *chipsRow = new QHBoxLayout(chipsHost);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    QStringList names{QStringLiteral("All")};
    names += traitPickerCategories();
    for (const QString &name : names) {
        auto *chip = new Chip(name, QString(), chipsHost);
        chip->setObjectName(QStringLiteral("categoryChip"));
        chipsRow->addWidget(chip);
        chips_.append(chip);
        // The chip was appended just above, so a count of 1 marks the first one, "All".
        const bool isAll = chips_.size() == 1;
        connect(chip, &Chip::clicked, this, [this, name, isAll] {
            // Clicking the chosen category again clears it, just as "All" does. The chip's own
            // look is not touched here; refill() derives it from category_.
            if (isAll || category_ == name)
                category_.reset();
            else
                category_ = name;
            refill();
        });
    }
    chipsRow->addStretch(1);
    auto *chipsScroll = new QScrollArea(this);
    chipsScroll->setWidget(chipsHost);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once the chips are in the row, since the host's size hint comes from them.
    chipsScroll->setFixedHeight(chipsHost->sizeHint().height() + 14);
    layout->addWidget(chipsScroll);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("traitList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMinimumHeight(320);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one label line over one answers line.
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new TraitRowDelegate(list_));
    layout->addWidget(list_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        query_ = text;
        refill();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(list_->row(item)); });
    rowsChosenByKeys(list_);
    // Closes without a trait. Outside a BottomSheet the button does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith();
    });
    // Has to come after the chips and the list are made, as refill() uses both.
    refill();
}

// Clearing the list deletes its items, so item pointers and row numbers taken before a refill no
// longer hold after it.
void TraitPickerSheet::refill()
{
    for (Chip *chip : chips_) {
        const bool isAll = chip == chips_.first();
        // An empty category_ selects "All"; compared with a text it is unequal, so no other chip
        // is selected then. A chip's text therefore has to be the category name itself.
        chip->setSelected(isAll ? !category_ : category_ == chip->text());
    }
    list_->clear();
    static const QString sep = QStringLiteral("  ·  ");
    for (const RobotTraitTemplate &t : filterTraitTemplates(robotTraitTemplates(), query_, category_)) {
        // Made with the list as its parent, the item appends itself and belongs to the list.
        auto *item = new QListWidgetItem(list_);
        item->setData(IdRole, t.id);
        item->setText(t.label);
        item->setData(ValuesRole, t.values.join(sep));
        item->setData(CategoryRole, t.category);
    }
}

// A row outside the list gives empty rectangles.
TraitPickerSheet::RowParts TraitPickerSheet::rowParts(int row) const
{
    QListWidgetItem *item = list_->item(row);
    if (!item)
        return {};
    return partsOf(list_->visualItemRect(item), list_->font(), item->data(CategoryRole).toString());
}

QStringList TraitPickerSheet::shownLabels() const
{
    QStringList labels;
    for (int i = 0; i < list_->count(); ++i)
        labels.append(list_->item(i)->text());
    return labels;
}

// Takes the row's number in the list as it is filtered now. A row out of range, or an id the
// catalogue does not find, changes nothing and leaves the sheet open.
void TraitPickerSheet::selectRow(int row)
{
    QListWidgetItem *item = list_->item(row);
    if (!item)
        return;
    const auto t = findRobotTraitTemplate(item->data(IdRole).toString());
    if (!t)
        return;
    const RobotTrait trait{t->id, defaultTraitValue(*t)};
    // Emitted before the sheet closes, and also when the picker stands outside a sheet, where
    // there is nothing to close.
    Q_EMIT picked(trait);
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith(QVariant::fromValue(trait));
}

QCoro::Task<std::optional<RobotTrait>> TraitPickerSheet::pick(QWidget *anyWidget)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    const QVariant result = co_await showBottomSheet(anyWidget, new TraitPickerSheet, options);
    // Only selectRow() closes with a RobotTrait, so any other way of closing ends here and gives
    // nullopt.
    if (!result.canConvert<RobotTrait>() || !result.isValid())
        co_return std::nullopt;
    co_return result.value<RobotTrait>();
}

} // namespace quorvel
