/*
 * Lets the user choose one team from a searchable list, or look through saved predictions and drag
 * them away. In the picker, each change of the search text runs refilter, which discards the old
 * lines and builds new ones; a tap or Enter closes the sheet with an index into the full team
 * list. In the history, a row turns press, move and release into one distance, swipe_, and place()
 * turns that distance into geometry. The row only signals that it was swiped; the sheet around it
 * removes the row and calls the deletion callback it was given.
 */
#include "screens/analytics/prediction_sheets.h"

#include "logic/prediction_view.h"
#include "logic/shown_numbers.h"
#include "platform/clock.h"
#include "screens/analytics/hue_parts.h"
#include "theme/color_scheme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

// The sizes are passed on unchecked, so callers keep min <= initial <= max, as in 0.4, 0.7 and
// 0.95 for the team picker.
BottomSheetOptions predictSheetOptions(double initial, double min, double max)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = initial;
    options.minSize = min;
    options.maxSize = max;
    return options;
}

namespace {

// The scroll area takes ownership of list. The list must have its layout before it comes here,
// because QScrollArea does not show a widget whose layout is set only after setWidget.
QScrollArea *scrollOf(QWidget *list, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, which is why the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    return scroll;
}

// ---- Team picker line ----

class PickerLine : public QFrame {
public:
    PickerLine(const TeamStats &team, bool current, QWidget *parent)
        : QFrame(parent)
    {
        const ColorScheme &cs = analyticsScheme();
        setObjectName(QStringLiteral("pickerLine"));
        // The sheet reads these two properties back from the line: listedNumbers uses teamNumber,
        // currentLine uses current.
        setProperty("teamNumber", team.teamNumber);
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        // Looks at onTap when the key is pressed, not now: refilter sets it only after this
        // constructor has returned.
        pressableByKeys(this, [this] {
            if (onTap)
                onTap();
        });
        rowsWalkedByArrows(this);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(12);
        const QColor ink = current ? cs.primary : cs.onSurface;
        QLabel *badge = styledLabel(team.teamNumber, TextStyle::labelSmall, QFont::Bold, ink, this);
        badge->setObjectName(QStringLiteral("pickerBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(48, 40);
        badge->setStyleSheet(QStringLiteral("QLabel#pickerBadge { background: %1; border-radius: 8px; }")
                                 .arg(cssColor(current ? withOpacity(cs.primary, 0.14) : cs.surfaceContainerHigh)));
        row->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(styledLabel(QStringLiteral("Team ") + team.teamNumber, TextStyle::body,
                                     current ? QFont::Bold : QFont::Normal, current ? cs.primary : QColor(), this));
        QLabel *subtitle = styledLabel(pickerSubtitle(team), TextStyle::bodySmall, QFont::Normal, cs.onSurfaceVariant, this);
        subtitle->setObjectName(QStringLiteral("pickerSubtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (current)
            row->addWidget(hueIcon(QStringLiteral("check_circle"), 20, cs.primary, this));
    }
    std::function<void()> onTap;

protected:
    // Acts on release, and only while the pointer is still over the line, so a press can be called
    // off by dragging away. onTap comes last because it may close the sheet that holds this line.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

} // namespace

PredTeamPickerSheet::PredTeamPickerSheet(QList<TeamStats> teams, QString current, QWidget *parent)
    : QWidget(parent)
    , teams_(std::move(teams))
    , current_(std::move(current))
{
    setObjectName(QStringLiteral("predTeamPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("teamSearch"));
    search_->setPlaceholderText(QStringLiteral("Search team…"));
    search_->addAction(Icons::icon(QStringLiteral("search"), analyticsScheme().onSurfaceVariant),
                       QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &PredTeamPickerSheet::refilter);
    // Enter in the search takes the first team it lists, as a tap on its line does.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // The stretch at the end of rows_ has no widget, so its cast gives null and it is passed
        // over. With no team listed, Enter does nothing. The cast is dynamic_cast because
        // PickerLine has no Q_OBJECT for qobject_cast to work with.
        for (int i = 0; i < rows_->count(); ++i)
            if (auto *line = dynamic_cast<PickerLine *>(rows_->itemAt(i)->widget()); line && line->onTap) {
                line->onTap();
                return;
            }
    });
    column->addWidget(search_);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    scroll_ = scrollOf(list_, this);
    column->addWidget(scroll_, 1);
    // The first fill is called by hand, since a search field that starts empty emits no
    // textChanged. It needs rows_ and list_, so it comes after both.
    refilter(QString());
    // Focused once the sheet is up: on a filled slot the team in it, as a sheet of choices opens
    // on the current choice; on an empty one the search.
    QTimer::singleShot(0, this, [this] {
        // Runs on a later turn of the event loop. With the sheet as the timer's context, the call
        // is dropped if the sheet is destroyed first.
        if (QWidget *line = currentLine()) {
            line->setFocus(Qt::OtherFocusReason);
            scroll_->ensureWidgetVisible(line);
        } else {
            search_->setFocus();
        }
    });
}

// Gives null when the slot is empty or the search filters its team out. isVisibleTo asks whether
// the line would show if the sheet did, so the answer also holds before the sheet is on screen.
// The next refilter discards the line, so the pointer must not be kept.
QWidget *PredTeamPickerSheet::currentLine() const
{
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget *w = rows_->itemAt(i)->widget(); w && w->property("current").toBool() && w->isVisibleTo(this))
            return w;
    return nullptr;
}

bool PredTeamPickerSheet::focusNextPrevChild(bool next)
{
    // Tab from the search goes into the list at the current choice, as into a group of choices.
    QWidget *line = next && search_->hasFocus() ? currentLine() : nullptr;
    // Shift+Tab, Tab from elsewhere in the sheet, and a search that hides the current team all
    // keep the usual tab order.
    if (!line)
        return QWidget::focusNextPrevChild(next);
    line->setFocus(Qt::TabFocusReason);
    return true;
}

// Rebuilds the whole list from teams_ in its given order; lines are not reused between searches.
void PredTeamPickerSheet::refilter(const QString &query)
{
    // takeAt hands over the layout item but leaves its widget a child of list_, so the two are
    // disposed of separately. The loop ends when the layout is empty and takeAt returns null.
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop; without hiding them first, the old lines would
            // stay visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < teams_.size(); ++i) {
        const TeamStats &team = teams_.at(i);
        if (!pickerMatches(team, query))
            continue;
        // The empty check keeps an unfilled slot from marking a team whose number happens to be
        // empty.
        auto *line = new PickerLine(team, !current_.isEmpty() && team.teamNumber == current_, list_);
        // i is the place in the unfiltered teams_, not the row on screen. If a search leaves only
        // entries 1 and 4, a tap on the second line closes the sheet with 4, which pickInto looks
        // up in the same list it handed in.
        line->onTap = [line, i] {
            if (BottomSheet *sheet = BottomSheet::of(line))
                sheet->closeWith(int(i));
        };
        rows_->addWidget(line);
    }
    // Keeps a short list at the top. It also means rows_ holds one item more than there are lines,
    // so loops over it must expect a null widget.
    rows_->addStretch();
    keepTabOrder(list_);
}

QStringList PredTeamPickerSheet::listedNumbers() const
{
    QStringList out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget *w = rows_->itemAt(i)->widget())
            out.append(w->property("teamNumber").toString());
    return out;
}

// ---- Recent predictions ----

namespace {

QWidget *miniTeams(const QStringList &numbers, const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    for (const QString &number : numbers) {
        QLabel *chip = styledLabel(number, TextStyle::labelSmall, QFont::Bold, color, box);
        chip->setObjectName(QStringLiteral("miniTeam"));
        chip->setStyleSheet(QStringLiteral("QLabel#miniTeam { background: %1; border-radius: 5px; padding: 1px 5px; }")
                                .arg(cssColor(withOpacity(color, 0.12))));
        row->addWidget(chip);
    }
    return box;
}

} // namespace

// The two layers lie on top of each other outside any layout: behind_ carries the delete mark,
// face_ the prediction. The row therefore needs a fixed height of its own, and place() must set
// the geometry of both.
RecentPredictionRow::RecentPredictionRow(const SavedPrediction &prediction, QWidget *parent)
    : QFrame(parent)
    , id_(prediction.id)
{
    const ColorScheme &cs = analyticsScheme();
    setObjectName(QStringLiteral("recentRow"));
    setFixedHeight(58);
    behind_ = tintedFrame(withOpacity(hueColor(Hue::allianceRed), 0.18), QColor(), 10, this);
    auto *behindRow = new QHBoxLayout(behind_);
    behindRow->setContentsMargins(12, 0, 16, 0);
    behindRow->addStretch();
    behindRow->addWidget(hueIcon(QStringLiteral("delete"), 20, hueColor(Hue::allianceRed), behind_));
    behind_->hide();

    face_ = tintedFrame(cs.surfaceContainerHigh, QColor(), 10, this);
    auto *row = new QHBoxLayout(face_);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(miniTeams(prediction.redTeamNumbers, hueColor(Hue::allianceRed), face_));
    row->addWidget(styledLabel(QStringLiteral("vs"), TextStyle::labelSmall, QFont::Normal, cs.onSurfaceVariant, face_));
    row->addWidget(miniTeams(prediction.blueTeamNumbers, hueColor(Hue::allianceBlue), face_));
    row->addStretch();
    // The time is read once, when the row is built; an open sheet does not renew these texts.
    const RecentRow view = recentRow(prediction, Clock::instance().now());
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    QLabel *result = styledLabel(view.result, TextStyle::body, QFont::Bold, hueColor(view.hue), face_);
    result->setObjectName(QStringLiteral("recentResult"));
    result->setAlignment(Qt::AlignRight);
    right->addWidget(result);
    QLabel *detail = styledLabel(view.detail, TextStyle::labelSmall, QFont::Normal, cs.onSurfaceVariant, face_);
    detail->setObjectName(QStringLiteral("recentDetail"));
    detail->setAlignment(Qt::AlignRight);
    right->addWidget(detail);
    row->addLayout(right);
}

void RecentPredictionRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    dragging_ = true;
    // Measured in the row's coordinates. The row itself stays put while face_ moves, so the start
    // point remains valid for the whole drag.
    pressX_ = int(event->position().x());
    swipe_ = 0;
}

void RecentPredictionRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    // Only from the end edge towards the start edge.
    const int dx = int(event->position().x()) - pressX_;
    // Left to right, a press at 300 dragged to 220 gives dx -80 and a swipe of 80, while dragging
    // to 340 gives 0. Right to left the sign is turned round, so swipe_ is never negative.
    swipe_ = layoutDirection() == Qt::RightToLeft ? std::max(0, dx) : std::max(0, -dx);
    place();
}

