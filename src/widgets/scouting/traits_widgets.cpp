#include "widgets/scouting/traits_widgets.h"

#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The rounded primary-container box of trait rows and chips, painted (style sheets per box cost
// too much in long lists).
void paintPrimaryBox(QWidget *box, int radius)
{
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = scheme().primary;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(scheme().primaryContainer);
    painter.drawRoundedRect(QRectF(box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

class TraitChip : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override { paintPrimaryBox(this, 12); }
};

QToolButton *closeButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(QStringLiteral("close"), scheme().onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}

} // namespace

TraitEditRow::TraitEditRow(const RobotTrait &trait, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("traitEditRow"));
    const RobotTraitTemplate t = robotTraitTemplateFor(trait, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 4, 6);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(styledLabel(t.label, TextStyle::labelSmall, QFont::Normal, scheme().onSurfaceVariant, this));
    values_ = new DropDown(this);
    values_->setObjectName(QStringLiteral("traitValue"));
    values_->setPlaceholderText(QStringLiteral("Select…"));
    values_->addItems(t.values);
    values_->setCurrentIndex(int(t.values.indexOf(trait.value)));
    column->addWidget(values_);
    row->addLayout(column, 1);
    QToolButton *remove = closeButton(this, QStringLiteral("removeTrait"));
    row->addWidget(remove, 0, Qt::AlignTop);
    connect(values_, &QComboBox::activated, this, [this](int index) { Q_EMIT changed(values_->itemText(index)); });
    connect(remove, &QToolButton::clicked, this, &TraitEditRow::removeRequested);
}

void TraitEditRow::paintEvent(QPaintEvent *) { paintPrimaryBox(this, 10); }

TraitsSection::TraitsSection(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->addWidget(styledLabel(QStringLiteral("Traits"), TextStyle::titleMedium, QFont::Bold, scheme().primary, this),
                    1);
    QPushButton *add = makeButton(QStringLiteral("Add"), ButtonVariant::text, this);
    add->setObjectName(QStringLiteral("addTrait"));
    add->setIcon(Icons::icon(QStringLiteral("add"), scheme().primary));
    head->addWidget(add);
    layout->addLayout(head);
    empty_ = styledLabel(QStringLiteral("No traits added yet"), TextStyle::bodySmall, QFont::Normal,
                         scheme().onSurfaceVariant, this);
    empty_->setObjectName(QStringLiteral("noTraits"));
    layout->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    layout->addLayout(rows_);
    connect(add, &QPushButton::clicked, this, &TraitsSection::addRequested);
}

void TraitsSection::setTraits(const QList<RobotTrait> &traits)
{
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    empty_->setVisible(traits.isEmpty());
    for (int i = 0; i < traits.size(); ++i) {
        auto *row = new TraitEditRow(traits.at(i), this);
        connect(row, &TraitEditRow::changed, this, [this, i](const QString &value) { Q_EMIT changed(i, value); });
        connect(row, &TraitEditRow::removeRequested, this, [this, i] { Q_EMIT removeRequested(i); });
        rows_->addWidget(row);
    }
}

QList<TraitEditRow *> TraitsSection::rows() const
{
    QList<TraitEditRow *> found;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = qobject_cast<TraitEditRow *>(rows_->itemAt(i)->widget()))
            found.append(row);
    return found;
}

TraitPickerSheet::TraitPickerSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("traitPickerSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(styledLabel(QStringLiteral("Add Trait"), TextStyle::titleLarge, QFont::Bold, QColor(), this), 1);
    QToolButton *close = closeButton(this, QStringLiteral("closePicker"));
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
        const bool isAll = chips_.size() == 1;
        connect(chip, &Chip::clicked, this, [this, name, isAll] {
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
    chipsScroll->setFixedHeight(chipsHost->sizeHint().height() + 14);
    layout->addWidget(chipsScroll);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("traitList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMinimumHeight(320);
    layout->addWidget(list_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        query_ = text;
        refill();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(list_->row(item)); });
    connect(close, &QToolButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith();
    });
    refill();
}

void TraitPickerSheet::refill()
{
    for (Chip *chip : chips_) {
        const bool isAll = chip == chips_.first();
        chip->setSelected(isAll ? !category_ : category_ == chip->text());
    }
    list_->clear();
    static const QString sep = QStringLiteral("  ·  ");
    for (const RobotTraitTemplate &t : filterTraitTemplates(robotTraitTemplates(), query_, category_)) {
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, t.id);
        item->setData(Qt::UserRole + 1, t.label);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 4, 4, 4);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(styledLabel(t.label, TextStyle::body, QFont::Medium, QColor(), row));
        QLabel *values =
            styledLabel(t.values.join(sep), TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, row);
        values->setMinimumWidth(1);
        values->setText(values->fontMetrics().elidedText(t.values.join(sep), Qt::ElideRight, 420));
        text->addWidget(values);
        h->addLayout(text, 1);
        h->addWidget(styledLabel(t.category, TextStyle::labelSmall, QFont::Medium, scheme().primary, row));
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

QStringList TraitPickerSheet::shownLabels() const
{
    QStringList labels;
    for (int i = 0; i < list_->count(); ++i)
        labels.append(list_->item(i)->data(Qt::UserRole + 1).toString());
    return labels;
}

void TraitPickerSheet::selectRow(int row)
{
    QListWidgetItem *item = list_->item(row);
    if (!item)
        return;
    const auto t = findRobotTraitTemplate(item->data(Qt::UserRole).toString());
    if (!t)
        return;
    const RobotTrait trait{t->id, defaultTraitValue(*t)};
    Q_EMIT picked(trait);
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith(QVariant::fromValue(trait));
}

QCoro::Task<std::optional<RobotTrait>> TraitPickerSheet::pick(QWidget *anyWidget)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    const QVariant result = co_await showBottomSheet(anyWidget, new TraitPickerSheet, options);
    if (!result.canConvert<RobotTrait>() || !result.isValid())
        co_return std::nullopt;
    co_return result.value<RobotTrait>();
}

TraitsReadView::TraitsReadView(const QList<RobotTrait> &traits, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("traitsReadView"));
    auto *flow = new FlowLayout(this, 8, 6);
    for (const RobotTrait &trait : traits) {
        const RobotTraitTemplate t = robotTraitTemplateFor(trait);
        auto *chip = new TraitChip(this);
        chip->setObjectName(QStringLiteral("traitChip"));
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 4, 10, 4);
        h->setSpacing(0);
        h->addWidget(styledLabel(t.label + QStringLiteral("  "), TextStyle::labelSmall, QFont::Normal,
                                 scheme().onSurfaceVariant, chip));
        h->addWidget(styledLabel(trait.value, TextStyle::labelSmall, QFont::Bold, scheme().onPrimaryContainer, chip));
        flow->addWidget(chip);
    }
}

} // namespace quorvel
