/*
 * Builds the screen once, as a column of app bar, error block, empty note and scrolling cards, and
 * then changes it through showSeasons and showError. The first replaces the cards; the second
 * touches only the error block and the note. The note depends on both, so the order counts: clear
 * the error before passing an empty list, or the note stays hidden. Card clicks and Retry leave as
 * signals, and nothing is loaded here.
 */
#include "screens/manual/manual_season_grid.h"

#include "theme/app_theme.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kCardHeight = 130;
constexpr int kGap = 10;

} // namespace

ManualSeasonGrid::ManualSeasonGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("manualSeasonGrid"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(this);
    bar->setTitle(QStringLiteral("Manuals"), QStringLiteral("manualTitle"));
    layout->addWidget(bar);

    error_ = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(error_);
    errorLayout->setAlignment(Qt::AlignCenter);
    auto *errorIcon = new QLabel(error_);
    errorIcon->setPixmap(Icons::pixmap(QStringLiteral("cloud_off"), 40, scheme.onSurfaceVariant));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon);
    errorText_ = styledLabel(QString(), TextStyle::body, QFont::Normal, scheme.onSurfaceVariant, error_);
    errorText_->setObjectName(QStringLiteral("manualErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorLayout->addWidget(errorText_);
    QPushButton *retry = makeButton(QStringLiteral("Retry"), ButtonVariant::tonal, error_);
    retry->setObjectName(QStringLiteral("manualRetry"));
    connect(retry, &QPushButton::clicked, this, &ManualSeasonGrid::retryRequested);
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    // A hidden widget takes no room in a box layout, so this block and the note below leave the
    // whole height to the cards until they are shown.
    error_->hide();
    layout->addWidget(error_);

    empty_ = styledLabel(QStringLiteral("No manuals yet"), TextStyle::body, QFont::Normal, scheme.onSurfaceVariant, this);
    empty_->setObjectName(QStringLiteral("manualEmptyText"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();
    layout->addWidget(empty_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("manualSeasonScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    cards_ = new QWidget(scroll);
    auto *cardsLayout = new QVBoxLayout(cards_);
    cardsLayout->setContentsMargins(12, 12, 12, 12);
    grid_ = new QGridLayout;
    grid_->setSpacing(kGap);
    // Equal stretch keeps both columns the same width, and a single card in the left half.
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    cardsLayout->addLayout(grid_);
    // Takes the spare height, so that a few cards stay at the top instead of spreading out.
    cardsLayout->addStretch(1);
    scroll->setWidget(cards_);
    layout->addWidget(scroll, 1);
}

void ManualSeasonGrid::showSeasons(const QList<Season> &seasons)
{
    // takeAt() gives up only the layout item; the card would live on as a child of cards_, so both
    // are deleted. The cards go at once, not through deleteLater(), so do not call this from
    // inside a card's own click signal.
    while (QLayoutItem *item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Fills row by row: index 3 lands in row 1, column 1, and a fifth season, index 4, stands
    // alone in row 2, column 0.
    for (qsizetype i = 0; i < seasons.size(); ++i)
        grid_->addWidget(makeCard(seasons[i]), int(i / 2), int(i % 2));
    empty_->setVisible(seasons.isEmpty() && error_->isHidden());
}

void ManualSeasonGrid::showError(const QString &message)
{
    errorText_->setText(message);
    error_->setVisible(!message.isEmpty());
    // Clearing the error does not bring the note back; the next showSeasons decides that.
    if (!message.isEmpty())
        empty_->hide();
}

QString ManualSeasonGrid::errorText() const { return error_->isHidden() ? QString() : errorText_->text(); }

QWidget *ManualSeasonGrid::makeCard(const Season &season)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *card = new Card(cards_);
    card->setObjectName(QStringLiteral("manualSeasonCard"));
    card->setProperty("year", season.year);
    card->setClickable(true);
    card->setFixedHeight(kCardHeight);
    auto *book = new QLabel(card);
    book->setPixmap(Icons::pixmap(QStringLiteral("menu_book"), 28, scheme.primary));
    card->body()->addWidget(book);
    card->body()->addWidget(
        styledLabel(QString::number(season.year), TextStyle::bodySmall, QFont::Normal, scheme.onSurfaceVariant, card));
    auto *title = new ElidedLabel(season.title, 2, card);
    title->setObjectName(QStringLiteral("manualSeasonTitle"));
    title->setFont(textFont(TextStyle::titleMedium, QFont::Bold));
    card->body()->addWidget(title);
    card->body()->addStretch(1);
    // The season is captured by value because the card outlives the call, and the caller's list
    // may be gone by the time of the click.
    connect(card, &Card::clicked, this, [this, season] { Q_EMIT seasonChosen(season); });
    return card;
}

} // namespace quorvel
