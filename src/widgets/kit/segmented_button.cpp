/*
 * Keeps a row of checkable buttons in step with one index, current_. Clicks and the setters that
 * find a segment all end in select(), which checks the button, redraws the row and emits the
 * signals. A segment's place in segments_ is also its id in the button group, so a clicked id can
 * be used directly as an index.
 */
#include "widgets/kit/segmented_button.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace quorvel {

SegmentedButton::SegmentedButton(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("segmentedButton"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // setChecked() does not emit idClicked, so select() can check a button without being called
    // again from here.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { select(id, true); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

int SegmentedButton::addSegment(const QString &label, const QString &iconName, const QVariant &value)
{
    auto *button = new QPushButton(literalButtonText(label), this);
    button->setObjectName(QStringLiteral("segment%1").arg(segments_.size()));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    // Takes over the policy in force, so a segment added after setExpanding(true) stretches like
    // the earlier ones.
    button->setSizePolicy(sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? QSizePolicy::Expanding
                                                                                    : QSizePolicy::Preferred,
                          QSizePolicy::Fixed);
    const int index = static_cast<int>(segments_.size());
    group_->addButton(button, index);
    layout_->addWidget(button, 1);
    segments_.append({button, iconName, value});
    // The first segment is chosen at once, and currentIndexChanged(0) goes out before addSegment()
    // returns. It must already be in segments_, which select() reads.
    if (current_ < 0)
        select(0, false);
    tabReachesCheckedButton(group_);
    // A new segment changes its neighbours too: the former "last" becomes "middle", an "only"
    // becomes "first".
    refreshSegments();
    return index;
}

QVariant SegmentedButton::currentValue() const { return current_ >= 0 ? segments_[current_].value : QVariant(); }

void SegmentedButton::setCurrentIndex(int index)
{
    if (index >= 0 && index < count())
        select(index, false);
}

bool SegmentedButton::setCurrentValue(const QVariant &value)
{
    for (int i = 0; i < count(); ++i) {
        // Of several equal values the first segment wins. The result is true even if it was chosen
        // already, though no signal follows then.
        if (segments_[i].value == value) {
            select(i, false);
            return true;
        }
    }
    return false;
}

void SegmentedButton::setShowCheckmark(bool show)
{
    showCheckmark_ = show;
    refreshSegments();
}

void SegmentedButton::setExpanding(bool expanding)
{
    const auto policy = expanding ? QSizePolicy::Expanding : QSizePolicy::Preferred;
    setSizePolicy(expanding ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    for (const Segment &segment : segments_)
        segment.button->setSizePolicy(policy, QSizePolicy::Fixed);
}

QPushButton *SegmentedButton::segmentButton(int index) const
{
    return index >= 0 && index < count() ? segments_[index].button : nullptr;
}

// Needs a valid index; callers check the range. State and icons are updated before the signals, so
// a slot that reads currentValue() gets the new one.
void SegmentedButton::select(int index, bool byMember)
{
    const bool changed = index != current_;
    current_ = index;
    segments_[index].button->setChecked(true);
    refreshSegments();
    // Tapping the chosen segment again is no choice at all.
    if (!changed)
        return;
    Q_EMIT currentIndexChanged(index);
    if (byMember)
        Q_EMIT activated(index);
}

void SegmentedButton::refreshSegments()
{
    const ColorScheme &s = AppTheme::current().scheme;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const Segment &segment = segments_[i];
        const char *position = n == 1 ? "only" : i == 0 ? "first" : i == n - 1 ? "last" : "middle";
        // Style sheet rules that depend on a property are not applied again when it changes, so
        // the button is repolished, but only if its position differs.
        if (segment.button->property("segment").toString() != QLatin1String(position)) {
            segment.button->setProperty("segment", QLatin1String(position));
            repolish(segment.button);
        }
        QString name = segment.iconName;
        // The check mark takes the place of the segment's own icon, which returns once another
        // segment is chosen.
        if (showCheckmark_ && i == current_)
            name = QStringLiteral("check");
        segment.button->setIcon(name.isEmpty() ? QIcon() : Icons::icon(name, s.onSurface, s.onSecondaryContainer));
    }
}

void SegmentedButton::changeEvent(QEvent *event)
{
    // The icons are made with the theme's colours, so they have to be made again when the style or
    // palette changes.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshSegments();
    QFrame::changeEvent(event);
}

} // namespace quorvel
