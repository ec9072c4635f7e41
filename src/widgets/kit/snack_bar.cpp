#include "widgets/kit/snack_bar.h"

#include "platform/timings.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/overlay.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/theme_follow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kMargin = 16;  // from the window's edges
constexpr int kGapAbove = 8; // between the content and the message
constexpr int kMinWidth = 344;
constexpr int kMaxWidth = 672;
constexpr int kLabelMinHeight = 36;
constexpr std::chrono::milliseconds kPointerWatch{250};

// The room a message takes comes off the bottom of what the window shows: the focused control
// scrolls back into view (in every scroll area around it) rather than going under the strip.
void keepFocusInView(QWidget *window)
{
    QWidget *focus = window->focusWidget();
    if (!focus || !focus->isVisible())
        return;
    // Laid out now, so that the areas have their new sizes.
    if (QLayout *layout = window->layout())
        layout->activate();
    for (QWidget *w = focus->parentWidget(); w && w != window; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(focus))
            area->ensureWidgetVisible(focus, 0, kGapAbove);
    }
}

} // namespace

SnackBar::SnackBar(const QString &text, SnackBarOptions options, QWidget *parent)
    : QFrame(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("error", options_.error);
    const ColorScheme &scheme = AppTheme::current().scheme;
    QColor fg = options_.error ? scheme.onError : scheme.onInverseSurface;
    if (options_.background.isValid() && !options_.error) {
        fg = colormath::contrastRatio(options_.background, Qt::white)
                >= colormath::contrastRatio(options_.background, Qt::black)
            ? QColor(Qt::white)
            : QColor(Qt::black);
        setStyleSheet(QStringLiteral("quorvel--SnackBar { background: %1; } QLabel, QPushButton, "
                                     "QToolButton, quorvel--ElidedLabel { color: %2; }")
                          .arg(cssColor(options_.background), cssColor(fg)));
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    // A message may name a member, a team or a group: it wraps, inside a long word too.
    label_ = new ElidedLabel(text, ElidedLabel::kAllLines, this);
    label_->setObjectName(QStringLiteral("snackBarText"));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setMinimumHeight(kLabelMinHeight);
    layout->addWidget(label_, 1);

    if (!options_.actionLabel.isEmpty()) {
        auto *action = new QPushButton(literalButtonText(options_.actionLabel), this);
        action->setObjectName(QStringLiteral("snackBarAction"));
        action->setCursor(Qt::PointingHandCursor);
        layout->addWidget(action);
        connect(action, &QPushButton::clicked, this, [this] {
            // The message goes first; the callback may show the next one.
            auto callback = options_.onAction;
            finish(ClosedReason::action);
            if (callback)
                callback();
        });
    }
    if (options_.showCloseIcon) {
        auto *closeButton = new QToolButton(this);
        closeButton->setObjectName(QStringLiteral("snackBarClose"));
        closeButton->setIcon(Icons::icon(QStringLiteral("close"), fg));
        closeButton->setIconSize(QSize(20, 20));
        layout->addWidget(closeButton);
        connect(closeButton, &QToolButton::clicked, this, [this] { finish(ClosedReason::dismiss); });
    }

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(ClosedReason::timeout); });
    if (!options_.persistent) {
        timer_.start(options_.duration.value_or(Timings::current().snackBar));
    }
}

QString SnackBar::text() const { return label_->text(); }

bool SnackBar::looksLike(const SnackBarOptions &options) const
{
    const auto plain = [](const SnackBarOptions &o) {
        return o.actionLabel.isEmpty() && !o.showCloseIcon && !o.background.isValid();
    };
    return !closed_ && plain(options_) && plain(options) && options_.error == options.error;
}

void SnackBar::restart(const QString &text, SnackBarOptions options, bool keepSize)
{
    timer_.stop();
    // The message shown so far ends for whoever listened to it; the next one starts afresh.
    Q_EMIT closed(ClosedReason::removed);
    disconnect(this, &SnackBar::closed, nullptr, nullptr);
    options_ = std::move(options);
    pinLabel(keepSize);
    label_->setText(text);
    if (!options_.persistent)
        timer_.start(options_.duration.value_or(Timings::current().snackBar));
}

bool SnackBar::takesOneLine(const QString &text)
{
    // A layout still pending would run before the next paint anyway; the label's width must be
    // the one it shows with.
    layout()->activate();
    const QFontMetrics metrics = label_->fontMetrics();
    // A little to spare for rounding between a line's exact width and the whole pixels measured.
    constexpr int kSpare = 2;
    const int room = label_->contentsRect().width() - kSpare;
    // One line of the label's own font: any character it lacks would come from another font, whose
    // line may be taller. Which printable ASCII characters it has is looked up once per font.
    const QFont font = label_->font();
    if (ascii_.font != std::optional(font)) {
        ascii_.font = font;
        for (char16_t u = 0; u < 128; ++u)
            ascii_.inFont[u] = QChar(u).isPrint() && metrics.inFont(QChar(u));
    }
    const auto oneLine = [&](const QString &t) {
        if (t.isEmpty())
            return false;
        for (const QChar c : t) {
            const char16_t u = c.unicode();
            const bool ok = u < 128
                ? ascii_.inFont[u]
                : c.isPrint() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator && metrics.inFont(c);
            if (!ok)
                return false;
        }
        return metrics.horizontalAdvance(t) <= room;
    };
    const QString shown = label_->text();
    if (oneLine_.text != shown || oneLine_.room != room || oneLine_.font != font) {
        if (!oneLine(shown))
            return false;
        oneLine_ = {shown, room, font};
    }
    if (!oneLine(text))
        return false;
    oneLine_.text = text;
    return true;
}

