/*
 * Turns plain values into the dashboard's widgets: the team card, the strip of counts, the sync
 * error banner and the tile of one quick action. The free functions return a widget without a
 * parent, so the caller has to put it in a layout or own it otherwise. Texts and scheme colours
 * are read once while building, so changed data shows only in a newly built widget. On the chips
 * and the pill, the fill is a hue at low alpha and the ink is that hue passed through readableHue.
 * Input leaves through the tile's signal or the banner's callback.
 */
#include "screens/dashboard/dashboard_parts.h"

#include "core/sync_run.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/filled_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Replaces the alpha instead of multiplying it: a colour already at 0.5 comes out at 0.10 for
// tint(color, 0.10), not at 0.05.
QColor tint(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Leaves its hint, pen and brush set on the painter, so a caller that draws more afterwards must
// set its own.
void paintRoundedFill(QPainter &painter, const QWidget &widget, const QColor &fill, qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline around the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(widget.rect()), radius, radius);
}

// A frame on a rounded fill, painted rather than styled: a style sheet per frame costs more than
// the rest of the page together. Without a fill colour, the palette's base colour.
class FillFrame : public QFrame {
public:
    FillFrame(std::optional<QColor> fill, qreal radius)
        : fill_(fill)
        , radius_(radius)
    {}

protected:
    // QFrame's own painting is not called, so a frame shape set on this widget would not appear.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintRoundedFill(painter, *this, fill_.value_or(palette().color(QPalette::Base)), radius_);
    }

private:
    // Empty and transparent differ: empty takes the palette's colour, looked up at each paint,
    // while a transparent colour leaves nothing visible.
    std::optional<QColor> fill_;
    qreal radius_;
};

// The colour is baked into the pixmap, so a later theme change does not reach a label already
// built.
QLabel *iconLabel(const QString &name, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(Icons::pixmap(name, size, color));
    return label;
}

// The object name goes to the frame, and the label gets it with a suffix: "eventChip" gives
// "eventChipText".
QWidget *infoChip(const QString &iconName, const QString &text, bool monospace, const QString &objectName)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *chip = new FillFrame(tint(scheme.primary, 0.10), 10);
    chip->setObjectName(objectName);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    // Small text on a tint of a tinted card: the primary shade that still reads there.
    const QColor ink = readableHue(scheme.primary);
    row->addWidget(iconLabel(iconName, 14, ink));
    QLabel *label = styledLabel(text, TextStyle::labelSmall, QFont::DemiBold, ink);
    label->setObjectName(objectName + QStringLiteral("Text"));
    if (monospace) {
        // Starts from the label's own font so that size and weight stay; the style hint steers the
        // fallback to a fixed-pitch font where no family has that name.
        QFont font = label->font();
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        label->setFont(font);
    }
    row->addWidget(label);
    return chip;
}

// The value is passed as text, so one chip can hold a count as well as an event code or a dash.
QWidget *overviewChip(const QString &iconName, const QString &value, const QString &label, const QColor &color,
                      const QString &objectName)
{
    auto *chip = new FillFrame(tint(color, 0.08), 12);
    chip->setObjectName(objectName);
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    const QColor ink = readableHue(color);
    top->addWidget(iconLabel(iconName, 18, ink));
    QLabel *number = styledLabel(value, TextStyle::titleMedium, QFont::Bold, ink);
    number->setObjectName(objectName + QStringLiteral("Value"));
    top->addWidget(number);
    // Keeps the icon and the value together at the left when the strip makes the chip wider.
    top->addStretch(1);
    column->addLayout(top);
    column->addWidget(styledLabel(label, TextStyle::labelSmall));
    return chip;
}

// The session's mark as the title bar has it: a tinted pill while in sync or in trouble, a plain
// one while it merely waits (offline, a guest).
QWidget *statusPill(SessionMark mark)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const QColor green(0x2E, 0x7D, 0x32);
    // The starting values are the complete offline look. Each case below overrides only what
    // differs, so a mark without a case of its own would also look offline.
    QColor hue = scheme.outline;
    // Must be transparent and not empty, since an empty fill would make the frame paint the
    // palette's base colour.
    std::optional<QColor> fill = QColor(Qt::transparent);
    QString icon = QStringLiteral("cloud_off");
    QString text = QStringLiteral("Offline");
    QString tip;
    switch (mark) {
    case SessionMark::online:
        hue = green;
        fill = tint(green, 0.10);
        icon = QStringLiteral("cloud_done");
        text = QStringLiteral("Online");
        break;
    case SessionMark::offline: break;
    case SessionMark::sessionEnded:
        hue = scheme.error;
        fill = tint(scheme.error, 0.10);
        icon = QStringLiteral("sync_problem");
        text = QStringLiteral("Session Ended");
        tip = SyncRun::sessionEndedText();
        break;
    case SessionMark::keyringLocked:
        hue = scheme.error;
        fill = tint(scheme.error, 0.10);
        icon = QStringLiteral("lock");
        text = QStringLiteral("Keyring Locked");
        tip = SyncRun::keyringLockedText();
        break;
    // Keeps the outline hue and the transparent fill, and changes just the icon and the texts.
    case SessionMark::notSignedIn:
        icon = QStringLiteral("cloud_queue");
        text = QStringLiteral("Guest");
        tip = QStringLiteral("Sign in to sync");
        break;
    }
    // Adjusted after the switch, so the tint uses the raw hue and only the icon and the text get
    // the readable shade.
    const QColor color = readableHue(hue);
    auto *pill = new FillFrame(fill, 12);
    pill->setObjectName(QStringLiteral("onlinePill"));
    pill->setProperty("mark", QString::fromLatin1(sessionMarkName(mark)));
    pill->setToolTip(tip);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(iconLabel(icon, 14, color));
    QLabel *label = styledLabel(text, TextStyle::labelSmall, QFont::DemiBold, color);
    label->setObjectName(QStringLiteral("onlineText"));
    row->addWidget(label);
    return pill;
}

} // namespace

