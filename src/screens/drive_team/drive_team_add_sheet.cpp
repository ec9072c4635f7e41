/*
 * Builds the bottom sheet that creates a drive reminder, and the phase chips it offers. A chip is
 * a checkable button that paints itself from one number between 0 and 1, which an animation moves
 * whenever the checked state flips. The sheet puts one chip per phase choice in an exclusive group
 * and, on confirmation, reads the text field and the checked chip into a DriveReminder. That
 * reminder goes to a background save and the sheet closes, so the click handler holds guarded
 * pointers to the controller and the anchor widget, which the sheet does not own.
 */
#include "screens/drive_team/drive_team_add_sheet.h"

#include "core/app_controller.h"
#include "logic/drive_clock.h"
#include "platform/clock.h"
#include "screens/drive_team/drive_team_reminder_saves.h"
#include "theme/app_theme.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/fitted_text_edit.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/session_shown.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

namespace {

constexpr int kChipHeight = 36;
constexpr int kFadeMs = 150;

} // namespace

ReminderPhaseChip::ReminderPhaseChip(const QString &phase, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , phase_(phase)
{
    setObjectName(QStringLiteral("phaseChip_") + phase);
    setText(label);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // paintEvent mixes all its colours from highlight_, so each animation step stores the
        // value and asks for a repaint.
        highlight_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // start() does nothing on an animation that is already running, so the old fade is stopped
        // first. The new one sets out from the present highlight, which avoids a jump when the
        // chip is toggled halfway: deselected at 0.6, it runs from 0.6 down to 0.
        fade_->stop();
        fade_->setStartValue(highlight_);
        fade_->setEndValue(on ? 1.0 : 0.0);
        fade_->start();
    });
}

// Measured in the same semi-bold weight that paintEvent draws with, as the plain font could give
// too small a width. The extra 24 leaves 12 pixels on either side of the centred text: a label 50
// wide asks for 74 x 36.
QSize ReminderPhaseChip::sizeHint() const
{
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return {QFontMetrics(f).horizontalAdvance(text()) + 24, kChipHeight};
}

// The chips share a row and may grow, but this tells the layout not to squeeze one below its own
// label.
QSize ReminderPhaseChip::minimumSizeHint() const { return sizeHint(); }

void ReminderPhaseChip::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is centred on the path and reaches 2 pixels in width, so up to 1 pixel falls
    // outside it. The inset keeps that half within the widget instead of having it clipped.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(area, 10, 10);
    // The hover tint goes into the plain colour only, before the selection colour is mixed in, so
    // it weakens as highlight_ nears 1.
    QColor plainFill = s.surfaceContainerHigh;
    if (underMouse())
        plainFill = colormath::blend(plainFill, s.onSurface, 0.06);
    painter.fillPath(path, colormath::blend(plainFill, s.primaryContainer, highlight_));
    // The border thickens with the fade: 1 pixel when plain, 1.5 at a highlight of 0.5 and 2 when
    // selected.
    painter.setPen(QPen(colormath::blend(s.outlineVariant, s.primary, highlight_), 1 + highlight_));
    painter.drawPath(path);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    painter.setFont(f);
    painter.setPen(colormath::blend(s.onSurface, s.onPrimaryContainer, highlight_));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The widgets and the button group are children of content, and both click handlers use content as
// their context object, so they go when it goes. content itself starts without a parent and is
// handed to BottomSheet::open once it is fully built.
BottomSheet *openAddReminderSheet(QWidget *context, AppController &controller)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("addReminderSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *bell = new QLabel(content);
    bell->setPixmap(Icons::pixmap(QStringLiteral("notifications_active"), 24, scheme.primary));
    header->addWidget(bell);
    QLabel *title = styledLabel(QStringLiteral("Add Reminder"), TextStyle::titleLarge, QFont::Bold, QColor(), content);
    title->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(title, 1);
    layout->addLayout(header);

    // Two lines high, growing with the text up to three; longer texts scroll.
    auto *field = new FittedTextEdit(2, 3, content);
    field->setObjectName(QStringLiteral("reminderTextField"));
    field->setPlaceholderText(QStringLiteral("Reminder text"));
    field->setAccessibleName(QStringLiteral("Reminder text"));
    // Without this, Tab would type a tab character into the text instead of moving on to the
    // chips.
    field->setTabChangesFocus(true);
    layout->addWidget(field);

    layout->addWidget(styledLabel(QStringLiteral("Show during"), TextStyle::bodySmall, QFont::Medium,
                                  scheme.onSurfaceVariant, content));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto *group = new QButtonGroup(content);
    // Once a chip is checked, clicking it again cannot clear the choice; only picking another chip
    // changes it.
    group->setExclusive(true);
    for (const driveclock::PhaseChoice &choice : driveclock::phaseChoices()) {
        auto *chip = new ReminderPhaseChip(choice.phase, choice.label, content);
        group->addButton(chip);
        chips->addWidget(chip, 1);
        // The chip's toggled handler is already connected, so this selection fades in from 0 as
        // well.
        if (choice.phase == QLatin1String("all"))
            chip->setChecked(true);
    }
    tabReachesCheckedButton(group);
    layout->addLayout(chips);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::outlined, content);
    cancel->setObjectName(QStringLiteral("cancelReminderButton"));
    QPushButton *add = makeButton(QStringLiteral("Add Reminder"), ButtonVariant::filled, content);
    add->setObjectName(QStringLiteral("confirmAddReminderButton"));
    add->setIcon(Icons::icon(QStringLiteral("add"), scheme.onPrimary));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(add, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
        // The sheet is looked up at the click, because it does not exist yet when the handlers are
        // connected.
        if (BottomSheet *sheet = BottomSheet::of(content))
            sheet->closeWith();
    });
    QObject::connect(add, &QPushButton::clicked, content,
                     [content, field, group, controller = QPointer<AppController>(&controller),
                      anchor = QPointer<QWidget>(context)] {
                         // Only the ends are trimmed: "  swap battery " becomes "swap battery",
                         // while line breaks inside the text stay.
                         const QString text = field->toPlainText().trimmed();
                         if (text.isEmpty()) {
                             field->setFocus(Qt::OtherFocusReason);
                             return;
                         }
                         // The cast holds because nothing but ReminderPhaseChip is added to the
                         // group. With no chip checked the pointer stays null, and the phase below
                         // falls back to "all".
                         const auto *chip = static_cast<ReminderPhaseChip *>(group->checkedButton());
                         DriveReminder reminder;
                         // The reminder gets its id before it is saved; the delete button in the
                         // list names a reminder by this id alone.
                         reminder.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                         reminder.text = text;
                         reminder.phase = chip ? chip->phase() : QStringLiteral("all");
                         reminder.createdAt = Clock::instance().now();
                         // The reminder is moved away here, so it must not be read after this
                         // call.
                         addReminderInBackground(controller, std::move(reminder), anchor);
                         if (BottomSheet *sheet = BottomSheet::of(content))
                             sheet->closeWith();
                     });

    BottomSheetOptions options;
    options.scrollControlled = true; // stays clear of an on-screen keyboard
    guardTypedText(content, QStringLiteral("the new reminder"));
    keepWithAccount(content);
    BottomSheet *sheet = BottomSheet::open(context, content, options);
    // Focus is requested after the sheet is opened, so that typing can start without a click.
    field->setFocus(Qt::OtherFocusReason);
    return sheet;
}

} // namespace quorvel
