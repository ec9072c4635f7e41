#include "screens/reports/reports_cards.h"

#include "screens/scouting/report_sheet_parts.h"

#include "logic/reports_view.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace reportcolors {
QColor red() { return QColor::fromRgba(0xFFD32F2F); }
QColor blue() { return QColor::fromRgba(0xFF1976D2); }
} // namespace reportcolors

namespace {

QColor tint(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

// Hundreds of cards share a handful of icons: each is drawn once.
QPixmap cachedIcon(const QString &name, int size, const QColor &color)
{
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name(QColor::HexArgb);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, Icons::pixmap(name, size, color));
    return *it;
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(cachedIcon(name, size, color));
    label->setFixedSize(size, size);
    return label;
}

// A small square badge with short text, painted rather than styled: a style sheet per badge
// costs more than the rest of a card.
class Badge : public QLabel {
public:
    Badge(const QString &text, const QColor &background, QWidget *parent) : QLabel(text, parent), background_(background)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setMinimumSize(40, 40);
        setContentsMargins(4, 2, 4, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor background_;
};

QLabel *badge(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *label = new Badge(text, background, parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setFont(textFont(TextStyle::labelSmall, QFont::Bold));
    setTextColor(label, foreground);
    return label;
}

std::optional<QColor> sideColor(const QString &alliance)
{
    switch (allianceSide(alliance)) {
    case AllianceSide::red: return reportcolors::red();
    case AllianceSide::blue: return reportcolors::blue();
    case AllianceSide::none: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

AllianceSectionHeader::AllianceSectionHeader(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("allianceSectionHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 2);
    row->setSpacing(6);
    auto *bar = new QFrame(this);
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(cssColor(color)));
    row->addWidget(bar);
    row->addWidget(styledLabel(label, TextStyle::labelSmall, QFont::Bold, color, this));
    row->addStretch();
}

ReportRow::ReportRow(const ScoutingReport &report, const std::optional<QString> &refusedReason, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("reportRow"));
    setCursor(Qt::PointingHandCursor);
    const std::optional<QColor> side = sideColor(report.alliance);
    const QColor accent = side.value_or(scheme().primary);
    setStyleSheet(QStringLiteral("QFrame#reportRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(cssColor(side ? tint(*side, 0.06) : scheme().surfaceContainerLow),
                           cssColor(side ? tint(*side, 0.35) : scheme().outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(badge(report.teamNumber, side ? tint(*side, 0.15) : scheme().primaryContainer, accent, this));

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(styledLabel(QStringLiteral("Team ") + report.teamNumber, TextStyle::body, QFont::DemiBold,
                                  QColor(), this));
    middle->addWidget(styledLabel(report.scoutName.value_or(QStringLiteral("unknown")) + QStringLiteral(" · ") +
                                      reportDayText(report.timestamp),
                                  TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, this));
    if (refusedReason)
        middle->addWidget(refusedMarker(*refusedReason, this));
    row->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *score = styledLabel(QString::number(estimatedScore(report)) + QStringLiteral(" pts"), TextStyle::body,
                              QFont::Bold, accent, this);
    score->setObjectName(QStringLiteral("reportScore"));
    score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(score);
    if (report.isOutdated()) {
        QLabel *warning = iconLabel(QStringLiteral("warning"), 14, scheme().error, this);
        warning->setObjectName(QStringLiteral("outdatedWarning"));
        warning->setToolTip(QStringLiteral("Report v") + QString::number(report.reportVersion) +
                            QStringLiteral(" — app expects v") + QString::number(kCurrentReportVersion));
        right->addWidget(warning, 0, Qt::AlignRight);
    }
    row->addLayout(right);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 18, scheme().onSurfaceVariant, this));
}

void ReportRow::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the release is ours, not the card's below
}

void ReportRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

PitReportRow::PitReportRow(const PitScoutingReport &report, const std::optional<QString> &refusedReason,
                           QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pitReportRow"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(10);
    row->addWidget(badge(report.teamNumber, scheme().secondaryContainer, scheme().onSecondaryContainer, this));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    const QString drivetrain = report.drivetrainType.isEmpty() ? QStringLiteral("No drivetrain") : report.drivetrainType;
    auto *title = styledLabel(QStringLiteral("Team ") + report.teamNumber + QStringLiteral(" — ") + drivetrain,
                              TextStyle::body, QFont::DemiBold, QColor(), this);
    title->setObjectName(QStringLiteral("pitTitle"));
    middle->addWidget(title);
    QString subtitle = report.scoutName.value_or(QStringLiteral("unknown")) + QStringLiteral(" • ") +
                       reportDayText(report.timestamp);
    if (!report.preferredRole.isEmpty())
        subtitle += QStringLiteral(" • ") + report.preferredRole;
    auto *sub = styledLabel(subtitle, TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, this);
    sub->setObjectName(QStringLiteral("pitSubtitle"));
    middle->addWidget(sub);
    if (refusedReason)
        middle->addWidget(refusedMarker(*refusedReason, this));
    row->addLayout(middle, 1);
    if (report.isOutdated()) {
        QLabel *warning = iconLabel(QStringLiteral("warning"), 18, scheme().error, this);
        warning->setObjectName(QStringLiteral("outdatedWarning"));
        warning->setToolTip(QStringLiteral("Report version ") + QString::number(report.reportVersion) +
                            QStringLiteral(" — app expects v") + QString::number(kCurrentReportVersion));
        row->addWidget(warning);
    }
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 18, scheme().onSurfaceVariant, this));
}

void PitReportRow::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the release is ours, not the card's below
}

void PitReportRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

MatchGroupCard::MatchGroupCard(const QString &matchNumber, QList<ScoutingReport> reports,
                               std::optional<MatchCorrection> correction, RefusedLookup refused, QWidget *parent)
    : Card(parent), matchNumber_(matchNumber), reports_(std::move(reports)), correction_(std::move(correction)),
      refused_(std::move(refused))
{
    setObjectName(QStringLiteral("matchGroupCard"));
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("matchCardHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(badge(QStringLiteral("#") + matchNumber_, scheme().primaryContainer, scheme().onPrimaryContainer,
                         header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = styledLabel(QStringLiteral("Match #") + matchNumber_, TextStyle::titleMedium, QFont::DemiBold,
                              QColor(), header);
    title->setObjectName(QStringLiteral("matchCardTitle"));
    texts->addWidget(title);
    auto *subRow = new QHBoxLayout;
    subRow->setSpacing(8);
    const auto count = reports_.size();
    auto *subtitle = styledLabel(QString::number(count) + (count == 1 ? QStringLiteral(" report") : QStringLiteral(" reports")),
                                 TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, header);
    subtitle->setObjectName(QStringLiteral("matchCardSubtitle"));
    subRow->addWidget(subtitle);
    if (correction_) {
        auto *chip = styledLabel(QStringLiteral("Needs Correction"), TextStyle::labelSmall, QFont::Bold,
                                 scheme().onErrorContainer, header);
        chip->setObjectName(QStringLiteral("needsCorrection"));
        chip->setStyleSheet(QStringLiteral("QLabel#needsCorrection { background: %1; border-radius: 6px; padding: 1px 6px; }")
                                .arg(cssColor(scheme().errorContainer)));
        subRow->addWidget(chip);
    }
    subRow->addStretch();
    texts->addLayout(subRow);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("expand_more"), 20, scheme().onSurfaceVariant, header));
    body()->addWidget(header);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("matchCardContent"));
    content_->hide();
    body()->addWidget(content_);
}

