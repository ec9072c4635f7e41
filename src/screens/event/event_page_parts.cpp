/*
 * Supplies the pager, the placeholder and the detail row that the event screens share. A press on
 * a pager step goes through ask to the host's callback; the host stores the new page and calls
 * showPager, which updates the bar in place. The bar's page number therefore moves only when the
 * host answers. Pages count from 0 here, and paging turns them into the text shown.
 */
#include "screens/event/event_page_parts.h"

#include "logic/paging.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/discard.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/selectable_text.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QToolButton *pageButton(const QString &iconName, const QString &tooltip, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(iconName));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PaginationBar::PaginationBar(int page, int pageCount, qsizetype totalCount, int perPage,
                             std::function<void(int)> onPageChanged, QWidget *parent)
    : QFrame(parent)
    , onPageChanged_(std::move(onPageChanged))
    , perPage_(perPage)
{
    setObjectName(QStringLiteral("paginationBar"));
    // Only the top edge: a faint line between the list and the bar.
    setStyleSheet(QStringLiteral("QFrame#paginationBar { border: none; border-top: 1px solid %1; }")
                      .arg(cssColor(AppTheme::current().scheme.outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);

    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    range_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, muted, this);
    range_->setObjectName(QStringLiteral("paginationRange"));
    row->addWidget(range_);
    row->addStretch(1);

    previous_ = pageButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                           QStringLiteral("paginationPrevious"), this);
    row->addWidget(previous_);
    pageLabel_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Medium, QColor(), this);
    pageLabel_->setObjectName(QStringLiteral("paginationPage"));
    row->addWidget(pageLabel_);
    next_ = pageButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), QStringLiteral("paginationNext"),
                       this);
    row->addWidget(next_);

    // A step held at its end is still enabled for the focus it keeps: its press asks nothing.
    connect(previous_, &QToolButton::clicked, this, [this] { ask(page_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { ask(page_ + 1); });
    // The labels are made empty and filled here, so a new bar and an updated one take the same
    // path. It has to come after both labels and both steps are made, as showPage uses all four.
    showPage(page, pageCount, totalCount);
}

void PaginationBar::showPage(int page, int pageCount, qsizetype totalCount)
{
    page_ = page;
    pageCount_ = pageCount;
    // For page 2 of 57 entries at 20 a page, the range starts at 2 * 20 + 1 and reads "41–57 of
    // 57".
    range_->setText(paging::rangeText(page, totalCount, perPage_));
    pageLabel_->setText(paging::pageText(page, pageCount));
    // With 3 pages, page 0 turns the previous step off because 0 >= 1 fails, and page 2 turns the
    // next step off because 2 < 2 fails.
    setStepEnabled(previous_, page >= 1);
    setStepEnabled(next_, page < pageCount - 1);
}

void PaginationBar::ask(int page) const
{
    // On the last of 3 pages a held next step asks for page 3, and 3 < 3 drops it. An empty
    // callback is allowed and makes the steps do nothing.
    if (page >= 0 && page < pageCount_ && onPageChanged_)
        onPageChanged_(page);
}

void showPager(QPointer<PaginationBar> &bar, QBoxLayout *holder, QWidget *parent, int page, int pageCount,
               qsizetype totalCount, const std::function<void(int)> &onPageChanged)
{
    // There are three cases: a bar that is still needed is updated, a missing one is made, and one
    // with a single page or none left to turn is taken away. The callback is used only when a bar
    // is made, so one passed on later calls is ignored and it must not capture anything that
    // belongs to a single call.
    if (pageCount > 1 && bar) {
        bar->showPage(page, pageCount, totalCount);
        return;
    }
    if (pageCount > 1) {
        // The bar computes its range text with kPerPage, so hosts have to slice their lists by the
        // same size or the range will not match the rows.
        bar = new PaginationBar(page, pageCount, totalCount, paging::kPerPage, onPageChanged, parent);
        holder->addWidget(bar);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        bar->show();
        // Made after its window, it would come last in the Tab order, after whatever was made since.
        keepTabOrder(bar);
        return;
    }
    if (!bar)
        return;
    // The focus is lifted while the bar is still in place and put back once it is out of the
    // layout. Removing the bar first would let Qt move the focus by its own rules.
    const FocusSpot spot = FocusSpot::lift(bar);
    holder->removeWidget(bar);
    discard(bar);
    // Reset by hand, so that the next call with pages to turn makes a new bar even if the old
    // widget has not been destroyed yet.
    bar = nullptr;
    spot.restoreIn(nullptr);
}

NoEventSelected::NoEventSelected(std::function<void()> onGoToEvents, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noEventSelected"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *state = new EmptyState(QStringLiteral("event"), QStringLiteral("No Event Selected"),
                                 QStringLiteral("Select an event first to view this section."),
                                 QStringLiteral("Go to Events"), this);
    QPushButton *go = state->actionButton();
    go->setObjectName(QStringLiteral("goToEventsButton"));
    setButtonVariant(go, ButtonVariant::filled);
    go->setIcon(Icons::icon(QStringLiteral("event"), AppTheme::current().scheme.onPrimary));
    // The handler holds its own copy of the callback and therefore does not depend on the tab
    // keeping one. An empty callback leaves the button without effect.
    connect(state, &EmptyState::actionTriggered, this, [onGoToEvents] {
        if (onGoToEvents)
            onGoToEvents();
    });
    layout->addWidget(state);
}

DetailRow::DetailRow(const QString &iconName, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("detailRow"));
    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, 18, muted));
    row->addWidget(icon, 0, Qt::AlignTop);

    label_ = styledLabel(label, TextStyle::bodySmall, QFont::Medium, muted, this);
    label_->setObjectName(QStringLiteral("detailLabel"));
    // Wide enough for the longest label the sheets use, so the values line up.
    int labelWidth = 0;
    // Measured in the label's own font, so the column follows the font in use. The width is fixed
    // afterwards, which means a label wider than these five, plus the 12 pixels of space, would be
    // cut; add any longer label to this list.
    for (const char *text : {"Location", "Rookie Yr", "Website", "Address", "District"})
        labelWidth = qMax(labelWidth, label_->fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
    label_->setFixedWidth(labelWidth + 12);
    row->addWidget(label_, 0, Qt::AlignTop);

    // Selectable, and wrapped inside a long word (an address, a robot's name) rather than widening
    // the sheet.
    value_ = new SelectableText(value, this);
    value_->setFont(textFont(TextStyle::body, QFont::Normal, value_->font()));
    value_->setObjectName(QStringLiteral("detailValue"));
    row->addWidget(value_, 1, Qt::AlignTop);
}

QString DetailRow::label() const { return label_->text(); }
QString DetailRow::value() const { return value_->toPlainText(); }

} // namespace quorvel
