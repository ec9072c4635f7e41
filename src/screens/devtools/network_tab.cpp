#include "screens/devtools/network_tab.h"

#include "core/app_controller.h"
#include "logic/devtools_format.h"
#include "screens/devtools/devtools_parts.h"
#include "services/network_logger.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/selectable_text.h"
#include "widgets/kit/text_style.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QColor statusColour(RequestStatus status)
{
    const ColorScheme &s = AppTheme::current().scheme;
    switch (status) {
    case RequestStatus::pending: return mutedTextColor();
    case RequestStatus::success: return devGreen();
    case RequestStatus::clientError: return devOrange();
    case RequestStatus::serverError:
    case RequestStatus::networkError: return s.error;
    }
    return s.error;
}

// What the list's item style takes around a tile: nothing, or the border of high contrast.
QSize itemFrame(const QListWidget *list)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = QRect(0, 0, 400, 400);
    option.showDecorationSelected = true; // as the view places an item's widget
    const QRect inner = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    return option.rect.size() - inner.size();
}

QWidget *detailSection(const QString &title, const QString &body, bool error)
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("detail:") + title);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(2);
    v->addWidget(styledLabel(title, TextStyle::labelSmall, QFont::Bold, mutedTextColor()));
    QColor back = error ? s.errorContainer : s.surfaceContainerHighest;
    if (error)
        back.setAlpha(120);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("bodyBox"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#bodyBox { background: %1; border-radius: 6px; }").arg(back.name(QColor::HexArgb)));
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    // A body is often one long word (JSON, a token): it wraps inside it rather than widen the row.
    auto *text = new SelectableText(body, frame);
    text->setObjectName(QStringLiteral("body"));
    text->setFont(monoFont(8.5, false));
    text->setTextColor(error ? s.onErrorContainer : s.onSurface);
    inside->addWidget(text);
    v->addWidget(frame);
    return box;
}

} // namespace

QWidget *makeNetworkEntryTile(const NetworkEntry &entry, bool expanded)
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("tile:") + entry.id);
    auto *v = new QVBoxLayout(tile);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *method = new QLabel(entry.method);
    method->setObjectName(QStringLiteral("method"));
    method->setTextFormat(Qt::PlainText);
    method->setFont(monoFont(7.5, true));
    method->setAlignment(Qt::AlignCenter);
    method->setFixedWidth(48);
    method->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    method->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 4px; }")
                              .arg(s.primaryContainer.name(), s.onPrimaryContainer.name()));
    // The badge keeps its own height however tall the row is.
    row->addWidget(method, 0, Qt::AlignVCenter);
    auto *path = new ElidedLabel(entry.shortPath(), 1);
    path->setObjectName(QStringLiteral("path"));
    path->setFont(monoFont(9.5, false));
    path->setFullTextTip(true);
    row->addWidget(path, 1);
    const RequestStatus status = entry.status();
    if (entry.statusCode || entry.error) {
        auto *outcome = new QLabel(entry.statusCode ? QString::number(*entry.statusCode) : QStringLiteral("ERR"));
        outcome->setObjectName(QStringLiteral("outcome"));
        outcome->setFont(monoFont(9.5, true));
        setTextColor(outcome, statusColour(status));
        outcome->setProperty("statusColor", statusColour(status));
        row->addWidget(outcome);
    } else {
        auto *busy = new ProgressSpinner(14);
        busy->setObjectName(QStringLiteral("busy"));
        busy->setFixedSize(14, 14);
        row->addWidget(busy);
    }
    if (const auto micros = entry.durationMicros()) {
        auto *duration = new QLabel(durationText(*micros));
        duration->setObjectName(QStringLiteral("duration"));
        duration->setFont(monoFont(9, false));
        setTextColor(duration, mutedTextColor());
        row->addWidget(duration);
    }
    row->addSpacing(4 - 8);
    auto *chevron = new QLabel;
    chevron->setPixmap(Icons::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18,
                                     mutedTextColor()));
    row->addWidget(chevron);
    v->addLayout(row);
    if (!expanded)
        return tile;

    v->addSpacing(8);
    v->addWidget(detailSection(QStringLiteral("URL"), entry.url.toString(), false));
    // Masked again here: whatever reached the log, no credential is shown.
    v->addWidget(detailSection(QStringLiteral("Request Headers"),
                               headerLines(NetworkLogger::maskHeaders(entry.requestHeaders)), false));
    if (entry.requestBody && !entry.requestBody->isEmpty())
        v->addWidget(detailSection(QStringLiteral("Request Body"), *entry.requestBody, false));
    if (entry.responseHeaders)
        v->addWidget(detailSection(QStringLiteral("Response Headers"),
                                   headerLines(NetworkLogger::maskHeaders(*entry.responseHeaders)), false));
    if (entry.responseBody)
        v->addWidget(detailSection(QStringLiteral("Response Body"), cutResponseBody(*entry.responseBody), false));
    if (entry.error)
        v->addWidget(detailSection(QStringLiteral("Error"), *entry.error, true));
    // Room the list gives beyond the tile's height stays below its sections.
    v->addStretch(1);
    return tile;
}

