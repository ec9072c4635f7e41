#include "screens/reports/reports_cards.h"

#include "logic/reports_view.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/text_style.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

using reportparts::iconLabel;

MatchGroupCard::MatchGroupCard(const QString &matchNumber, QList<ScoutingReport> reports,
                               std::optional<MatchCorrection> correction, RefusedLookup refused, QWidget *parent)
    : MatchGroupCard(parent)
{
    setMatch(matchNumber, std::move(reports), std::move(correction), refused);
}

MatchGroupCard::MatchGroupCard(QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("matchGroupCard"));
    // The keyboard opens and closes it; the Menu key offers the marking the swipe does.
    pressableByKeys(this, [this] { setExpanded(!expanded_); });
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("matchCardHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    badge_ = reportparts::badge(QString(), scheme().primaryContainer, scheme().onPrimaryContainer, header);
    row->addWidget(badge_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = styledLabel(QString(), TextStyle::titleMedium, QFont::DemiBold, QColor(), header);
    title_->setObjectName(QStringLiteral("matchCardTitle"));
    texts->addWidget(title_);
    subRow_ = new QHBoxLayout;
    subRow_->setSpacing(8);
    subtitle_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, header);
    subtitle_->setObjectName(QStringLiteral("matchCardSubtitle"));
    subRow_->addWidget(subtitle_);
    subRow_->addStretch();
    texts->addLayout(subRow_);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("expand_more"), 20, scheme().onSurfaceVariant, header));
    body()->addWidget(header);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("matchCardContent"));
    content_->hide();
    body()->addWidget(content_);
}

MatchGroupCard::~MatchGroupCard() { delete strip_.data(); }

void MatchGroupCard::setMatch(const QString &matchNumber, QList<ScoutingReport> reports,
                              std::optional<MatchCorrection> correction, const RefusedLookup &refused)
{
    QHash<QString, QString> reasons;
    if (refused)
        for (const ScoutingReport &r : reports)
            if (const std::optional<QString> reason = refused(r.id))
                reasons.insert(r.id, *reason);
    const bool sameMatch = bound_ && matchNumber == matchNumber_;
    if (sameMatch && reports == reports_ && correction == correction_ && reasons == refused_)
        return;
    bound_ = true;
    matchNumber_ = matchNumber;
    reports_ = std::move(reports);
    correction_ = std::move(correction);
    refused_ = std::move(reasons);

    const auto count = reports_.size();
    badge_->setText(QStringLiteral("#") + matchNumber_);
    title_->setText(QStringLiteral("Match #") + matchNumber_);
    subtitle_->setText(QString::number(count) + (count == 1 ? QStringLiteral(" report") : QStringLiteral(" reports")));
    setAccessibleName(title_->text());
    if (correction_ && !chip_) {
        chip_ = styledLabel(QStringLiteral("Needs Correction"), TextStyle::labelSmall, QFont::Bold,
                            scheme().onErrorContainer, subtitle_->parentWidget());
        chip_->setObjectName(QStringLiteral("needsCorrection"));
        chip_->setStyleSheet(QStringLiteral("QLabel#needsCorrection { background: %1; border-radius: 6px; padding: 1px 6px; }")
                                 .arg(cssColor(scheme().errorContainer)));
        subRow_->insertWidget(1, chip_);
    } else if (!correction_ && chip_) {
        reportparts::discard(chip_);
        chip_ = nullptr;
    }

    if (!sameMatch) {
        // Another match: closed, without a word to the list, which keeps what is open by match.
        expanded_ = false;
        dragging_ = false;
        swipe_ = 0;
        placeStrip();
    }
    // A row holding the focus (its report just saved) is made anew below: the focus goes to the
    // new row of the same report, not on to the next card.
    const FocusSpot spot = FocusSpot::lift(content_);
    if (built_) {
        // The rows of the former content are made again when the card next opens.
        QWidget *old = content_;
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("matchCardContent"));
        content_->hide();
        delete body()->replaceWidget(old, content_); // the layout gives up the old item
        reportparts::discard(old);
        built_ = false;
    }
    if (expanded_) {
        buildRows();
        content_->show();
    }
    spot.restoreIn(content_);
}

void MatchGroupCard::setExpanded(bool expanded)
{
    if (expanded && !built_)
        buildRows();
    const bool changed = expanded != expanded_;
    expanded_ = expanded;
    content_->setVisible(expanded);
    // Placed by hand in a list rather than by a layout: the new height now, so its rows are
    // laid out at once; the list moves the rows below when it hears of it.
    if (changed && parentWidget() && !parentWidget()->layout())
        resize(width(), hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height());
    if (changed)
        Q_EMIT expandedChanged(expanded);
}

