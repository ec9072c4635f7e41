/*
 * Fills a whole page with one EmptyState, made from the given icon and label and a fixed note, and
 * keeps the label for label() to return.
 */
#include "screens/shell/placeholder_page.h"

#include "widgets/kit/empty_state.h"

#include <QVBoxLayout>

namespace quorvel {

PlaceholderPage::PlaceholderPage(const QString &label, const QString &iconName, QWidget *parent)
    : QWidget(parent)
    , label_(label)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new EmptyState(iconName, label, QStringLiteral("This page is coming soon."), QString(), this));
}

} // namespace quorvel
