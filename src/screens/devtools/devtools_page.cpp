/*
 * Shows one of four developer views below a tab bar and keeps only the selected one alive. A click
 * on the bar and a call from outside both go through selectTab, which brings the bar to the index,
 * deletes the old view and has makeView build the next. The order of the tab entries must match
 * the cases of makeView, as the index is their only link.
 */
#include "screens/devtools/devtools_page.h"

#include "app/app_scope.h"
#include "screens/devtools/network_tab.h"
#include "screens/devtools/options_tab.h"
#include "screens/devtools/performance_tab.h"
#include "screens/devtools/sandbox_tab.h"
#include "services/performance_monitor.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_strip.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace quorvel {

DevToolsPage::DevToolsPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
{
    PerformanceMonitor::instance(); // the first opening starts the measurements
    const ColorScheme &s = AppTheme::current().scheme;
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    tabs_ = new TabStrip;
    tabs_->setObjectName(QStringLiteral("devToolsTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setIconSize(QSize(18, 18));
    const QColor strip = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
    tabs_->setStyleSheet(QStringLiteral("QTabBar { background: %1; }").arg(strip.name()));
    const QList<QPair<QString, QString>> entries{{QStringLiteral("Performance"), QStringLiteral("speed")},
                                                 {QStringLiteral("Network"), QStringLiteral("wifi")},
                                                 {QStringLiteral("Sandbox"), QStringLiteral("science")},
                                                 {QStringLiteral("Options"), QStringLiteral("tune")}};
    for (const auto &[label, icon] : entries)
        tabs_->addTab(Icons::icon(icon, s.onSurfaceVariant, s.primary), label);
    body_->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, &DevToolsPage::selectTab);
    // The first addTab made tab 0 current before the signal was connected, so the first view has
    // to be built by this call.
    selectTab(0);
}

int DevToolsPage::currentTab() const { return tabs_->currentIndex(); }

void DevToolsPage::selectTab(int index)
{
    // With tab 0 current, selectTab(2) moves the bar, the nested call finds 2 already current and
    // builds the view, and the return here prevents a second build.
    if (tabs_->currentIndex() != index) {
        tabs_->setCurrentIndex(index); // comes back here through currentChanged
        return;
    }
    // Deleted at once, so the old view is gone before the new one is constructed.
    if (view_) {
        body_->removeWidget(view_);
        delete view_;
    }
    view_ = makeView(index);
    if (view_)
        body_->addWidget(view_, 1);
}

QWidget *DevToolsPage::makeView(int index)
{
    // Once the scope is gone, the page stays without a view.
    if (!scope_)
        return nullptr;
    AppScope &scope = *scope_;
    switch (index) {
    case 0: return new PerformanceTab(scope.controller(), PerformanceMonitor::instance());
    case 1: return new NetworkTab(scope.controller(), scope.services().networkLogger);
    case 2: return new SandboxTab(scope);
    case 3: return new OptionsTab(scope);
    default: return nullptr;
    }
}

} // namespace quorvel
