#include "widgets/kit/chip.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace quorvel {

namespace {

bool removingKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Once a chip went, a key still held down (the one that removed it) repeats into whatever took the
// focus after it: a neighbouring chip would go too, a text field would lose its text. Its repeats
// go nowhere until a key is pressed anew. A repeat is marked so, or, where the system leaves it
// unmarked (X11 when its pairs come apart), it is a press that follows the key's release at the
// same moment: a held key repeats as a release and a press stamped alike.
class HeldKeyStop final : public QObject {
public:
    static void start()
    {
        if (!running() && qApp)
            running() = new HeldKeyStop;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!press) {
            released_ = key->key();
            releasedAt_ = key->timestamp();
            return false;
        }
        const bool paired =
            key->key() == released_ && key->timestamp() != 0 && key->timestamp() - releasedAt_ <= kPairGap;
        if (key->isAutoRepeat() || paired)
            return true;
        // Pressed anew: this press may remove a chip and start the next stop.
        qApp->removeEventFilter(this);
        running() = nullptr;
        deleteLater();
        return false;
    }

private:
    HeldKeyStop()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

    static QPointer<HeldKeyStop> &running()
    {
        static QPointer<HeldKeyStop> one;
        return one;
    }

    static constexpr quint64 kPairGap = 2; // milliseconds
    int released_ = 0;
    quint64 releasedAt_ = 0;
};

// Delete or Backspace on a chip or on its close mark presses the mark.
class RemoveKeys final : public QObject {
public:
    RemoveKeys(QWidget *chip, QAbstractButton *mark)
        : QObject(chip)
        , mark_(mark)
    {
        setObjectName(QStringLiteral("chipRemoveKeys"));
        chip->installEventFilter(this);
        mark->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !mark_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!removingKey(key))
            return false;
        if (!key->isAutoRepeat() && mark_->isVisible() && mark_->isEnabled()) {
            HeldKeyStop::start();
            mark_->click(); // the chip may be on its way out now: nothing of it is touched after
        }
        return true;
    }

private:
    QPointer<QAbstractButton> mark_;
};

} // namespace

void removableByKeys(QWidget *chip, QAbstractButton *closeMark)
{
    closeMark->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(chip, closeMark);
    new RemoveKeys(chip, closeMark);
}

