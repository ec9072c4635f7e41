/*
 * Builds a slot once from the team it is given: a tinted frame with a badge, then either a prompt
 * or the team's title, subtitle and close button. Nothing updates it afterwards, so a different
 * team or new figures need a new slot. It changes no selection itself: a click or a key press
 * emits tapped, the close button emits cleared, and the owner acts on them.
 */
#include "screens/analytics/team_slot.h"

#include "logic/prediction_view.h"
#include "screens/analytics/hue_parts.h"
#include "theme/color_scheme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

TeamSlot::TeamSlot(const std::optional<TeamStats> &stats, const QColor &color, QWidget *parent)
    : QFrame(parent)
{
    const ColorScheme &cs = analyticsScheme();
    setObjectName(QStringLiteral("teamSlot"));
    setCursor(Qt::PointingHandCursor);
    pressableByKeys(this, [this] { Q_EMIT tapped(); });
    tintFrame(this, withOpacity(color, 0.05), withOpacity(color, 0.25), 10);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(10);
    QLabel *badge = stats ? styledLabel(stats->teamNumber, TextStyle::labelSmall, QFont::Bold, color, this)
                          : hueIcon(QStringLiteral("add"), 18, color, this);
    badge->setObjectName(QStringLiteral("slotBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(46, 30);
    badge->setStyleSheet(QStringLiteral("QLabel#slotBadge { background: %1; border-radius: 8px; }")
                             .arg(cssColor(withOpacity(color, 0.14))));
    row->addWidget(badge);
    // An empty slot ends here without a close button, so cleared can come only from a filled one.
    if (!stats) {
        row->addWidget(styledLabel(QStringLiteral("Pick a team"), TextStyle::body, QFont::Normal, cs.onSurfaceVariant, this),
                       1);
        row->addSpacing(30); // where the close mark would be
        return;
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *title = styledLabel(QStringLiteral("Team ") + stats->teamNumber, TextStyle::body, QFont::DemiBold,
                                QColor(), this);
    title->setObjectName(QStringLiteral("slotTitle"));
    texts->addWidget(title);
    QLabel *subtitle = styledLabel(slotSubtitle(*stats), TextStyle::bodySmall, QFont::Normal, cs.onSurfaceVariant, this);
    subtitle->setObjectName(QStringLiteral("slotSubtitle"));
    subtitle->setMinimumWidth(10);
    // The ignored width hint, with the small minimum above, keeps a long subtitle from widening
    // the slot; it takes whatever width the row leaves.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("clearSlot"));
    close->setIcon(Icons::icon(QStringLiteral("close"), cs.onSurfaceVariant));
    close->setAutoRaise(true);
    close->setFixedSize(30, 30);
    connect(close, &QToolButton::clicked, this, &TeamSlot::cleared);
    row->addWidget(close);
}

void TeamSlot::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the frame does not count, so dragging off the slot cancels the tap. A left
    // click on the close button is accepted by that button and does not also arrive here as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

} // namespace quorvel
