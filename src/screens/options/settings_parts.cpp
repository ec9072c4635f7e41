/*
 * Provides the small widgets and helpers that the options sections are put together from. The
 * header and divider builders return widgets without a parent, for the caller's layout to adopt. A
 * row turns mouse and key presses into one clicked() signal, reports its switch separately through
 * toggled(), and derives its icon and title colours from stored flags in restyle(). The danger
 * question is a coroutine that opens a confirmation sheet and waits for its answer.
 */
#include "screens/options/settings_parts.h"

#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {


// The default colour is an invalid QColor, which is how the code tells that none was given. The
// shade is fixed when the header is built.
QWidget *sectionHeader(const QString &iconName, const QString &title, const QColor &color)
{
    const QColor shade = color.isValid() ? color : scheme().primary;
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("settingsSectionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 14, 8, 4);
    row->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(iconName, 16, shade));
    row->addWidget(icon);
    // The text itself is changed, not just its drawing: for "General" the label holds "GENERAL",
    // which is what code reading the label gets.
    QLabel *label = styledLabel(title.toUpper(), TextStyle::labelSmall, QFont::Bold, shade);
    // The spacing is set on a copy of the label's font, so the size and weight chosen by the style
    // are kept. AbsoluteSpacing adds 1.2 pixels between letters.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    label->setObjectName(QStringLiteral("settingsSectionTitle"));
    row->addWidget(label, 1);
    return header;
}

Card *settingsCard(QWidget *parent)
{
    auto *card = new Card(parent);
    // Only 4 pixels above the first row and below the last. With no spacing between them,
    // neighbouring rows touch and leave no strip where a click would hit neither.
    card->body()->setContentsMargins(0, 4, 0, 4);
    card->body()->setSpacing(0);
    return card;
}

// The holder carries the margins, so the line is inset while the item still spans the full width
// of the card's layout.
QWidget *indentedDivider()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(new Divider);
    return holder;
}

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // QAbstractButton then flips the state on a click or Space by itself; without this isChecked()
    // would stay false. The class adds only the look and the size.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const { return QSize(44, 24); }

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the widget so that the outline, 1.5 wide and centred on the edge, is
    // not clipped.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor trackColor = isChecked() ? s.primary : s.surfaceContainerHighest;
    QColor knobColor = isChecked() ? s.onPrimary : s.outline;
    // A disabled switch keeps its on or off colours and only fades them, so its state can still be
    // read.
    if (!isEnabled()) {
        trackColor.setAlphaF(0.38);
        knobColor.setAlphaF(0.6);
    }
    p.setPen(isChecked() ? Qt::NoPen : QPen(s.outline, 1.5));
    p.setBrush(trackColor);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 3 pixels from the track on each side. At 44 by 24 the track runs from 1 to 43
    // and is 22 high, so the knob is 16 wide and starts at x 4 when off and at 43 - 16 - 3 = 24
    // when on.
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - d - 3 : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor);
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

SettingsRow::SettingsRow(const QString &iconName, const QString &title, const QString &subtitle, QWidget *parent)
    : QFrame(parent)
    , iconName_(iconName)
{
    setObjectName(QStringLiteral("settingsRow"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(16);
    icon_ = new QLabel;
    icon_->setFixedSize(24, 24);
    icon_->setAlignment(Qt::AlignCenter);
    row_->addWidget(icon_, 0, Qt::AlignVCenter);
    textColumn_ = new QVBoxLayout;
    textColumn_->setSpacing(2);
    title_ = styledLabel(title, TextStyle::body, QFont::Medium);
    title_->setObjectName(QStringLiteral("settingsRowTitle"));
    textColumn_->addWidget(title_);
    // Wrapped inside a long word too (a 64-letter display name): a word wider than the row would
    // widen the whole page, which would then scroll sideways.
    subtitle_ = new ElidedLabel(subtitle, ElidedLabel::kAllLines);
    subtitle_->setFont(textFont(TextStyle::bodySmall, QFont::Normal, subtitle_->font()));
    subtitle_->setColor(scheme().onSurfaceVariant);
    subtitle_->setObjectName(QStringLiteral("settingsRowSubtitle"));
    // A hidden widget takes no room in a layout, so a row without a subtitle has its title centred
    // beside the icon.
    subtitle_->setVisible(!subtitle.isEmpty());
    textColumn_->addWidget(subtitle_);
    // The stretch gives the text all spare width, which keeps the chevron and trailing widgets at
    // the far edge.
    row_->addLayout(textColumn_, 1);
    chevron_ = new QLabel;
    chevron_->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, scheme().onSurfaceVariant));
    chevron_->hide();
    row_->addWidget(chevron_, 0, Qt::AlignVCenter);
    // Has to follow the creation of icon_ and title_, which it writes to.
    restyle();
}

