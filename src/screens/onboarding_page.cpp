/*
 * Builds one centred welcome column whose button completes onboarding through the controller. The
 * constructor lays the page out once, and after that only the icon is drawn again, because its
 * pixmap has the theme's primary colour painted in. A palette change reaches changeEvent(), which
 * calls the same refreshIcon() the constructor uses.
 */
#include "screens/onboarding_page.h"

#include "core/app_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

OnboardingPage::OnboardingPage(AppController &controller, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    // This stretch and the equal one after the button share the spare height, which keeps the
    // column in the vertical middle.
    layout->addStretch(1);

    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    refreshIcon();
    layout->addWidget(icon_);
    layout->addSpacing(12);

    auto *title = new QLabel(QStringLiteral("Welcome to Quorvel"), this);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    // Scaled from the label's own font, so a 10 pt base gives a 17 pt title.
    font.setPointSizeF(font.pointSizeF() * 1.7);
    title->setFont(font);
    layout->addWidget(title);

    auto *text = new QLabel(QStringLiteral("Scout matches and pits, read the analytics and talk with your team."), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(24);

    auto *start = makeButton(QStringLiteral("Get Started"), ButtonVariant::filled, this);
    start->setObjectName(QStringLiteral("getStartedButton"));
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // The click handler holds a guarded pointer, so a click after the controller is gone does
    // nothing.
    QPointer<AppController> target(&controller);
    connect(start, &QPushButton::clicked, this, [target] {
        if (target)
            target->completeOnboarding();
    });
}

void OnboardingPage::refreshIcon()
{
    icon_->setPixmap(Icons::pixmap(QStringLiteral("precision_manufacturing"), 72, AppTheme::current().scheme.primary));
}

void OnboardingPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme change arrives as a new palette.
    if (event->type() == QEvent::PaletteChange && icon_)
        refreshIcon();
}

} // namespace quorvel