Chip::Chip(const QString &text, const QString &iconName, QWidget *parent)
    : QPushButton(literalButtonText(text), parent)
    , iconName_(iconName)
{
    setObjectName(QStringLiteral("chip"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QPushButton::toggled, this, [this](bool on) {
        refreshIcon();
        Q_EMIT selectedChanged(on);
    });
    refreshIcon();
}

void Chip::setSelectable(bool selectable)
{
    if (!selectable)
        setChecked(false);
    setCheckable(selectable);
}

void Chip::setShowCheckmark(bool show)
{
    showCheckmark_ = show;
    refreshIcon();
}

void Chip::setIconName(const QString &name)
{
    iconName_ = name;
    refreshIcon();
}

void Chip::setAccent(const QColor &color)
{
    accent_ = color;
    updateOwnStyle();
    refreshIcon();
}

void Chip::setCloseable(bool closeable)
{
    if (closeable == (closeButton_ != nullptr))
        return;
    if (closeable) {
        closeButton_ = new QToolButton(this);
        closeButton_->setObjectName(QStringLiteral("chipClose"));
        closeButton_->setCursor(Qt::PointingHandCursor);
        closeButton_->setIconSize(QSize(14, 14));
        closeButton_->setFixedSize(20, 20);
        closeButton_->setStyleSheet(QStringLiteral("QToolButton { padding: 0; border-radius: 10px; }"));
        connect(closeButton_, &QToolButton::clicked, this, &Chip::requestRemoval);
        removableByKeys(this, closeButton_);
        closeButton_->show();
    } else {
        delete findChild<RemoveKeys *>(QStringLiteral("chipRemoveKeys"), Qt::FindDirectChildrenOnly);
        delete closeButton_;
        closeButton_ = nullptr;
    }
    updateOwnStyle();
    refreshIcon();
    placeCloseButton();
}

void Chip::requestRemoval()
{
    // Left to Qt, the focus of a chip taken away falls to whatever comes next in the window, often
    // its first control: it goes to the chip's row instead, once the owner has rebuilt it (now or
    // on a later turn), or beside the row, in the part it belongs to, when no chip is left.
    const QPointer<QWidget> row = parentWidget();
    const FocusSpot spot = FocusSpot::lift(row);
    HeldKeyStop::start();
    Q_EMIT closeClicked(); // the owner may take the chip away now: nothing of it is touched after
    if (!row || spot.isEmpty())
        return;
    QTimer::singleShot(0, row, [row, spot] {
        // Unless the owner gave the focus a place of its own meanwhile.
        QWidget *now = row->window()->focusWidget();
        if (!now || now == row->window())
            spot.restoreIn(row, FocusSpot::Beside::closer);
    });
}

void Chip::updateOwnStyle()
{
    QString sheet;
    if (accent_.isValid()) {
        const ColorScheme &s = AppTheme::current().scheme;
        const QColor idle = colormath::blend(s.surface, accent_, 0.12);
        const QColor selected = colormath::blend(s.surface, accent_, 0.28);
        sheet += QStringLiteral("quorvel--Chip { background: %1; border-color: %2; color: %3; } "
                                "quorvel--Chip:checked, quorvel--Chip:hover { background: %4; } ")
                     .arg(cssColor(idle), cssColor(accent_), cssColor(s.onSurface), cssColor(selected));
    }
    // Room for the close mark on the right.
    if (closeButton_)
        sheet += QStringLiteral("quorvel--Chip { padding-right: 30px; }");
    setStyleSheet(sheet);
}

void Chip::placeCloseButton()
{
    if (closeButton_)
        closeButton_->move(width() - closeButton_->width() - 6, (height() - closeButton_->height()) / 2);
}

void Chip::refreshIcon()
{
    const ColorScheme &s = AppTheme::current().scheme;
    const QColor ink = accent_.isValid() ? accent_ : (isChecked() ? s.onPrimaryContainer : s.primary);
    QString name = iconName_;
    if (showCheckmark_ && isChecked())
        name = QStringLiteral("check");
    setIcon(name.isEmpty() ? QIcon() : Icons::icon(name, ink));
    if (closeButton_)
        closeButton_->setIcon(Icons::icon(QStringLiteral("close"), s.onSurfaceVariant));
}

void Chip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
    QPushButton::changeEvent(event);
}

void Chip::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeCloseButton();
    updateTip();
}

int Chip::lack() const { return std::max(0, sizeHint().width() - width()); }

QSize Chip::minimumSizeHint() const
{
    // The text may give way down to a few letters and the ellipsis.
    const QSize whole = sizeHint();
    const QFontMetrics metrics(font());
    const int text = metrics.size(Qt::TextShowMnemonic, QPushButton::text()).width();
    const int least = std::min(text, metrics.horizontalAdvance(QStringLiteral("Mmm…")));
    return {whole.width() - text + least, whole.height()};
}

void Chip::paintEvent(QPaintEvent *event)
{
    const int missing = lack();
    if (missing == 0) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics metrics(font());
    const int text = metrics.size(Qt::TextShowMnemonic, option.text).width();
    option.text = metrics.elidedText(option.text, Qt::ElideRight, std::max(0, text - missing), Qt::TextShowMnemonic);
    painter.drawControl(QStyle::CE_PushButton, option);
}

void Chip::updateTip()
{
    // A tooltip the owner gave stays; the chip's own follows whether its text is cut.
    if (!toolTip().isEmpty() && toolTip() != tipShown_)
        return;
    QString shown = QPushButton::text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    tipShown_ = isElided() ? plainToolTip(shown) : QString();
    setToolTip(tipShown_);
}

} // namespace quorvel
