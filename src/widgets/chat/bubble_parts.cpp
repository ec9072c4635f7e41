/*
 * Draws the parts of a message bubble and opens its menu. BubbleFrame paints shadow, body and
 * focus ring from its BubbleLook in a single paint event, BubbleAvatar paints initials, and
 * FailureText turns a left click into a retry signal. openBubbleMenu builds one button per label
 * inside a bottom sheet; a click closes the sheet with that label, and the sheet's finished signal
 * then carries it to the caller. Colours that are not part of a BubbleLook are read from the
 * current AppTheme.
 */
#include "widgets/chat/bubble_parts.h"

#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kShadowOffset = 4;
constexpr int kShadowBlur = 12;

// Up and Down walk the menu's rows, as in any menu; Tab, Enter and Space work as on every button.
class MenuArrows final : public QObject {
public:
    // The filter is handed a parent that also owns the rows, so it lives as long as they do and
    // needs no cleanup.
    MenuArrows(QList<QPushButton *> rows, QObject *parent)
        : QObject(parent)
        , rows_(std::move(rows))
    {
        for (QPushButton *row : std::as_const(rows_))
            row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the event go on to the button, which keeps its own handling of
        // other keys.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        const qsizetype at = rows_.indexOf(static_cast<QPushButton *>(watched));
        // Arrows with a modifier held, such as Shift+Down, are left to the button.
        if (step == 0 || at < 0 || key->modifiers() != Qt::NoModifier)
            return false;
        // Adding the size before the remainder wraps both ways: with four rows, Up from row 0
        // gives (0 - 1 + 4) % 4 = 3, and Down from row 3 gives 0.
        const qsizetype to = (at + step + rows_.size()) % rows_.size();
        rows_.at(to)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QList<QPushButton *> rows_;
};

} // namespace

FailureText::FailureText(const QString &text, bool retries, QWidget *parent)
    : ElidedLabel(text, 1, parent)
    , retries_(retries)
{
    // Without a retry the text keeps the normal cursor and has no tool-tip, so it does not look
    // clickable.
    if (retries_) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Retry"));
    }
}

void FailureText::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the press does not start the bubble's long press for its menu.
    if (retries_ && event->button() == Qt::LeftButton)
        event->accept();
    else
        ElidedLabel::mousePressEvent(event);
}

void FailureText::mouseReleaseEvent(QMouseEvent *event)
{
    // As on a button, sliding off the text before letting go cancels the click.
    if (retries_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    ElidedLabel::mouseReleaseEvent(event);
}

BubbleFrame::BubbleFrame(BubbleLook look, QWidget *parent)
    : QWidget(parent)
    , look_(std::move(look))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The ring is drawn here, not by the application's focus ring.
    setProperty("focusRing", false);
}

// The ring is painted only while hasFocus() is true, so gaining or losing focus has to trigger a
// repaint.
void BubbleFrame::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void BubbleFrame::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The frame does not apply these margins itself; they are for the code that lays out the content.
// With a shadow the bottom margin is 8 + 4 = 12, because the body is painted that much shorter.
QMargins BubbleFrame::contentMargins() const
{
    const int below = look_.shadow.isValid() ? kShadowOffset : 0;
    return QMargins(12, 8, 12, 8 + below);
}

void BubbleFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the border's stroke is not cut off at the widget's edge.
    QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look_.shadow.isValid()) {
        // The shadow falls inside the widget's own area, so the body gives up its lowest 4 pixels
        // for it.
        body.adjust(0, 0, 0, -kShadowOffset);
        // A soft shadow from a few widening, fading outlines rather than a blur effect per bubble.
        painter.setPen(Qt::NoPen);
        const int steps = 4;
        // Widest first: grow runs 6, 4.5, 3, 1.5. Each pass has a quarter of the shadow's alpha,
        // so the passes add up near the body and fade to a single one at the rim.
        for (int i = steps; i >= 1; --i) {
            QColor color = look_.shadow;
            color.setAlphaF(look_.shadow.alphaF() / steps);
            painter.setBrush(color);
            const qreal grow = kShadowBlur / 2.0 * i / steps;
            painter.drawRoundedRect(body.translated(0, kShadowOffset).adjusted(-grow / 2, -grow / 4, grow / 2, grow / 2),
                                    look_.radius + grow / 2, look_.radius + grow / 2);
        }
    }
    painter.setBrush(look_.fill);
    QPen pen(look_.border);
    pen.setWidthF(look_.borderWidth);
    painter.setPen(pen);
    painter.drawRoundedRect(body, look_.radius, look_.radius);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(AppTheme::current().lines.focusPen());
        // Pulled in a little with a slightly smaller radius, so the ring follows the rounded
        // corners from inside.
        const QRectF ring = body.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(ring, look_.radius - 1, look_.radius - 1);
    }
}

BubbleAvatar::BubbleAvatar(QString initials, QWidget *parent)
    : QWidget(parent)
    , initials_(std::move(initials))
{
    setFixedSize(28, 28);
}

void BubbleAvatar::paintEvent(QPaintEvent *)
{
    // Nothing is painted, yet the fixed size set in the constructor still keeps the column, so
    // grouped messages stay aligned.
    if (initials_.isEmpty())
        return;
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surfaceContainer);
    painter.drawEllipse(rect());
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignCenter, initials_);
}

void openBubbleMenu(QWidget *anchor, const QStringList &labels, std::function<void(const QString &)> picked)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("bubbleMenu"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // Keyed by the exact label text. A label missing here is looked up with an empty icon name, so
    // a new menu entry needs a line in this table.
    static const QHash<QString, QString> icons{{QStringLiteral("Reply"), QStringLiteral("reply")},
                                               {QStringLiteral("Edit"), QStringLiteral("edit")},
                                               {QStringLiteral("Delete"), QStringLiteral("delete")},
                                               {QStringLiteral("Copy Text"), QStringLiteral("content_copy")}};
    QList<QPushButton *> rows;
    for (const QString &label : labels) {
        const bool danger = label == QLatin1String("Delete");
        const QColor color = danger ? scheme.error : scheme.onSurface;
        auto *row = new QPushButton(Icons::icon(icons.value(label), color), label, content);
        // Spaces are dropped, so "Copy Text" becomes menu_CopyText.
        row->setObjectName(QStringLiteral("menu_") + QString(label).remove(QLatin1Char(' ')));
        row->setIconSize(QSize(22, 22));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        // In the style sheet: the application's button height would win over a minimum set here.
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 20px; border: none; "
                                          "min-height: 48px; color: %1; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(color.name(), scheme.surfaceContainerHigh.name()));
        column->addWidget(row);
        rows << row;
    }
    new MenuArrows(rows, content);
    BottomSheet *sheet = BottomSheet::open(anchor, content);
    for (QPushButton *row : rows) {
        const QString label = row->text();
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, label] { sheet->closeWith(label); });
    }
    // The anchor is the receiver, so if the bubble is destroyed while the sheet is open, the
    // callback is dropped with it. An invalid value, or an empty callback, calls nothing.
    QObject::connect(sheet, &BottomSheet::finished, anchor, [picked = std::move(picked)](const QVariant &value) {
        if (value.isValid() && picked)
            picked(value.toString());
    });
}

} // namespace quorvel
