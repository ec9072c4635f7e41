/*
 * Shows a scrolling page with two cards: the gallery of pop-ups and the self-checks with their
 * results. A tapped gallery row passes its title to openPopup, which looks the row up again and
 * calls its callback with the tab as anchor. Running one check or all of them writes the results
 * into checks_; redrawChecks then rebuilds the rows from that list and showResults scrolls to
 * them. The check rows hold no results of their own, so a change to checks_ shows only after a
 * redraw.
 */
#include "screens/devtools/sandbox_tab.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "screens/devtools/devtools_parts.h"
#include "screens/devtools/sandbox_popups.h"
#include "services/loading_task_controller.h"
#include "services/progress_demo.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace quorvel {

namespace {

// A tappable gallery row: icon, title over subtitle, chevron.
class PopupRowWidget : public QFrame {
public:
    PopupRowWidget(const PopupRow &row, std::function<void()> onTap)
        : onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("popup:") + row.title);
        setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(16, 10, 16, 10);
        h->setSpacing(12);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(row.iconName, 18, mutedTextColor()));
        h->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(row.title, TextStyle::bodySmall));
        texts->addWidget(styledLabel(row.subtitle, TextStyle::labelSmall, QFont::Normal, mutedTextColor()));
        h->addLayout(texts, 1);
        auto *chevron = new QLabel;
        chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 16, mutedTextColor()));
        h->addWidget(chevron);
        // Gives the keyboard the same action as a mouse release. Both routes test onTap_ first,
        // since calling an empty std::function throws.
        pressableByKeys(this, [this] {
            if (onTap_)
                onTap_();
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

// The checks are created once and keep their results for the life of the tab; only their rows are
// rebuilt.
SandboxTab::SandboxTab(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , checks_(makeSelfChecks(&scope.services().networkLogger))
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sandboxScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    scroll_ = scroll;
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(0);

    auto *gallery = new Card;
    auto *heading = cardHeader(QStringLiteral("Force Spawn Pop-ups"), QStringLiteral("open_in_new"),
                               s.tertiary.isValid() ? s.tertiary : s.secondary);
    heading->setContentsMargins(16, 14, 16, 4);
    gallery->body()->addWidget(heading);
    // The list of rows lives only as long as this loop, so each closure copies the title instead
    // of referring to the row, and openPopup finds the row again in a fresh list.
    for (const PopupRow &row : sandboxPopupRows())
        gallery->body()->addWidget(new PopupRowWidget(row, [this, title = row.title] { openPopup(title); }));
    gallery->body()->addSpacing(8);
    list->addWidget(gallery);
    list->addSpacing(8);

    auto *tests = new SectionCard(QStringLiteral("Custom Tests"), QStringLiteral("science"), s.secondary);
    auto *runAll = makeButton(QStringLiteral("Run All"), ButtonVariant::text);
    runAll->setObjectName(QStringLiteral("runAll"));
    runAll_ = runAll;
    runAll->setIcon(Icons::icon(QStringLiteral("play_arrow"), s.primary));
    connect(runAll, &QPushButton::clicked, this, &SandboxTab::runAll);
    // The header row of the card gets the button at its end.
    if (auto *headerRow = qobject_cast<QHBoxLayout *>(tests->body()->itemAt(0)->widget()->layout()))
        headerRow->addWidget(runAll);
    checksBox_ = new QWidget;
    checksBox_->setObjectName(QStringLiteral("sandboxChecks"));
    checkRows_ = new QVBoxLayout(checksBox_);
    checkRows_->setContentsMargins(0, 0, 0, 0);
    checkRows_->setSpacing(0);
    tests->body()->addWidget(checksBox_);
    list->addWidget(tests);
    list->addSpacing(16);
    list->addWidget(devFooter(QStringLiteral("Sandbox")));
    list->addSpacing(16);
    list->addStretch(1);
    scroll->setWidget(content);
    // The first drawing, with every check idle. It needs checksBox_ and checkRows_, so it comes
    // after both are set up. showResults is left out, so the page opens at its top.
    redrawChecks();
}

SandboxTab::~SandboxTab()
{
    // A demo does not outlive the tab that started it: its tasks are completed now.
    if (scope_)
        if (ProgressDemo *demo = ProgressDemo::current(scope_->services().loadingTasks))
            demo->stop();
}

QStringList SandboxTab::popupTitles() const
{
    QStringList titles;
    for (const PopupRow &row : sandboxPopupRows())
        titles.append(row.title);
    return titles;
}

// A title that matches no row does nothing. The search stops at the first match, so one call opens
// at most one pop-up.
void SandboxTab::openPopup(const QString &title)
{
    if (!scope_)
        return;
    for (const PopupRow &row : sandboxPopupRows())
        if (row.title == title) {
            row.open(this, *scope_);
            return;
        }
}

// An index outside the list is ignored: with six checks, 0 to 5 run, while -1 and 6 return without
// a redraw.
void SandboxTab::runOne(int index)
{
    if (!scope_ || index < 0 || index >= checks_.size())
        return;
    runSelfCheck(checks_[index], scope_->controller(), scope_->controller().userId());
    redrawChecks();
    showResults();
}

// A check that fails or throws does not stop the ones after it, because runSelfCheck turns
// exceptions into results. The rows are redrawn once, after the last check.
void SandboxTab::runAll()
{
    if (!scope_)
        return;
    AppController &controller = scope_->controller();
    for (SelfCheck &check : checks_)
        runSelfCheck(check, controller, controller.userId());
    redrawChecks();
    showResults();
}

// The zero timer defers the scrolling to the next turn of the event loop. Having the tab as its
// context object cancels the call if the tab is destroyed first.
void SandboxTab::showResults()
{
    // Once the rows made anew are laid out: the last result in view, then Run All kept in view
    // above them (where both do not fit, the button wins, with the first results under it).
    QTimer::singleShot(0, this, [this] {
        // With no rows the index is -1, for which itemAt returns null, and this step is skipped.
        if (QLayoutItem *last = checkRows_->itemAt(checkRows_->count() - 1); last && last->widget())
            scroll_->ensureWidgetVisible(last->widget(), 0, 8);
        scroll_->ensureWidgetVisible(runAll_, 0, 8);
    });
}

// True only if the whole widget is visible. In a viewport 300 high, a widget 40 high at y = 280
// reaches past the lower edge and gives false. The widget must lie inside the viewport, as mapTo
// requires an ancestor.
bool SandboxTab::inView(QWidget *w) const
{
    const QRect shown = scroll_->viewport()->rect();
    return shown.contains(QRect(w->mapTo(scroll_->viewport(), QPoint()), w->size()));
}

// The focus has to be lifted before the old rows are deleted and restored once the new ones exist,
// so those two calls frame the rebuild.
void SandboxTab::redrawChecks()
{
    // A Run button that held the focus hands it to its row's new one.
    const FocusSpot spot = FocusSpot::lift(checksBox_);
    // takeAt only detaches the item from the layout: the row widget stays a child of checksBox_
    // and would remain on screen, so widget and item are both deleted here.
    while (QLayoutItem *item = checkRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme &s = AppTheme::current().scheme;
    for (int i = 0; i < checks_.size(); ++i) {
        const SelfCheck &check = checks_.at(i);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("check:") + check.title);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(10);
        auto *icon = new QLabel;
        const QString iconName = check.status == CheckStatus::pass ? QStringLiteral("check_circle")
                               : check.status == CheckStatus::fail ? QStringLiteral("cancel")
                                                                   : QStringLiteral("radio_button_unchecked");
        const QColor colour = check.status == CheckStatus::pass ? devGreen()
                            : check.status == CheckStatus::fail ? s.error
                                                                : mutedTextColor();
        icon->setPixmap(Icons::pixmap(iconName, 16, colour));
        h->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(check.title, TextStyle::bodySmall));
        texts->addWidget(styledLabel(check.description, TextStyle::labelSmall, QFont::Normal, mutedTextColor()));
        // Idle and passed rows get no error label, so its presence marks a failure.
        if (check.status == CheckStatus::fail && check.lastError) {
            texts->addSpacing(3);
            auto *error = styledLabel(*check.lastError, TextStyle::labelSmall, QFont::Normal, s.error);
            error->setObjectName(QStringLiteral("lastError"));
            error->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            texts->addWidget(error);
        }
        h->addLayout(texts, 1);
        auto *run = makeButton(QStringLiteral("Run"), ButtonVariant::text);
        run->setObjectName(QStringLiteral("runCheck"));
        // The key is the check's position, which does not change between redraws, so a new Run
        // button carries the same key as the one it replaces.
        run->setProperty("focusKey", i);
        // The index is captured by value; the loop variable is gone by the time of a click.
        connect(run, &QPushButton::clicked, this, [this, i] { runOne(i); });
        h->addWidget(run, 0, Qt::AlignTop);
        checkRows_->addWidget(row);
        // Shown now, not on the layout's next turn: its Run takes back the focus below.
        row->show();
    }
    keepTabOrder(checksBox_);
    spot.restoreIn(checksBox_);
}

} // namespace quorvel