void MatchGroupCard::buildRows()
{
    built_ = true;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 0, 12, 10);
    column->setSpacing(6);
    column->addWidget(new Divider(content_));
    // Made after the card, the rows would come last in the window's Tab order: they follow it.
    QWidget *previous = this;
    const auto followInTabOrder = [&previous](QWidget *next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    const auto addRows = [&](const QList<ScoutingReport> &reports) {
        for (const ScoutingReport &r : reports) {
            const auto reason = refused_.constFind(r.id);
            auto *row = new ReportRow(r, reason == refused_.cend() ? std::nullopt : std::optional<QString>(*reason),
                                      content_);
            connect(row, &ReportRow::clicked, this, [this, r] { Q_EMIT openRequested(r); });
            column->addWidget(row);
            followInTabOrder(row);
        }
    };
    const AllianceRows rows = splitByAlliance(reports_);
    if (rows.red.isEmpty() && rows.blue.isEmpty()) {
        addRows(reports_);
    } else {
        if (!rows.red.isEmpty()) {
            column->addWidget(new AllianceSectionHeader(QStringLiteral("Red Alliance"), reportcolors::red(), content_));
            addRows(rows.red);
        }
        if (!rows.blue.isEmpty()) {
            column->addWidget(new AllianceSectionHeader(QStringLiteral("Blue Alliance"), reportcolors::blue(), content_));
            addRows(rows.blue);
        }
        if (!rows.other.isEmpty()) {
            column->addSpacing(8);
            addRows(rows.other);
        }
    }
    if (correction_) {
        column->addWidget(new Divider(content_));
        auto *resolve = new QPushButton(Icons::icon(QStringLiteral("build"), scheme().onErrorContainer),
                                        QStringLiteral("Resolve Correction"), content_);
        resolve->setObjectName(QStringLiteral("resolveCorrection"));
        setButtonVariant(resolve, ButtonVariant::filled);
        resolve->setStyleSheet(QStringLiteral("QPushButton#resolveCorrection { background: %1; color: %2; }")
                                   .arg(cssColor(scheme().errorContainer), cssColor(scheme().onErrorContainer)));
        connect(resolve, &QPushButton::clicked, this, &MatchGroupCard::resolveRequested);
        column->addWidget(resolve);
        followInTabOrder(resolve);
    }
}

void MatchGroupCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return Card::mousePressEvent(event);
    dragging_ = true;
    // Global: the card moves under the pointer while it is dragged.
    pressX_ = int(event->globalPosition().x());
    homeX_ = x();
    swipe_ = 0;
    // Shown now, still empty: the list places its rows anew when a child shows, which must not
    // happen once the card has moved.
    makeStrip();
    if (strip_) {
        strip_->setGeometry(QRect());
        strip_->show();
    }
    event->accept();
}

void MatchGroupCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    // Only towards the leading edge: a drag the other way uncovers nothing.
    const int dx = int(event->globalPosition().x()) - pressX_;
    swipe_ = std::min(width(), layoutDirection() == Qt::RightToLeft ? std::max(0, dx) : std::max(0, -dx));
    placeStrip();
}

void MatchGroupCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_)
        return Card::mouseReleaseEvent(event);
    dragging_ = false;
    const int swiped = swipe_;
    swipe_ = 0;
    placeStrip();
    if (swiped >= width() * 2 / 5)
        completeSwipe();
    else if (swiped < 8 && rect().contains(mapFromGlobal(event->globalPosition().toPoint())))
        setExpanded(!expanded_);
}

void MatchGroupCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): a rebuild while the menu is open may delete the card, or scrolling give it
    // another match, which the menu then no longer marks.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("matchCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Icons::icon(QStringLiteral("fact_check")), QStringLiteral("Mark for correction"), this,
                    [this, number = matchNumber_] {
                        if (number == matchNumber_)
                            Q_EMIT markRequested();
                    });
    popUpMenu(menu, event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void MatchGroupCard::resizeEvent(QResizeEvent *event)
{
    Card::resizeEvent(event);
    placeStrip();
}

void MatchGroupCard::placeStrip()
{
    if (swipe_ <= 0 || !parentWidget()) {
        if (strip_)
            strip_->hide();
        if (moved_) {
            moved_ = false;
            move(homeX_, y());
        }
        return;
    }
    makeStrip();
    // The card's box where it rests; the strip fills the part the moved card uncovers, reaching
    // under its rounded corners, and never leaves that box.
    const QRect box = QRect(homeX_, y(), width(), height()).marginsRemoved(Card::kOuterMargins);
    const int w = std::min(box.width(), swipe_ + Card::kRadius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    strip_->setGeometry(rtl ? box.left() : box.right() + 1 - w, box.top(), w, box.height());
    moved_ = true;
    move(homeX_ + (rtl ? swipe_ : -swipe_), y());
    strip_->show();
    strip_->stackUnder(this);
}

void MatchGroupCard::makeStrip()
{
    if (!strip_ && parentWidget()) {
        // Made on the first press: most cards are never swiped.
        strip_ = new QWidget(parentWidget());
        strip_->setObjectName(QStringLiteral("markStrip"));
        strip_->setAttribute(Qt::WA_StyledBackground);
        strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip_->setStyleSheet(QStringLiteral("QWidget#markStrip { background: %1; border-radius: %2px; }")
                                  .arg(cssColor(scheme().errorContainer))
                                  .arg(Card::kRadius));
        auto *stripRow = new QHBoxLayout(strip_);
        stripRow->setContentsMargins(8, 0, 12, 0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (!rtl)
            stripRow->addStretch();
        stripRow->addWidget(iconLabel(QStringLiteral("fact_check"), 20, scheme().onErrorContainer, strip_));
        stripRow->addWidget(styledLabel(QStringLiteral("Mark"), TextStyle::labelSmall, QFont::Bold,
                                        scheme().onErrorContainer, strip_));
        if (rtl)
            stripRow->addStretch();
    }
}

} // namespace quorvel
