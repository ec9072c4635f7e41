/*
 * Makes the heads of the report lists: a section title, a banner that offers to update outdated
 * reports, and a title with an event filter. The widgets hold no reports: their owner pushes in
 * counts, event codes and the current filter, and their signals tell it what the user pressed.
 */
#include "screens/reports/reports_headers.h"

#include "logic/reports_view.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace quorvel {

QLabel *reportsSectionTitle(const QString &text, QWidget *parent)
{
    return styledLabel(text, TextStyle::titleMedium, QFont::Bold, QColor(), parent);
}

OutdatedBanner::OutdatedBanner(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("outdatedBanner"));
    setStyleSheet(QStringLiteral("QFrame#outdatedBanner { background: %1; border-radius: 12px; }")
                      .arg(cssColor(scheme().errorContainer)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(QStringLiteral("history"), 20, scheme().onErrorContainer));
    row->addWidget(icon);
    text_ = styledLabel(QString(), TextStyle::body, QFont::DemiBold, scheme().onErrorContainer, this);
    text_->setObjectName(QStringLiteral("outdatedText"));
    row->addWidget(text_, 1);
    auto *update = makeButton(QStringLiteral("Update All"), ButtonVariant::filled, this);
    update->setObjectName(QStringLiteral("updateAll"));
    connect(update, &QPushButton::clicked, this, &OutdatedBanner::updateAllClicked);
    row->addWidget(update);
}

// Changes the text alone; whether the banner shows at all, at zero for instance, is up to the
// caller.
void OutdatedBanner::setCount(int count)
{
    text_->setText(outdatedBannerText(count));
}

MatchReportsHeader::MatchReportsHeader(QWidget *parent)
    : QWidget(parent)
{
    auto *header = new QHBoxLayout(this);
    header->setContentsMargins(0, 0, 0, 0);
    title_ = reportsSectionTitle(QString(), this);
    title_->setObjectName(QStringLiteral("matchReportsTitle"));
    header->addWidget(title_, 1);
    filter_ = new DropDown(this);
    filter_->setObjectName(QStringLiteral("eventFilter"));
    // Stays at index 0 and carries no data, so itemData gives an invalid QVariant, which the
    // handler below turns into "no filter".
    filter_->addItem(QStringLiteral("All events"));
    filter_->hide();
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        const QVariant code = filter_->itemData(index);
        // Sent from the event loop, after the box has finished with its own signal, so a listener
        // may refill it. The code was read beforehand because the entries may have changed by
        // then; if the header is deleted first, nothing is sent.
        QTimer::singleShot(0, this, [this, code] {
            Q_EMIT filterChosen(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
        });
    });
    header->addWidget(filter_);
}

void MatchReportsHeader::setContent(int listedCount, const QStringList &eventCodes, const std::optional<QString> &filter)
{
    title_->setText(QStringLiteral("Match Reports (%1)").arg(listedCount));
    if (eventCodes != codes_) {
        codes_ = eventCodes;
        const QSignalBlocker quiet(filter_);
        // Removes from index 1 until only "All events" is left.
        while (filter_->count() > 1)
            filter_->removeItem(1);
        for (const QString &code : eventCodes)
            filter_->addItem(code, code);
    }
    const QSignalBlocker quiet(filter_);
    // Shifted by one for "All events": with codes A and B, filter B gives 1 + 1 = 2. A filter
    // missing from the codes gives -1 + 1 = 0, which shows "All events".
    filter_->setCurrentIndex(filter ? int(eventCodes.indexOf(*filter)) + 1 : 0);
    filter_->setVisible(!eventCodes.isEmpty());
}

} // namespace quorvel
