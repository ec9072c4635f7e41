/*
 * Builds a spinner above a label, centred by equal stretches, and restyles the whole application
 * as a side effect of being constructed.
 */
#include "app/loading_page.h"

#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

LoadingPage::LoadingPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingPage"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    applyTheme();

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *spinner = new ProgressSpinner(40, this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *label = new QLabel(QStringLiteral("Loading..."), this);
    label->setObjectName(QStringLiteral("loadingLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
}

void LoadingPage::applyTheme()
{
    // Without a QApplication the cast gives null and the theme stays as it is.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppTheme::apply(*app, AppTheme::buildDark(false, false, seedColor));
}

} // namespace quorvel
