/*
 * Puts an app bar above a row that holds a fixed-width section list and the PDF viewer, and keeps
 * the two in step. A click goes from list row to sections_ entry to the viewer's jumpTo; opening
 * the list goes the other way, from the viewer's current page through the navigator to a row.
 * Whether the menu is open is kept nowhere but in the list's own hidden flag.
 */
#include "screens/manual/manual_reader.h"

#include "screens/manual/manual_pdf_viewer.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/keyboard_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

ManualReader::ManualReader(const QList<ManualSection> &sections, QWidget *parent)
    : QWidget(parent)
    , sections_(sections)
    , navigator_(sections)
{
    setObjectName(QStringLiteral("manualReader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(this);
    QToolButton *menuButton = bar->setLeadingButton(QStringLiteral("menu"), QStringLiteral("manualMenuButton"),
                                                    QStringLiteral("Sections"));
    title_ = bar->setTitle(QStringLiteral("Manual"), QStringLiteral("manualTitle"));
    layout->addWidget(bar);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    menu_ = new QListWidget(this);
    menu_->setObjectName(QStringLiteral("manualSectionMenu"));
    menu_->setFixedWidth(260);
    // Rows follow the order of sections_, so a row number is also an index into it; the click
    // handler below relies on this.
    for (const ManualSection &section : sections_)
        menu_->addItem(section.title);
    // Without an explicit hide the list would appear together with its parent.
    menu_->hide();
    row->addWidget(menu_);
    viewer_ = new ManualPdfViewer(this);
    row->addWidget(viewer_, 1);
    layout->addLayout(row, 1);

    connect(menuButton, &QToolButton::clicked, this, [this] { setMenuOpen(!isMenuOpen()); });
    rowsChosenByKeys(menu_);
    connect(menu_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = menu_->row(item);
        setMenuOpen(false);
        if (row >= 0 && row < sections_.size())
            viewer_->jumpTo(sections_[row].startPage);
    });
}

void ManualReader::setTitle(const QString &title) { title_->setText(title); }
QString ManualReader::title() const { return title_->text(); }
void ManualReader::setMenuOpen(bool open)
{
    // A repeated open must not move the current row or take the focus again.
    if (open == isMenuOpen())
        return;
    if (!open) {
        menu_->hide();
        return;
    }
    menu_->show();
    if (const std::optional<qsizetype> index = navigator_.indexForPage(viewer_->currentPage())) {
        menu_->setCurrentRow(int(*index));
        menu_->scrollToItem(menu_->currentItem());
    } else if (menu_->count() > 0) {
        // No section read yet: the arrows start from the first, which is not marked as read.
        menu_->clearSelection();
        menu_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
    menu_->setFocus(Qt::OtherFocusReason);
}
// Tests the list's own flag, not isVisible(), which is also false while the window itself is not
// shown.
bool ManualReader::isMenuOpen() const { return !menu_->isHidden(); }

} // namespace quorvel
