/*
 * Makes the coloured pill that names an alliance, and the card that puts such a pill above a
 * score. The card keeps the score as a number beside the label that shows it, and setScore updates
 * both together. The font size is set apart from the score, so a resize does not touch the value.
 */
#include "screens/scoreboard/scoreboard_score_card.h"

#include "screens/scoreboard/scoreboard_style.h"
#include "theme/style_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

QLabel *alliancePill(const QString &text, const QColor &color, QWidget *parent)
{
    auto *pill = new QLabel(parent);
    pill->setObjectName(QStringLiteral("alliancePill"));
    // Set before the text, so markup characters in it are shown as they are and not read as rich
    // text.
    pill->setTextFormat(Qt::PlainText);
    pill->setText(text);
    pill->setAlignment(Qt::AlignCenter);
    pill->setFont(scoreboard::pixelFont(12, QFont::Bold));
    pill->setStyleSheet(QStringLiteral("QLabel#alliancePill { background: %1; color: white; border-radius: 10px; "
                                       "padding: 3px 12px; }")
                            .arg(cssColor(color)));
    // Maximum keeps the pill from growing wider than its text and padding need.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

ScoreCard::ScoreCard(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(alliancePill(label, color, this), 0, Qt::AlignHCenter);
    value_ = new QLabel(QStringLiteral("0"), this);
    value_->setObjectName(QStringLiteral("scoreValue"));
    value_->setAlignment(Qt::AlignCenter);
    value_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    layout->addWidget(value_);
    // Gives the card a usable font and its reserved width before any owner sets a size.
    setFontSize(44);
}

void ScoreCard::setScore(qint64 score)
{
    score_ = score;
    value_->setText(QString::number(score));
}

// The reserved width depends on the font, so both change together. With digits 25 pixels wide the
// minimum is 75: "7" and "120" take the same room, and only a fourth digit widens the card.
void ScoreCard::setFontSize(int pixels)
{
    value_->setFont(scoreboard::pixelFont(pixels, QFont::Bold));
    // Room for three digits, so the row does not shift as scores grow.
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("000")));
}

} // namespace quorvel
