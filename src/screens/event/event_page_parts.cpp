#include "screens/event/event_page_parts.h"

#include "logic/paging.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/selectable_text.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QToolButton *pageButton(const QString &iconName, const QString &tooltip, const QString &objectName, bool enabled,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(iconName));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    return button;
}

} // namespace

PaginationBar::PaginationBar(int page, int pageCount, qsizetype totalCount, int perPage,
                             std::function<void(int)> onPageChanged, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("paginationBar"));
    // Only the top edge: a faint line between the list and the bar.
    setStyleSheet(QStringLiteral("QFrame#paginationBar { border: none; border-top: 1px solid %1; }")
                      .arg(cssColor(AppTheme::current().scheme.outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);

    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    auto *range =
        styledLabel(paging::rangeText(page, totalCount, perPage), TextStyle::bodySmall, QFont::Normal, muted, this);
    range->setObjectName(QStringLiteral("paginationRange"));
    row->addWidget(range);
    row->addStretch(1);

    previous_ = pageButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                           QStringLiteral("paginationPrevious"), page >= 1, this);
    row->addWidget(previous_);
    auto *pageLabel =
        styledLabel(paging::pageText(page, pageCount), TextStyle::bodySmall, QFont::Medium, QColor(), this);
    pageLabel->setObjectName(QStringLiteral("paginationPage"));
    row->addWidget(pageLabel);
    next_ = pageButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), QStringLiteral("paginationNext"),
                       page < pageCount - 1, this);
    row->addWidget(next_);

    connect(previous_, &QToolButton::clicked, this, [onPageChanged, page] {
        if (onPageChanged)
            onPageChanged(page - 1);
    });
    connect(next_, &QToolButton::clicked, this, [onPageChanged, page] {
        if (onPageChanged)
            onPageChanged(page + 1);
    });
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
