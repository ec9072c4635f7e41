/*
 * Builds the match and pit report rows, with the badges, icons and alliance headers they are put
 * together from. A match row is filled once, in its constructor, and has no way to take another
 * report; a pit row makes its labels first, and setReport fills them anew for each report it is
 * given. Both kinds send clicked() for a mouse release inside the row and for the keys that
 * pressableByKeys handles. Colours are read from scheme() while a widget is built, and the icons
 * come from one cache shared by the rows.
 */
#include "screens/reports/report_rows.h"

#include "screens/scouting/report_sheet_parts.h"

#include "logic/reports_view.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/filled_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

namespace reportcolors {
QColor red() { return QColor::fromRgba(0xFFD32F2F); }
QColor blue() { return QColor::fromRgba(0xFF1976D2); }
} // namespace reportcolors

namespace {

// The alpha runs from 0 to 1 and replaces the one the colour had: 0.06 gives about 15 of 255. The
// caller's colour stays as it was, since it also serves at full strength as the accent.
QColor rowTint(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

// Hundreds of rows share a handful of icons: each is drawn once.
QPixmap cachedIcon(const QString &name, int size, const QColor &color)
{
    // Lives as long as the program and drops nothing, so it grows only with the distinct
    // combinations asked for. It has no lock: calls must come from the GUI thread.
    static QHash<QString, QPixmap> cache;
    // HexArgb puts the alpha in the key, so two colours that differ only in opacity don't share a
    // pixmap. "warning" at 14 in opaque red gives "warning/14/#ffd32f2f".
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name(QColor::HexArgb);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, Icons::pixmap(name, size, color));
    // Returned by value: QPixmap shares its data, so the copy is cheap, and a later insert that
    // rehashes can't invalidate it.
    return *it;
}

// Empty when the alliance names no side; the row then takes neutral colours from the scheme.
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

namespace reportparts {

QLabel *badge(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *label = new FilledLabel(parent, 8);
    label->setText(text);
    label->setFill(background);
    // The text may be what a member typed, so markup in it is shown as characters, not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // A minimum, not a fixed size: longer text can widen the badge.
    label->setMinimumSize(40, 40);
    label->setContentsMargins(4, 2, 4, 2);
    label->setObjectName(QStringLiteral("badge"));
    label->setFont(textFont(TextStyle::labelSmall, QFont::Bold));
    setTextColor(label, foreground);
    return label;
}

// Works on any label, but the fill changes only on a FilledLabel, which is what badge() makes.
// Another label gets just the text and its colour.
void setBadge(QLabel *label, const QString &text, const QColor &background, const QColor &foreground)
{
    label->setText(text);
    if (auto *filled = dynamic_cast<FilledLabel *>(label))
        filled->setFill(background);
    setTextColor(label, foreground);
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(cachedIcon(name, size, color));
    // Fixed, so that a row's layout can't stretch the icon's box and shift its neighbours.
    label->setFixedSize(size, size);
    return label;
}


} // namespace reportparts

using reportparts::badge;
using reportparts::iconLabel;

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
    // Takes the spare width, keeping the bar and the label together at the leading edge.
    row->addStretch();
}

