/*
 * Supplies the fixed feature texts and lays one of them out as icon, title and text in a scrolling
 * column. The constructor builds the widgets once; fit() then sets margins, gap and icon size from
 * the page's own size, at the end of construction and on each resize. It calls restyle() only when
 * the icon size changes. restyle() is also handed to followTheme, and draws the icon at the size
 * fit() last stored in iconSize_.
 */
#include "screens/onboarding/onboarding_feature_page.h"

#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/theme_follow.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

const QList<OnboardData> &onboardFeatures()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<OnboardData> features{
        {QStringLiteral("precision_manufacturing"), QStringLiteral("Welcome to Quorvel"),
         QStringLiteral("Your all-in-one FRC scouting and strategy companion.")},
        {QStringLiteral("assignment"), QStringLiteral("Scout Matches & Pits"),
         QStringLiteral("Collect data on every team with modular scouting forms that adapt to each game season.")},
        {QStringLiteral("query_stats"), QStringLiteral("Analyze & Compare"),
         QStringLiteral("Dynamic graphs, team comparisons, and compatibility rankings to find your ideal alliance "
                        "partners.")},
        {QStringLiteral("cloud_sync"), QStringLiteral("Offline-First, Always Ready"),
         QStringLiteral("Works fully offline at events. Data syncs automatically when connectivity returns.")},
    };
    return features;
}

OnboardingFeaturePage::OnboardingFeaturePage(const OnboardData &data, QWidget *parent)
    : QWidget(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("onboardingFeature"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    column_ = new QWidget(scroll_);
    columnLayout_ = new QVBoxLayout(column_);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // between them.
    columnLayout_->addStretch(1);
    icon_ = new QLabel(column_);
    icon_->setObjectName(QStringLiteral("onboardingIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    columnLayout_->addWidget(icon_);
    // Must stay item 2 of the column, after the stretch (0) and the icon (1): fit() finds it by
    // that index.
    columnLayout_->addSpacing(32);
    title_ = new QLabel(data_.title, column_);
    title_->setObjectName(QStringLiteral("onboardingTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont font = title_->font();
    // Scaled from the label's own font: 10 pt gives a 17 pt title, and the text below becomes 11
    // pt.
    font.setPointSizeF(font.pointSizeF() * 1.7);
    font.setBold(true);
    title_->setFont(font);
    columnLayout_->addWidget(title_);
    columnLayout_->addSpacing(16);
    text_ = new QLabel(data_.text, column_);
    text_->setObjectName(QStringLiteral("onboardingText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    QFont body = text_->font();
    body.setPointSizeF(body.pointSizeF() * 1.1);
    text_->setFont(body);
    columnLayout_->addWidget(text_);
    columnLayout_->addStretch(1);
    scroll_->setWidget(column_);
    followTheme(this, [this] { restyle(); });
    fit();
}

void OnboardingFeaturePage::fit()
{
    const int h = height();
    // A height of 399 gives a 56 px icon and a gap of 20, a height of 400 gives 80 and 32. Width
    // is judged apart from height: at 360 the side margins are 32, at 359 they are 20.
    const bool shortView = h < 400;
    const int iconSize = shortView ? 56 : 80;
    const int gap = shortView ? 20 : 32;
    const int vertical = shortView ? 16 : 32;
    const int horizontal = width() >= 360 ? 32 : 20;
    columnLayout_->setContentsMargins(horizontal, vertical, horizontal, vertical);
    // The spacer right after the icon is the gap to the title.
    if (QLayoutItem *item = columnLayout_->itemAt(2); item && item->spacerItem())
        item->spacerItem()->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The scroll area stretches the column over the whole height, which centres it; a short
    // window scrolls instead of squeezing it.
    if (iconSize != iconSize_) {
        // Stored before restyle(), which reads it to draw the pixmap.
        iconSize_ = iconSize;
        restyle();
    }
    // Changing a spacer's size does not tell its layout; without this the layout could keep using
    // the sizes it has cached.
    columnLayout_->invalidate();
}

void OnboardingFeaturePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

// Takes the colours afresh from the current scheme on each call, so nothing here has to remember
// the theme. The title gets no colour of its own.
void OnboardingFeaturePage::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    icon_->setPixmap(Icons::pixmap(data_.iconName, iconSize_, s.primary));
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.onSurfaceVariant)));
}

} // namespace quorvel