void SettingsRow::setIconColor(const QColor &color)
{
    // Remembered even while the row is a danger row: the error colour wins then, and this one
    // returns when danger is switched off.
    iconColor_ = color;
    restyle();
}

void SettingsRow::setDanger(bool danger)
{
    danger_ = danger;
    // The kit keeps the focus from landing on it by itself.
    setProperty("destructive", danger);
    restyle();
}

// Sets icon, font and text colour anew from the stored fields, so the setters can be called in any
// order and danger can be taken back.
void SettingsRow::restyle()
{
    const ColorScheme &s = scheme();
    const QColor iconColor = danger_ ? s.error : iconColor_.isValid() ? iconColor_ : s.onSurfaceVariant;
    icon_->setPixmap(Icons::pixmap(iconName_, 22, iconColor));
    title_->setFont(textFont(TextStyle::body, danger_ ? QFont::DemiBold : QFont::Medium));
    setTextColor(title_, danger_ ? s.error : s.onSurface);
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void SettingsRow::setChevron(bool shown) { chevron_->setVisible(shown); }

// Rows start out not clickable, and their mouse presses then go to the base class. Mouse and keys
// end in the same signal, so callers connect once.
void SettingsRow::setClickable(bool clickable)
{
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Tab reaches a row that acts on a click; Enter or Space acts on it.
    setPressableByKeys(this, clickable, [this] { Q_EMIT clicked(); });
}

// Inserted at the chevron's own index, which pushes the chevron along: with icon 0, text 1 and
// chevron 2, the widget becomes 2 and the chevron 3. A hidden chevron still has its index, and a
// further widget lands after the earlier ones.
void SettingsRow::setTrailing(QWidget *widget) { row_->insertWidget(row_->indexOf(chevron_), widget, 0, Qt::AlignVCenter); }

ToggleSwitch *SettingsRow::addSwitch()
{
    // A second call returns the existing switch, so the row has one at most and its signal is
    // connected once.
    if (!switch_) {
        switch_ = new ToggleSwitch;
        switch_->setObjectName(QStringLiteral("settingsRowSwitch"));
        setTrailing(switch_);
        // Uses clicked rather than the button's own toggled signal: setChecked() does not emit
        // clicked, so code that merely shows a stored value does not set off a change.
        connect(switch_, &ToggleSwitch::clicked, this, [this](bool on) { Q_EMIT toggled(on); });
    }
    return switch_;
}

QString SettingsRow::title() const { return title_->text(); }
QString SettingsRow::subtitle() const { return subtitle_->text(); }

void SettingsRow::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps the event from going on to the parent, so the matching release
    // comes to this row.
    if (clickable_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void SettingsRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only if the press began on this row, and dragging off before letting go
    // cancels the click. pressed_ is cleared before the signal, and no member is touched after it,
    // so a handler may open a dialog or start another click.
    if (clickable_ && pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// The value is given once and has no setter, so a changed value needs a new tile.
InfoTile::InfoTile(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(styledLabel(label, TextStyle::body, QFont::Normal, scheme().onSurfaceVariant));
    row->addStretch(1);
    // A team's name is its members' to choose: cut, it never widens the page.
    value_ = cutLabel(value, TextStyle::body, QFont::DemiBold);
    value_->setAlignment(Qt::AlignRight);
    value_->setObjectName(QStringLiteral("infoTileValue"));
    row->addWidget(value_);
}

QString InfoTile::value() const { return value_->text(); }

void showErrorSnack(QWidget *anyWidget, const QString &text)
{
    SnackBarOptions options;
    options.error = true;
    SnackBarHost::ensure(anyWidget)->show(text, options);
}

// The texts and the callback are taken by value because a coroutine outlives the caller's
// temporaries: references could dangle after the wait. anyWidget is used only before the wait, so
// it may be deleted while the sheet is open.
QCoro::Task<bool> showDangerSheet(QWidget *anyWidget, QString message, QString actionLabel, QString iconName,
                                  QString title, std::function<void(QWidget *sheet)> opened)
{
    ConfirmOptions options;
    options.title = title;
    options.message = message;
    options.confirmLabel = actionLabel;
    options.destructive = true;
    options.iconName = iconName;
    BottomSheet *sheet = ConfirmSheet::open(anyWidget, options);
    // Runs before the wait, while the sheet has just been opened; the default is an empty
    // function, which must not be called.
    if (opened)
        opened(sheet);
    const QVariant answer = co_await sheet->result();
    // An invalid QVariant converts to false, so a sheet that closes without an answer counts as a
    // refusal.
    co_return answer.toBool();
}

} // namespace quorvel
