#pragma once

#include "models/match_correction.h"
#include "models/scouting_report.h"
#include "screens/reports/report_rows.h"
#include "widgets/kit/card.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace quorvel {

// One match, collapsed until tapped; its rows are built when it first opens. A drag from the
// trailing edge towards the leading one (or the context menu) asks to mark it for correction:
// the card follows the pointer and uncovers the "Mark" strip behind it, inside the card's own
// box, then comes back; the card itself always stays. The list shows other matches in the same
// card as it scrolls.
class MatchGroupCard : public Card {
    Q_OBJECT
public:
    // The refused reason of a report by id, if the server refused it.
    using RefusedLookup = std::function<std::optional<QString>(const QString &id)>;

    MatchGroupCard(const QString &matchNumber, QList<ScoutingReport> reports,
                   std::optional<MatchCorrection> correction, RefusedLookup refused, QWidget *parent = nullptr);
    explicit MatchGroupCard(QWidget *parent = nullptr);
    ~MatchGroupCard() override;

    // Shows this match: nothing is redone when nothing changed; another match starts collapsed
    // and without signals, an open card of the same match builds its rows again.
    void setMatch(const QString &matchNumber, QList<ScoutingReport> reports, std::optional<MatchCorrection> correction,
                  const RefusedLookup &refused);

    const QString &matchNumber() const { return matchNumber_; }
    const QList<ScoutingReport> &reports() const { return reports_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The swipe's end: what a completed right-to-left drag does.
    void completeSwipe() { Q_EMIT markRequested(); }

Q_SIGNALS:
    void markRequested();
    void resolveRequested();
    void expandedChanged(bool expanded);
    void openRequested(const quorvel::ScoutingReport &report);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildRows();
    // Moves the card by the swipe and shows the strip it uncovers; at 0, back in its place.
    void placeStrip();
    void makeStrip();

    QString matchNumber_;
    QList<ScoutingReport> reports_;
    std::optional<MatchCorrection> correction_;
    QHash<QString, QString> refused_; // reasons by report id
    bool bound_ = false;
    QLabel *badge_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QHBoxLayout *subRow_ = nullptr;
    QLabel *chip_ = nullptr;
    QWidget *content_ = nullptr;
    QPointer<QWidget> strip_; // beside the card, under it, in the list
    bool expanded_ = false;
    bool built_ = false;
    bool dragging_ = false;
    int pressX_ = 0; // global
    int homeX_ = 0;  // where the card sits when not dragged
    int swipe_ = 0;  // how far the card is dragged towards its leading edge
    bool moved_ = false;
};

} // namespace quorvel
