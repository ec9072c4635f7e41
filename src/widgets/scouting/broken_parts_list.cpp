/*
 * Keeps the rows of chosen parts and the drop-down of remaining names in step by rebuilding both
 * in setSelected. Picking or removing a part changes nothing here: it only emits added or removed,
 * and the owner answers with setSelected and the new list.
 */
#include "widgets/scouting/broken_parts_list.h"

#include "logic/scouting_forms.h"
#include "theme/app_theme.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

BrokenPartsList::BrokenPartsList(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    layout->addLayout(rows_);
    add_ = new DropDown(this);
    add_->setObjectName(QStringLiteral("addPartDropDown"));
    add_->setPlaceholderText(QStringLiteral("+  Add part"));
    layout->addWidget(add_);
    connect(add_, &QComboBox::activated, this, [this](int index) {
        // The name is read before anything else, since a listener to added may call setSelected
        // and rebuild the items. Index -1 brings the placeholder text back.
        const QString name = add_->itemText(index);
        const QSignalBlocker block(add_);
        add_->setCurrentIndex(-1);
        Q_EMIT added(name);
    });
    setSelected({});
}

void BrokenPartsList::setSelected(const QStringList &selected)
{
    selected_ = selected;
    // takeAt hands the layout item over, and deleting it does not delete its widget. The widget
    // goes through deleteLater because this can run inside the clicked signal of a button in that
    // very row.
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const ColorScheme &scheme = AppTheme::current().scheme;
    for (const QString &name : selected) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("brokenPartRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setPixmap(Icons::pixmap(QStringLiteral("build"), 18, scheme.error));
        h->addWidget(icon);
        h->addWidget(styledLabel(name, TextStyle::body, QFont::Normal, QColor(), row), 1);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removePart"));
        remove->setIcon(Icons::icon(QStringLiteral("close"), scheme.onSurfaceVariant));
        remove->setAutoRaise(true);
        setPlainToolTip(remove, QStringLiteral("Remove ") + name);
        h->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, name] { Q_EMIT removed(name); });
        rows_->addWidget(row);
    }
    // Refilling the list must not reach listeners as a change of choice.
    const QSignalBlocker block(add_);
    add_->clear();
    add_->addItems(addableNames());
    add_->setCurrentIndex(-1);
    add_->setVisible(add_->count() > 0);
    // Each part's remove button comes before the drop-down, where it stands.
    keepTabOrder(this);
}

DropDown *BrokenPartsList::addDropDown() const { return add_->count() > 0 ? add_ : nullptr; }

// Names keep the order of brokenPartNames. A selected name that is not in that list still gets a
// row and takes nothing away here.
QStringList BrokenPartsList::addableNames() const
{
    QStringList names;
    for (const QString &name : brokenPartNames())
        if (!selected_.contains(name))
            names.append(name);
    return names;
}

} // namespace quorvel