void MatchGroupCard::setExpanded(bool expanded)
{
    if (expanded && !built_)
        buildRows();
    const bool changed = expanded != expanded_;
    expanded_ = expanded;
    content_->setVisible(expanded);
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
    const auto addRows = [&](const QList<ScoutingReport> &reports) {
        for (const ScoutingReport &r : reports) {
            auto *row = new ReportRow(r, refused_ ? refused_(r.id) : std::nullopt, content_);
            connect(row, &ReportRow::clicked, this, [this, r] { Q_EMIT openRequested(r); });
            column->addWidget(row);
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
    }
}

void MatchGroupCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return Card::mousePressEvent(event);
    dragging_ = true;
    pressX_ = int(event->position().x());
    swipe_ = 0;
    event->accept();
}

void MatchGroupCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    // Only towards the leading edge: a drag the other way uncovers nothing.
    const int dx = int(event->position().x()) - pressX_;
    swipe_ = layoutDirection() == Qt::RightToLeft ? std::max(0, dx) : std::max(0, -dx);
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
    else if (swiped < 8 && rect().contains(event->position().toPoint()))
        setExpanded(!expanded_);
}

void MatchGroupCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): a rebuild while the menu is open may delete the card.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("matchCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Icons::icon(QStringLiteral("fact_check")), QStringLiteral("Mark for correction"), this,
                    &MatchGroupCard::markRequested);
    menu->popup(event->globalPos());
}

void MatchGroupCard::resizeEvent(QResizeEvent *event)
{
    Card::resizeEvent(event);
    placeStrip();
}

void MatchGroupCard::placeStrip()
{
    if (swipe_ <= 0) {
        if (strip_)
            strip_->hide();
        return;
    }
    if (!strip_) {
        // Made on the first drag: most cards are never swiped.
        strip_ = new QWidget(this);
        strip_->setObjectName(QStringLiteral("markStrip"));
        strip_->setAttribute(Qt::WA_StyledBackground);
        strip_->setStyleSheet(QStringLiteral("QWidget#markStrip { background: %1; border-radius: 10px; }")
                                  .arg(cssColor(scheme().errorContainer)));
        auto *stripRow = new QHBoxLayout(strip_);
        stripRow->setContentsMargins(8, 0, 12, 0);
        stripRow->addStretch();
        stripRow->addWidget(iconLabel(QStringLiteral("fact_check"), 20, scheme().onErrorContainer, strip_));
        stripRow->addWidget(styledLabel(QStringLiteral("Mark"), TextStyle::labelSmall, QFont::Bold,
                                        scheme().onErrorContainer, strip_));
    }
    const int w = std::min(swipe_, width());
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - w;
    strip_->setGeometry(x, 0, w, height());
    strip_->raise();
    strip_->show();
}

} // namespace quorvel