// Copies what it needs from the action and does not keep it. The signal carries no argument, so
// whoever connects to it must remember which action the tile stands for.
QuickActionTile::QuickActionTile(const dashboard::Action &action, const QColor &accent, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quickAction"));
    setProperty("title", action.title);
    setCursor(Qt::PointingHandCursor);
    // Keys end in the same signal as the mouse, so one connection serves both.
    pressableByKeys(this, [this] { Q_EMIT tapped(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *icon = new FilledLabel(nullptr, 10);
    icon->setPixmap(Icons::pixmap(action.icon, 22, accent));
    icon->setFill(tint(accent, 0.10));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = styledLabel(action.title, TextStyle::body, QFont::Bold);
    title->setObjectName(QStringLiteral("actionTitle"));
    texts->addWidget(title);
    // Taken from the palette once, here, unlike the tile's fill, which is read again at each
    // paint.
    QColor muted = palette().color(QPalette::WindowText);
    muted.setAlphaF(0.65);
    QLabel *subtitle = styledLabel(action.subtitle, TextStyle::bodySmall, QFont::Normal, muted);
    subtitle->setObjectName(QStringLiteral("actionSubtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // The texts take the spare width, so the chevron stays at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 20, muted));
}

void QuickActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedFill(painter, *this, palette().color(QPalette::Base), 14);
}

// A press that is dragged off the tile and released outside does nothing. The position is rounded
// first: in a tile 300 wide, rect() covers x from 0 to 299, so a release at 299.6 becomes 300 and
// does not count. The signal comes last, so nothing here touches the tile once a slot has run.
void QuickActionTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

namespace dashboardui {

QWidget *teamCard(const TeamData &team, SessionMark mark, const std::optional<QString> &eventCode)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *card = new FillFrame(tint(scheme.primary, 0.09), 18);
    card->setObjectName(QStringLiteral("teamCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // With number "1234" the title is "Team 1234" and a non-empty name goes below it. Without a
    // number the name itself is the title, and the second line is left out so that it does not
    // appear twice.
    const bool hasNumber = !team.teamNumber.isEmpty();
    ElidedLabel *title = cutLabel(hasNumber ? QStringLiteral("Team ") + team.teamNumber : team.name,
                                  TextStyle::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("teamTitle"));
    titles->addWidget(title);
    if (hasNumber && !team.name.isEmpty()) {
        ElidedLabel *name = cutLabel(team.name, TextStyle::body);
        name->setObjectName(QStringLiteral("teamName"));
        titles->addWidget(name);
    }
    top->addLayout(titles, 1);
    // The top alignment keeps the pill at its own height beside the title when the name adds a
    // second line.
    top->addWidget(statusPill(mark), 0, Qt::AlignTop);
    column->addLayout(top);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(infoChip(QStringLiteral("tag"), team.teamCode, true, QStringLiteral("joinCodeChip")));
    // Without an event the chip is dropped, whereas overviewStrip keeps its column and shows a
    // dash.
    if (eventCode)
        chips->addWidget(infoChip(QStringLiteral("event"), *eventCode, false, QStringLiteral("eventChip")));
    chips->addStretch(1);
    column->addLayout(chips);
    return card;
}

QWidget *overviewStrip(int reports, int members, const std::optional<QString> &eventCode)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("overviewStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The same stretch for each chip shares the width evenly: a strip 616 wide loses 16 to the two
    // gaps and gives each chip 200, as long as the contents fit.
    row->addWidget(overviewChip(QStringLiteral("description"), QString::number(reports), QStringLiteral("Reports"),
                                scheme.primary, QStringLiteral("reportsChip")),
                   1);
    row->addWidget(overviewChip(QStringLiteral("groups"), QString::number(members), QStringLiteral("Members"),
                                scheme.tertiary, QStringLiteral("membersChip")),
                   1);
    // Only a missing code gives the dash and the outline colour; a code that is present but empty
    // counts as an event.
    row->addWidget(overviewChip(QStringLiteral("event"), eventCode.value_or(QStringLiteral("—")),
                                QStringLiteral("Event"), eventCode ? scheme.secondary : scheme.outline,
                                QStringLiteral("eventOverviewChip")),
                   1);
    return strip;
}

QWidget *syncErrorBanner(const QString &error, std::function<void()> onSignIn)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *banner = new FillFrame(tint(scheme.errorContainer, 0.3), 10);
    banner->setObjectName(QStringLiteral("syncErrorBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(iconLabel(QStringLiteral("warning"), 18, scheme.error), 0, Qt::AlignTop);
    auto *text = new ElidedLabel(error, 2);
    text->setObjectName(QStringLiteral("syncErrorText"));
    row->addWidget(text, 1);
    // An empty std::function tests false, so the default argument gives a banner without a button.
    if (onSignIn) {
        QPushButton *signIn = makeButton(QStringLiteral("Sign In"), ButtonVariant::text, banner);
        signIn->setObjectName(QStringLiteral("syncErrorSignIn"));
        // With the banner as context the connection ends when the banner is destroyed. The
        // callback is moved away here, so it must not be used below; what it captures has to stay
        // valid as long as the banner can be clicked.
        QObject::connect(signIn, &QPushButton::clicked, banner, std::move(onSignIn));
        row->addWidget(signIn, 0, Qt::AlignVCenter);
    }
    return banner;
}

} // namespace dashboardui

} // namespace quorvel
