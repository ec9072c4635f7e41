#include "widgets/kit/app_bar.h"

#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quorvel {

AppBar::AppBar(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet gives "appBar" its background.
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 6, 8, 6);
    // Holds the title's place until there is one, keeping trailing widgets at the end.
    row_->addStretch(1);
    titleSpace_ = row_->itemAt(0)->spacerItem();
    followTheme(this, [this] { restyle(); });
}

QToolButton *AppBar::setLeadingButton(const QString &iconName, const QString &objectName, const QString &toolTip)
{
    if (!leading_) {
        leading_ = new QToolButton(this);
        leading_->setIconSize(QSize(24, 24));
        row_->insertWidget(0, leading_);
    }
    leading_->setObjectName(objectName);
    setPlainToolTip(leading_, toolTip);
    leadingIcon_ = iconName;
    restyle();
    return leading_;
}

ElidedLabel *AppBar::setTitle(const QString &text, const QString &objectName)
{
    // Titles carry outside text (a report's match number, a manual section's title): cut, they
    // never widen the page.
    auto *title = new ElidedLabel(text, 1, this);
    title->setFullTextTip(true);
    title->setObjectName(objectName);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    setTitleWidget(title);
    return title;
}

void AppBar::setTitleWidget(QWidget *title)
{
    const int index = row_->indexOf(titleSpace_);
    if (index < 0)
        return;
    row_->takeAt(index);
    delete titleSpace_;
    titleSpace_ = nullptr;
    row_->insertWidget(index, title, 1);
}

void AppBar::addTrailing(QWidget *widget) { row_->addWidget(widget); }

void AppBar::restyle()
{
    if (leading_)
        leading_->setIcon(Icons::icon(leadingIcon_));
}

} // namespace quorvel
