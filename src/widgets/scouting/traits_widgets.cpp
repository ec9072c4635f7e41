/*
 * Shows a list of traits, either as editable rows or as read-only chips, both in the same painted
 * box. TraitsSection makes one TraitEditRow per trait and passes on its signals together with the
 * row's index. Nothing here alters the trait list: the owner applies a reported change and calls
 * setTraits(), which throws the rows away and builds new ones. TraitsReadView makes its chips
 * once, in its constructor, so other traits need a new view.
 */
#include "widgets/scouting/traits_widgets.h"

#include "logic/pit_forms.h"
#include "models/robot_trait_templates.h"
#include "theme/app_theme.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The rounded primary-container box of trait rows and chips, painted (style sheets per box cost
// too much in long lists).
void paintPrimaryBox(QWidget *box, int radius)
{
    // Qt lets a widget be painted only during its own paint event, so this may be called only from
    // the box's paintEvent().
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = scheme().primary;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(scheme().primaryContainer);
    // A pen is centred on its path, so the path is moved in by half the pen's width. For a box 100
    // wide it runs from 0.5 to 99.5 and the border fills the first and last pixel columns; without
    // this, half of the line would be clipped.
    painter.drawRoundedRect(QRectF(box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The box behind one trait of the read view. It replaces QFrame's painting altogether, so a frame
// style set on it would not show.
class TraitChip : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override { paintPrimaryBox(this, 12); }
};

} // namespace

// Sets only the look and the object name; the caller connects clicked and places the button.
QToolButton *traitCloseButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(QStringLiteral("close"), scheme().onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}

TraitEditRow::TraitEditRow(const RobotTrait &trait, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("traitEditRow"));
    const RobotTraitTemplate t = robotTraitTemplateFor(trait, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 4, 6);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // A trait the catalogue does not know is named as its report named it: cut to the row.
    ElidedLabel *name = cutLabel(t.label, TextStyle::labelSmall, QFont::Normal, scheme().onSurfaceVariant, this);
    name->setObjectName(QStringLiteral("traitName"));
    column->addWidget(name);
    values_ = new DropDown(this);
    values_->setObjectName(QStringLiteral("traitValue"));
    values_->setPlaceholderText(QStringLiteral("Select…"));
    values_->addItems(t.values);
    // Must follow addItems(), as the index has to exist. With answers A, B and C, a value of B
    // gives 1; a value not among them gives -1, which selects nothing and shows the placeholder.
    values_->setCurrentIndex(int(t.values.indexOf(trait.value)));
    column->addWidget(values_);
    row->addLayout(column, 1);
    QToolButton *remove = traitCloseButton(this, QStringLiteral("removeTrait"));
    row->addWidget(remove, 0, Qt::AlignTop);
    // activated fires only when the user chooses an entry, so setting the index above reports no
    // change. It also fires when the current entry is chosen again.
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

// Replaces all rows, so pointers from an earlier rows() call must not be used after it.
void TraitsSection::setTraits(const QList<RobotTrait> &traits)
{
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The call may come from a signal of one of these very rows, so a row is deleted only
            // once control is back in the event loop. Until then it would still be seen, hence
            // hide().
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so the two are
        // deleted separately.
        delete item;
    }
    empty_->setVisible(traits.isEmpty());
    for (int i = 0; i < traits.size(); ++i) {
        auto *row = new TraitEditRow(traits.at(i), this);
        // The index is fixed when the row is made and stays right because each new list makes new
        // rows. When the middle one of three traits is removed, the last is built again and
        // reports 1 instead of 2.
        connect(row, &TraitEditRow::changed, this, [this, i](const QString &value) { Q_EMIT changed(i, value); });
        connect(row, &TraitEditRow::removeRequested, this, [this, i] { Q_EMIT removeRequested(i); });
        rows_->addWidget(row);
    }
    // In the Tab order where they stand, not after everything made before them.
    keepTabOrder(this);
}

// In the order of the traits. Old rows waiting for deletion have already left the layout, so they
// are not found.
QList<TraitEditRow *> TraitsSection::rows() const
{
    QList<TraitEditRow *> found;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = qobject_cast<TraitEditRow *>(rows_->itemAt(i)->widget()))
            found.append(row);
    return found;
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
        // Texts from a report may be of any length: cut to the line, whole in their tooltips.
        const auto part = [chip](const QString &text, QFont::Weight weight, const QColor &color) {
            auto *label = new ElidedLabel(text, 1, chip);
            label->setFont(textFont(TextStyle::labelSmall, weight));
            label->setColor(color);
            label->setFullTextTip(true);
            return label;
        };
        // The two spaces are the gap between label and value, as the chip's layout has a spacing
        // of 0.
        h->addWidget(part(t.label + QStringLiteral("  "), QFont::Normal, scheme().onSurfaceVariant));
        h->addWidget(part(trait.value, QFont::Bold, scheme().onPrimaryContainer));
        flow->addWidget(chip);
    }
}

} // namespace quorvel
