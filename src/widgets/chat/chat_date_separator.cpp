/*
 * Lays out a day label between two thin lines in one row, with the label's text worked out once,
 * in the constructor, from the date and the current time passed in.
 */
#include "widgets/chat/chat_date_separator.h"

#include "logic/chat_format.h"
#include "theme/app_theme.h"
#include "widgets/kit/text_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace quorvel {

namespace {

// The line is a one-pixel-high frame filled by its style sheet with the theme's outline colour.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::current().scheme.outlineVariant.name()));
    return line;
}

} // namespace

ChatDateSeparator::ChatDateSeparator(const DateTime &date, const DateTime &now, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatDateSeparator"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    // Both lines get the same stretch, which keeps the label centred whatever its length.
    row->addWidget(rule(this), 1, Qt::AlignVCenter);
    label_ = styledLabel(formatDateLabel(date, now), TextStyle::labelSmall, QFont::DemiBold,
                         AppTheme::current().scheme.onSurfaceVariant, this);
    row->addWidget(label_);
    row->addWidget(rule(this), 1, Qt::AlignVCenter);
}

QString ChatDateSeparator::text() const { return label_->text(); }

} // namespace quorvel