// Keeps no copy of the report, and clicked() carries none: whoever connects to it must remember
// which report the row was made for.
ReportRow::ReportRow(const ScoutingReport &report, const std::optional<QString> &refusedReason, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("reportRow"));
    setCursor(Qt::PointingHandCursor);
    pressableByKeys(this, [this] { Q_EMIT clicked(); });
    setAccessibleName(QStringLiteral("Team ") + report.teamNumber);
    // The row made anew for the same report (its score changed) takes the focus back.
    setProperty("focusKey", report.id);
    const std::optional<QColor> side = sideColor(report.alliance);
    const QColor accent = side.value_or(scheme().primary);
    // One side colour serves at three strengths: 6% for the fill, 35% for the border and, below,
    // 15% for the badge. The rule names #reportRow because QLabel is itself a QFrame: a bare
    // QFrame rule would draw a border round each label too.
    setStyleSheet(QStringLiteral("QFrame#reportRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(cssColor(side ? rowTint(*side, 0.06) : scheme().surfaceContainerLow),
                           cssColor(side ? rowTint(*side, 0.35) : scheme().outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(badge(report.teamNumber, side ? rowTint(*side, 0.15) : scheme().primaryContainer, accent, this));

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    // What members typed (a team number, their name) is cut to the row, never widening the list.
    middle->addWidget(cutLabel(QStringLiteral("Team ") + report.teamNumber, TextStyle::body, QFont::DemiBold,
                               QColor(), this));
    // Only an absent name becomes "unknown"; an empty one is shown as it is.
    ElidedLabel *scout = cutLabel(report.scoutName.value_or(QStringLiteral("unknown")) + QStringLiteral(" · ")
                                      + reportDayText(report.timestamp),
                                  TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, this);
    scout->setObjectName(QStringLiteral("reportScout"));
    middle->addWidget(scout);
    if (refusedReason)
        middle->addWidget(refusedMarker(*refusedReason, this));
    // Only this column stretches, so the score, the warning and the chevron keep to the trailing
    // edge whatever the length of the texts.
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
    // Letting go outside the row drops the click. The release still arrives here then, as Qt sends
    // it to the widget that took the press, with a position relative to that widget.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

PitReportRow::PitReportRow(const PitScoutingReport &report, const std::optional<QString> &refusedReason,
                           QWidget *parent)
    : PitReportRow(parent)
{
    setReport(report, refusedReason);
}

// Leaves the row without texts, accessible name or focus key until the first setReport.
PitReportRow::PitReportRow(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pitReportRow"));
    setCursor(Qt::PointingHandCursor);
    pressableByKeys(this, [this] { Q_EMIT clicked(); });
    // Both layouts are kept because setReport later puts the warning into this one and the refused
    // marker into middle_. The order in which items are added here decides the index it uses.
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 6, 8, 6);
    row_->setSpacing(10);
    badge_ = badge(QString(), scheme().secondaryContainer, scheme().onSecondaryContainer, this);
    row_->addWidget(badge_);
    middle_ = new QVBoxLayout;
    middle_->setSpacing(2);
    title_ = cutLabel(QString(), TextStyle::body, QFont::DemiBold, QColor(), this);
    title_->setObjectName(QStringLiteral("pitTitle"));
    middle_->addWidget(title_);
    subtitle_ = cutLabel(QString(), TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, this);
    subtitle_->setObjectName(QStringLiteral("pitSubtitle"));
    middle_->addWidget(subtitle_);
    row_->addLayout(middle_, 1);
    row_->addWidget(iconLabel(QStringLiteral("chevron_right"), 18, scheme().onSurfaceVariant, this));
}

void PitReportRow::setReport(const PitScoutingReport &report, const std::optional<QString> &refusedReason)
{
    // Without bound_, a first report equal to a default-made one would count as already shown, and
    // the row would stay blank.
    if (bound_ && report == report_ && refusedReason == refused_)
        return;
    bound_ = true;
    report_ = report;
    refused_ = refusedReason;
    // The widget outlives the report it shows, so the key has to change along with it.
    setProperty("focusKey", report.id);
    // Only the text is set: the badge of a pit row has the same colours for every report.
    badge_->setText(report.teamNumber);
    const QString drivetrain = report.drivetrainType.isEmpty() ? QStringLiteral("No drivetrain") : report.drivetrainType;
    title_->setText(QStringLiteral("Team ") + report.teamNumber + QStringLiteral(" — ") + drivetrain);
    setAccessibleName(title_->text());
    QString subtitle = report.scoutName.value_or(QStringLiteral("unknown")) + QStringLiteral(" • ") +
                       reportDayText(report.timestamp);
    // The separator is added together with the role, so that an empty role leaves no trailing
    // bullet.
    if (!report.preferredRole.isEmpty())
        subtitle += QStringLiteral(" • ") + report.preferredRole;
    subtitle_->setText(subtitle);

    reportparts::discard(marker_);
    // Cleared at once, so that a report without a reason doesn't leave a pointer to the discarded
    // marker for the next call.
    marker_ = nullptr;
    if (refusedReason) {
        marker_ = refusedMarker(*refusedReason, this);
        middle_->addWidget(marker_);
    }
    // The icon is made or dropped only when the outdated state changes. From one outdated report
    // to another it stays, and just its tooltip is renewed below, as the version may differ.
    if (report.isOutdated() && !warning_) {
        warning_ = iconLabel(QStringLiteral("warning"), 18, scheme().error, this);
        warning_->setObjectName(QStringLiteral("outdatedWarning"));
        // Index 2 comes after the badge (0) and the text column (1), which puts the icon before
        // the chevron.
        row_->insertWidget(2, warning_);
    } else if (!report.isOutdated() && warning_) {
        reportparts::discard(warning_);
        warning_ = nullptr;
    }
    if (warning_)
        warning_->setToolTip(QStringLiteral("Report version ") + QString::number(report.reportVersion) +
                             QStringLiteral(" — app expects v") + QString::number(kCurrentReportVersion));
}

void PitReportRow::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the release is ours, not the card's below
}

void PitReportRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The signal names no report; report() gives the one the row shows at that moment.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace quorvel
