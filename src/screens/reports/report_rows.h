#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "widgets/kit/discard.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quorvel {

class ElidedLabel;

// The rows of the Reports sub-tab: alliance headers, match report rows and pit report rows.

namespace reportcolors {
QColor red();  // 0xFFD32F2F
QColor blue(); // 0xFF1976D2
} // namespace reportcolors

namespace reportparts {
// A small square badge with short text, painted rather than styled.
QLabel *badge(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent);
void setBadge(QLabel *badge, const QString &text, const QColor &background, const QColor &foreground);
// An icon drawn once per name, size and colour, however many rows show it.
QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent);
using quorvel::discard;
} // namespace reportparts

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

// One pit report: badge, "Team <n> — <drivetrain>", scout, day and role. The list shows other
// reports in it as it scrolls.
class PitReportRow : public QFrame {
    Q_OBJECT
public:
    PitReportRow(const PitScoutingReport &report, const std::optional<QString> &refusedReason,
                 QWidget *parent = nullptr);
    explicit PitReportRow(QWidget *parent = nullptr);

    void setReport(const PitScoutingReport &report, const std::optional<QString> &refusedReason);
    const PitScoutingReport &report() const { return report_; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PitScoutingReport report_;
    std::optional<QString> refused_;
    bool bound_ = false;
    QHBoxLayout *row_ = nullptr;
    QVBoxLayout *middle_ = nullptr;
    QLabel *badge_ = nullptr;
    ElidedLabel *title_ = nullptr;
    ElidedLabel *subtitle_ = nullptr;
    QLabel *marker_ = nullptr;
    QLabel *warning_ = nullptr;
};

} // namespace quorvel
