#pragma once

#include "models/match_correction.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "widgets/kit/card.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

// The pieces of the Reports sub-tab: match cards, their alliance headers and report rows, and
// the pit report rows.

namespace reportcolors {
QColor red();  // 0xFFD32F2F
QColor blue(); // 0xFF1976D2
} // namespace reportcolors

// A short vertical bar and the label, small and bold, in the colour.
class AllianceSectionHeader : public QWidget {
    Q_OBJECT
public:
    AllianceSectionHeader(const QString &label, const QColor &color, QWidget *parent = nullptr);
};

// One match report: team, scout and day, its estimated score; a refused or outdated report says so.
class ReportRow : public QFrame {
    Q_OBJECT
public:
    ReportRow(const ScoutingReport &report, const std::optional<QString> &refusedReason, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// One pit report: badge, "Team <n> — <drivetrain>", scout, day and role.
class PitReportRow : public QFrame {
    Q_OBJECT
public:
    PitReportRow(const PitScoutingReport &report, const std::optional<QString> &refusedReason,
                 QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// One match, collapsed until tapped; its rows are built when it first opens. A drag from the
// trailing edge towards the leading one (or the context menu) asks to mark it for correction;
// the card itself always stays.
class MatchGroupCard : public Card {
    Q_OBJECT
public:
    // The refused reason of a report by id, if the server refused it.
    using RefusedLookup = std::function<std::optional<QString>(const QString &id)>;

    MatchGroupCard(const QString &matchNumber, QList<ScoutingReport> reports,
                   std::optional<MatchCorrection> correction, RefusedLookup refused, QWidget *parent = nullptr);

    const QString &matchNumber() const { return matchNumber_; }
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
    void placeStrip();

    QString matchNumber_;
    QList<ScoutingReport> reports_;
    std::optional<MatchCorrection> correction_;
    RefusedLookup refused_;
    QWidget *content_ = nullptr;
    QWidget *strip_ = nullptr;
    bool expanded_ = false;
    bool built_ = false;
    bool dragging_ = false;
    int pressX_ = 0;
    int swipe_ = 0; // how far the card is dragged towards its leading edge
};

} // namespace quorvel