NetworkTab::NetworkTab(AppController &controller, NetworkLogger &logger, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , logger_(&logger)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    count_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, mutedTextColor());
    header->addWidget(count_);
    header->addStretch(1);
    online_ = new MetricRow(QStringLiteral("Online"), QString());
    header->addWidget(online_);
    header->addSpacing(16);
    syncs_ = new MetricRow(QStringLiteral("Syncs"), QString());
    header->addWidget(syncs_);
    header->addSpacing(16);
    auto *clear = makeButton(QStringLiteral("Clear"), ButtonVariant::text);
    clear->setIcon(Icons::icon(QStringLiteral("delete"), AppTheme::current().scheme.primary));
    connect(clear, &QPushButton::clicked, this, [this] {
        if (logger_)
            logger_->clear();
    });
    header->addWidget(clear);
    v->addLayout(header);

    const ColorScheme &s = AppTheme::current().scheme;
    syncError_ = new QLabel;
    syncError_->setTextFormat(Qt::PlainText);
    syncError_->setWordWrap(true);
    syncError_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 10px; margin: 4px 12px; }")
                                  .arg(s.errorContainer.name(), s.onErrorContainer.name()));
    v->addWidget(syncError_);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);

    stack_ = new QStackedWidget;
    auto *empty = styledLabel(QStringLiteral("No requests yet."), TextStyle::body, QFont::Normal, mutedTextColor());
    empty->setAlignment(Qt::AlignCenter);
    stack_->addWidget(empty);
    list_ = new QListWidget;
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles bring their own inner space; the items' padding would squeeze them.
    list_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; }"));
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { toggle(item->data(Qt::UserRole).toString()); });
    rowsChosenByKeys(list_);
    list_->viewport()->installEventFilter(this);
    stack_->addWidget(list_);
    v->addWidget(stack_, 1);

    connect(&logger, &NetworkLogger::changed, this, &NetworkTab::refresh);
    connect(&controller, &AppController::changed, this, &NetworkTab::refresh);
    refresh();
}

void NetworkTab::toggle(const QString &entryId)
{
    if (!expanded_.remove(entryId))
        expanded_.insert(entryId);
    refresh();
}

void NetworkTab::refresh()
{
    if (!controller_ || !logger_)
        return;
    const ColorScheme &s = AppTheme::current().scheme;
    const QList<NetworkEntry> entries = logger_->entries();
    count_->setText(requestCountText(int(entries.size())));
    const bool online = controller_->isOnline();
    online_->setValue(online ? QStringLiteral("Yes") : QStringLiteral("No"), online ? devGreen() : s.error);
    syncs_->setValue(QString::number(controller_->syncCount()));
    const auto &error = controller_->syncError();
    syncError_->setVisible(error.has_value());
    if (error)
        syncError_->setText(QStringLiteral("Last sync error: ") + *error);

    QScrollBar *bar = list_->verticalScrollBar();
    const int scroll = bar->value();
    const std::optional<RowAnchor> anchor = heldRow();
    list_->clear();
    for (const NetworkEntry &entry : entries) {
        auto *item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, entry.id);
        QWidget *tile = makeNetworkEntryTile(entry, expanded_.contains(entry.id));
        tile->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        list_->setItemWidget(item, tile);
        // Measured once styled: the method badge's padding comes from its style sheet.
        tile->ensurePolished();
    }
    measureRows();
    bar->setValue(scroll);
    if (anchor) {
        // Requests added above or dropped below do not move the rows the member is at.
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i)->data(Qt::UserRole).toString() == anchor->id) {
                bar->setValue(bar->value() + list_->visualItemRect(list_->item(i)).top() - anchor->top);
                break;
            }
        }
    }
    stack_->setCurrentIndex(entries.isEmpty() ? 0 : 1);
}

std::optional<NetworkTab::RowAnchor> NetworkTab::heldRow() const
{
    // The row under the pointer, else the top one once the list is scrolled; at the top of the
    // list with the pointer elsewhere, new requests simply show above.
    QWidget *viewport = list_->viewport();
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    QListWidgetItem *held = viewport->rect().contains(pointer) && viewport->isVisible() ? list_->itemAt(pointer) : nullptr;
    if (!held && list_->verticalScrollBar()->value() > 0)
        held = list_->itemAt(QPoint(1, 1));
    if (!held)
        return std::nullopt;
    return RowAnchor{held->data(Qt::UserRole).toString(), list_->visualItemRect(held).top()};
}

void NetworkTab::measureRows()
{
    // Tiles wrap their texts: each is as tall as it needs to be at the list's width, inside the
    // item's own frame (a tile placed in less would lose the bottoms of its letters).
    const int width = list_->viewport()->width();
    const QSize frame = itemFrame(list_);
    const int inner = width - frame.width();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem *item = list_->item(i);
        QWidget *tile = list_->itemWidget(item);
        if (!tile) // a refresh is filling the list
            continue;
        // As wide as the list, whatever the tile holds: the rows never scroll sideways.
        const QSize hint = tile->sizeHint();
        const int height = tile->hasHeightForWidth() ? tile->heightForWidth(inner) : hint.height();
        item->setSizeHint(QSize(width, height + frame.height()));
    }
    list_->doItemsLayout();
}

bool NetworkTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != list_->viewport()->width())
        measureRows();
    return QWidget::eventFilter(watched, event);
}

QString NetworkTab::countText() const { return count_->text(); }

QWidget *NetworkTab::tileFor(const QString &entryId) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toString() == entryId)
            return list_->itemWidget(list_->item(i));
    return nullptr;
}

} // namespace quorvel