void SnackBar::pinLabel(bool on)
{
    if (on == pinned_)
        return;
    pinned_ = on;
    if (on) {
        label_->setFixedSize(label_->size());
    } else {
        label_->setMinimumSize(0, kLabelMinHeight);
        label_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void SnackBar::finish(ClosedReason reason)
{
    if (closed_)
        return;
    closed_ = true;
    timer_.stop();
    hide();
    Q_EMIT closed(reason);
    deleteLater();
}

SnackBarHost::SnackBarHost(QWidget *anyWidget)
    : QWidget(anyWidget ? anyWidget->window() : nullptr)
{
    setObjectName(QStringLiteral("snackBarHost"));
    // Stays usable and visible above modal sheets and the drawer.
    setProperty("overlayFocusFree", true);
    setProperty("keepAboveOverlays", true);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
    pointerWatch_.setInterval(kPointerWatch);
    connect(&pointerWatch_, &QTimer::timeout, this, &SnackBarHost::releaseRoomUnlessPointed);
    // A new theme brings other fonts and spacing: a message shown through it is measured again.
    followTheme(this, [this] {
        if (current_ && isVisible())
            reposition();
    });
}

SnackBarHost *SnackBarHost::of(QWidget *anyWidget)
{
    if (!anyWidget)
        return nullptr;
    return anyWidget->window()->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
}

SnackBarHost *SnackBarHost::ensure(QWidget *anyWidget)
{
    if (auto *host = of(anyWidget))
        return host;
    return anyWidget ? new SnackBarHost(anyWidget) : nullptr;
}

SnackBar *SnackBarHost::show(const QString &text, SnackBarOptions options)
{
    // While one message replaces another the host stays shown: hiding it and showing it again
    // would lay it out anew for nothing.
    const QScopedValueRollback<bool> replacing(replacing_, true);
    SnackBar *snack = current_;
    bool placed = false;
    if (snack && snack->looksLike(options)) {
        // Only the text differs: the shown widget takes the new message instead of a new one
        // being styled and laid out from scratch, and keeps its box when the new text fits it.
        const bool keep = keepsBox(snack, text);
        snack->restart(text, std::move(options), keep);
        if (keep) {
            place(size());
            placed = true;
        }
    } else {
        removeAll();
        snack = new SnackBar(text, std::move(options), this);
        current_ = snack;
        auto *layout = this->layout() ? this->layout() : new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(snack);
        snack->show();
    }
    connect(snack, &SnackBar::closed, this, [this, snack] {
        if (!replacing_ && (current_ == snack || !current_)) {
            current_ = nullptr;
            hide();
            messageGone();
        }
    });
    if (!placed)
        reposition();
    QWidget::show();
    raise();
    Q_EMIT shown(snack);
    return snack;
}

void SnackBarHost::removeAll()
{
    if (current_)
        current_->finish(SnackBar::ClosedReason::removed);
    current_ = nullptr;
}

void SnackBarHost::reposition()
{
    if (!parentWidget() || !current_)
        return;
    current_->pinLabel(false);
    place(measure());
}

QSize SnackBarHost::measure() const
{
    const int available = std::max(0, parentWidget()->width() - 2 * kMargin);
    const int wanted = std::clamp(current_->sizeHint().width(), kMinWidth, kMaxWidth);
    const int w = std::min(available, wanted);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->totalSizeHint().height();
    return {w, h};
}

bool SnackBarHost::keepsBox(SnackBar *snack, const QString &text)
{
    // The box is as narrow as a message gets, so a text that does not need more keeps it; a
    // window resized since is measured anew (reposition) before it gets here.
    if (!parentWidget() || !isVisible())
        return false;
    const int narrowest = std::min(std::max(0, parentWidget()->width() - 2 * kMargin), kMinWidth);
    if (width() != narrowest)
        return false;
    layout()->activate();
    return snack->size() == size() && snack->takesOneLine(text);
}

void SnackBarHost::place(QSize size)
{
    QWidget *window = parentWidget();
    const int w = size.width();
    const int h = size.height();
    setGeometry((window->width() - w) / 2, window->height() - kMargin - h, w, h);
    keepRoom(h + kMargin + kGapAbove);
}

void SnackBarHost::keepRoom(int height)
{
    QWidget *window = parentWidget();
    if (!window || height == room_)
        return;
    // The window's own margins stay as they were, the strip added to them.
    QMargins margins = window->contentsMargins();
    margins.setBottom(margins.bottom() - room_ + height);
    const bool grows = height > room_;
    room_ = height;
    window->setContentsMargins(margins);
    Overlay::keepBottomRoom(window, height);
    if (grows)
        keepFocusInView(window);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize: reposition(); break;
        case QEvent::Leave: releaseRoomUnlessPointed(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