void RecentPredictionRow::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging_)
        return;
    dragging_ = false;
    // Multiplied before dividing, as the arithmetic is in whole numbers: a row 360 wide needs 144,
    // and letting go at 143 sends it back to 0.
    const bool done = swipe_ >= width() * 2 / 5;
    swipe_ = done ? width() : 0;
    place();
    // Emitted last, when the drag state is settled, because the receiver takes the row out of the
    // list.
    if (done)
        Q_EMIT swiped(id_);
}

// With no layout to place the layers, this is what fits them to the row whenever its size changes.
void RecentPredictionRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    place();
}

void RecentPredictionRow::place()
{
    behind_->setGeometry(rect());
    behind_->setVisible(swipe_ > 0);
    // A swipe of 80 moves face_ 80 to the left in a left-to-right layout and uncovers the right
    // end, where the stretch in behind_ has pushed the delete icon. Mirrored layouts move it to
    // the right.
    const int shift = layoutDirection() == Qt::RightToLeft ? swipe_ : -swipe_;
    face_->setGeometry(rect().translated(shift, 0));
    face_->raise();
}

RecentPredictionsSheet::RecentPredictionsSheet(QList<SavedPrediction> predictions,
                                               std::function<void(const QString &)> onDelete,
                                               std::function<void()> onClearAll, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recentPredictions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 0, 12, 6);
    head->addWidget(styledLabel(QStringLiteral("Recent Predictions"), TextStyle::titleMedium, QFont::Bold, QColor(), this));
    head->addStretch();
    QPushButton *clear = makeButton(QStringLiteral("Clear all"), ButtonVariant::text, this);
    clear->setObjectName(QStringLiteral("clearAllPredictions"));
    // Connected before the empty check below, so the button works without rows too. The callback
    // is optional, and the sheet closes either way.
    connect(clear, &QPushButton::clicked, this, [this, onClearAll] {
        if (onClearAll)
            onClearAll();
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith();
    });
    head->addWidget(clear);
    column->addLayout(head);

    // Decided once, from the list handed in. The sheet neither sorts nor filters it, so order and
    // age limit are the caller's job.
    if (predictions.isEmpty()) {
        QLabel *none = styledLabel(QStringLiteral("No predictions in the last 30 min"), TextStyle::body, QFont::Normal,
                                   analyticsScheme().onSurfaceVariant, this);
        none->setObjectName(QStringLiteral("noRecentPredictions"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 16);
    rows->setSpacing(6);
    for (const SavedPrediction &p : predictions) {
        auto *row = new RecentPredictionRow(p, list);
        connect(row, &RecentPredictionRow::swiped, this, [row, onDelete](const QString &id) {
            // The row leaves the list at once; the stored list follows.
            row->hide();
            // Deletion must be deferred: id refers to the row's own member, which onDelete still
            // reads below, and the row is still emitting its signal.
            row->deleteLater();
            if (onDelete)
                onDelete(id);
        });
        rows->addWidget(row);
    }
    rows->addStretch();
    column->addWidget(scrollOf(list, this), 1);
}

} // namespace quorvel
