/*
 * Builds the content of the sheet on which a member chooses another team for a pick. Each backup
 * becomes a row, and a tap closes the surrounding sheet with that row's index, or with -1 for the
 * revert button. Nothing is swapped here: the caller acts on the number the sheet closes with.
 */
#include "screens/analytics/alliance_swap_sheet.h"

#include "logic/shown_numbers.h"
#include "screens/analytics/hue_parts.h"
#include "theme/color_scheme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace quorvel {

namespace {

// Has no Q_OBJECT and so no signal of its own; a tap by mouse or keys runs onTap instead.
class BackupRow : public QFrame {
public:
    BackupRow(const PickEntry &entry, bool recommended, bool current, QWidget *parent)
        : QFrame(parent)
    {
        const ColorScheme &cs = analyticsScheme();
        setObjectName(QStringLiteral("backupRow"));
        setProperty("teamNumber", entry.stats.teamNumber);
        setProperty("recommended", recommended);
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        // onTap is looked up when the key is pressed, not now, as it is still empty during
        // construction and is assigned afterwards.
        pressableByKeys(this, [this] {
            if (onTap)
                onTap();
        });
        rowsWalkedByArrows(this);
        tintFrame(this, current ? withOpacity(cs.primaryContainer, 0.3) : QColor(Qt::transparent), QColor(), 10);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(gradeBadge(entry.grade, gradeBadgeOpacity(entry.grade, false), 38, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(styledLabel(QStringLiteral("Team ") + entry.stats.teamNumber, TextStyle::body, QFont::DemiBold, QColor(), this));
        // A score of 0.87 with the role "defense" reads "87% match · defense"; with no role the
        // separator is left out too.
        QString subtitle = fixedText(entry.score * 100, 0) + QStringLiteral("% match");
        if (!entry.stats.preferredRole.isEmpty())
            subtitle += QStringLiteral(" · ") + entry.stats.preferredRole;
        texts->addWidget(styledLabel(subtitle, TextStyle::bodySmall, QFont::Normal, cs.onSurfaceVariant, this));
        row->addLayout(texts, 1);
        if (recommended)
            row->addWidget(hueIcon(QStringLiteral("star"), 18, hueColor(Hue::amber), this));
        if (current)
            row->addWidget(hueIcon(QStringLiteral("check_circle"), 18, cs.primary, this));
    }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // onTap may close the sheet this row lives in, so it comes last and no member is used
        // after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

} // namespace

// The slot counts from 0 and is shown from 1. The returned widget has no parent, so the caller has
// to place it in a sheet or delete it.
QWidget *makeBackupList(int slot, const QList<PickEntry> &backups, const QString &currentNumber,
                        const QString &recommendedNumber, bool overridden)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("swapSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 12, 8);
    header->addWidget(styledLabel(QStringLiteral("Select backup for Pick ") + QString::number(slot + 1),
                            TextStyle::titleMedium, QFont::Bold, QColor(), content));
    header->addStretch();
    if (overridden) {
        QPushButton *revert = makeButton(QStringLiteral("Revert"), ButtonVariant::text, content);
        revert->setObjectName(QStringLiteral("revertSwap"));
        // The sheet is looked up at the click because the content is not inside one yet. The
        // revert value -1 cannot be mistaken for a row, whose index is 0 or more.
        QObject::connect(revert, &QPushButton::clicked, content, [content] {
            if (BottomSheet *sheet = BottomSheet::of(content))
                sheet->closeWith(-1);
        });
        header->addWidget(revert);
    }
    column->addLayout(header);
    column->addWidget(new Divider(content));

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows are the stops (the sheet opens on the first), and each scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 6, 8, 12);
    rows->setSpacing(2);
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const QString &number = backups.at(i).stats.teamNumber;
        // Both marks go by team number and are independent: a team that is recommended and also
        // the current pick gets the star and the tick.
        auto *row = new BackupRow(backups.at(i), number == recommendedNumber, number == currentNumber, list);
        // The index is a position in the backups as passed in, so the caller must look it up in a
        // list of the same order.
        row->onTap = [row, i] {
            if (BottomSheet *sheet = BottomSheet::of(row))
                sheet->closeWith(int(i));
        };
        rows->addWidget(row);
    }
    // Keeps a few rows together at the top instead of spreading them over the height; with no
    // backups the list is simply blank.
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return content;
}

} // namespace quorvel
