// Stand-ins for the Alliance and Predict tabs until their own widgets arrive.
#include "screens/analytics/analytics_tab.h"

#include "widgets/kit/empty_state.h"

#include <QVBoxLayout>

namespace quorvel {

namespace {

// Shows one EmptyState with an icon and a title and keeps no data of its own; the widget belongs
// to the parent passed in, like any Qt child.
class PlaceholderTab : public AnalyticsTab {
public:
    PlaceholderTab(const QString &icon, const QString &title, QWidget *parent)
        : AnalyticsTab(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new EmptyState(icon, title, QString(), QString(), this));
    }
    // The page calls this on the tab it shows, so an override is required; nothing displayed here
    // depends on the inputs.
    void setInputs(const AnalyticsInputs &) override {}
};

} // namespace

AnalyticsTab *makeAllianceTab(AppScope &, QWidget *parent)
{
    return new PlaceholderTab(QStringLiteral("handshake"), QStringLiteral("Alliance"), parent);
}

AnalyticsTab *makePredictionsTab(AppScope &, QWidget *parent)
{
    return new PlaceholderTab(QStringLiteral("calculate"), QStringLiteral("Predict"), parent);
}

} // namespace quorvel
