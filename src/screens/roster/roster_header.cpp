/*
 * Builds the summary at the top of the roster from one set of counts: a line of totals, a bar
 * divided by role and a scrolling row of role chips. Everything is laid out in the constructor and
 * there is no way to update it, so new counts or another filter need a new header. A chip does not
 * change its own look when clicked; it emits its role, and the selected look comes from the filter
 * given at construction. The bar and the chips read the same role list, so their order and colours
 * agree.
 */
#include "screens/roster/roster_header.h"

#include "screens/roster/roster_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

using namespace rosterui;

RoleShareBar::RoleShareBar(QList<roster::RoleCount> roles, QWidget *parent)
    : QWidget(parent)
    , roles_(std::move(roles))
{
    setObjectName(QStringLiteral("roleShareBar"));
    setFixedHeight(7);
}

void RoleShareBar::paintEvent(QPaintEvent *)
{
    int total = 0;
    for (const roster::RoleCount &r : roles_)
        total += r.share;
    // With no roles, or only zero shares, nothing is painted and the division below never meets a
    // zero total.
    if (total <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The radius is half the fixed height of 7, which makes the ends full half circles. The clip
    // lets the segments be plain rectangles.
    clip.addRoundedRect(rect(), 3.5, 3.5);
    p.setClipPath(clip);
    qreal x = 0;
    for (const roster::RoleCount &r : roles_) {
        // Worked out in floating point so that the segments meet without gaps and end at the right
        // edge: at width 200, shares of 3 and 1 give 150 and 50.
        const qreal w = qreal(width()) * r.share / total;
        p.fillRect(QRectF(x, 0, w, height()), roleColor(r.role));
        x += w;
    }
}

RosterHeader::RosterHeader(const roster::RosterCounts &counts, std::optional<AppRole> roleFilter, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("rosterHeader"));
    const QColor primary = AppTheme::current().scheme.primary;
    // The selector names this object because a scroll area is a QFrame too and would otherwise
    // take the tint and the rounding. HexArgb keeps the alpha, which a plain colour name would
    // drop.
    setStyleSheet(QStringLiteral("QFrame#rosterHeader { background: %1; border-radius: 16px; }")
                      .arg(withAlpha(primary, 0.07).name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("groups"), 26, primary));
    top->addWidget(icon);
    QLabel *count = styledLabel(QString::number(counts.members), TextStyle::titleLarge, QFont::Bold);
    count->setObjectName(QStringLiteral("memberCount"));
    QFont big = count->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    count->setFont(big);
    top->addWidget(count);
    QLabel *word = styledLabel(QStringLiteral("members"), TextStyle::body);
    word->setObjectName(QStringLiteral("memberWord"));
    top->addWidget(word);
    top->addStretch(1);
    // Zero gets no chip, 1 reads "1 subteam" and 2 reads "2 subteams".
    if (counts.subteams > 0)
        top->addWidget(tag(QStringLiteral("%1 subteam%2").arg(counts.subteams).arg(counts.subteams == 1 ? QString() : QStringLiteral("s")),
                           QStringLiteral("workspaces"), AppTheme::current().scheme.secondary, 0.12,
                           QStringLiteral("subteamChip")));
    if (counts.incomplete > 0)
        top->addWidget(tag(QStringLiteral("%1 incomplete").arg(counts.incomplete), QStringLiteral("warning"),
                           QColor::fromRgba(roster::kIncompleteAmber), 0.12, QStringLiteral("incompleteChip")));
    layout->addLayout(top);

    // An empty roster has no roles to share out, so the header ends after its top line.
    if (counts.members == 0)
        return;
    layout->addWidget(new RoleShareBar(counts.roles));
    auto *chipsHost = new QWidget;
    auto *chips = new QHBoxLayout(chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const roster::RoleCount &r : counts.roles) {
        const QColor color = roleColor(r.role);
        // An empty filter equals no role, so without a filter no chip is selected.
        const bool selected = roleFilter == r.role;
        auto *chip = new QPushButton(QStringLiteral("%1 %2").arg(r.count).arg(roster::roleStyle(r.role).label));
        chip->setIcon(Icons::icon(QStringLiteral("circle"), color));
        chip->setIconSize(QSize(8, 8));
        chip->setObjectName(QStringLiteral("roleChip"));
        chip->setProperty("role", roster::roleStyle(r.role).label);
        // The same role's chip takes the focus back when the header is rebuilt.
        chip->setProperty("focusKey", roster::roleStyle(r.role).label);
        chip->setProperty("selected", selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px;"
                           " padding: 3px 10px; color: %4; font-weight: %5; }")
                .arg(selected ? withAlpha(color, 0.15).name(QColor::HexArgb) : QStringLiteral("transparent"))
                .arg(selected ? 2 : 1)
                .arg(selected ? color.name() : withAlpha(color, 0.4).name(QColor::HexArgb))
                .arg(selected ? color.name() : palette().color(QPalette::WindowText).name())
                .arg(selected ? 700 : 400));
        // Copied for the handler: r refers into the caller's counts, which need not live as long
        // as the chip.
        const AppRole role = r.role;
        connect(chip, &QPushButton::clicked, this, [this, role] { Q_EMIT roleChipClicked(role); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    auto *scroll = new QScrollArea;
    // The chips take the focus themselves.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(chipsHost);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured after all the chips are in, since the hint depends on them. The extra 12 gives the
    // horizontal scroll bar room when the chips are wider than the header.
    scroll->setFixedHeight(chipsHost->sizeHint().height() + 12);
    // The child selectors reach the viewport and the chips' host, letting the header's tint
    // through, and stop short of the chips, which have their own style.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(scroll);
}

} // namespace quorvel
