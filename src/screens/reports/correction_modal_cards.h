#pragma once

#include "logic/correction_checks.h"
#include "logic/correction_plan.h"
#include "logic/correction_shares.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"
#include "widgets/kit/card.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

// The cards of the correction page. Each shows what it is given and reports the member's
// actions back; the page carries them out.

namespace correctioncolors {
QColor red();
QColor blue();
QColor of(bool red);
} // namespace correctioncolors

// A short rounded bar and the title, small and bold, in the colour.
class CorrectionSectionHeader : public QWidget {
    Q_OBJECT
public:
    CorrectionSectionHeader(const QString &title, const QColor &color, QWidget *parent = nullptr);
};

// − value +; the decrement is off below 1, there is no upper bound.
class FuelCounter : public QWidget {
    Q_OBJECT
public:
    explicit FuelCounter(qint64 value, QWidget *parent = nullptr);
    void setValue(qint64 value);
    qint64 value() const { return value_; }
    QToolButton *decrement() const { return minus_; }
    QToolButton *increment() const { return plus_; }
Q_SIGNALS:
    void changed(qint64 value);

private:
    qint64 value_ = 0;
    QToolButton *minus_ = nullptr;
    QToolButton *plus_ = nullptr;
    QLabel *label_ = nullptr;
};

// "Team\n<n>", a 0..100 slider in steps of 0.1 with its value label, and the percentage.
class RobotSlider : public QWidget {
    Q_OBJECT
public:
    RobotSlider(const QString &teamNumber, const QColor &color, QWidget *parent = nullptr);
    void setState(double pct, qint64 points);
    QSlider *slider() const { return slider_; }
    QString valueLabel() const;
Q_SIGNALS:
    void moved(double pct);

private:
    QSlider *slider_ = nullptr;
    QLabel *value_ = nullptr;
    QLabel *pct_ = nullptr;
};

// One alliance's official score split among its three robots.
class ScoreDistributionCard : public Card {
    Q_OBJECT
public:
    ScoreDistributionCard(bool red, QWidget *parent = nullptr);
    // Updates in place while the same three teams are shown, so a slider being dragged stays.
    void setState(const QList<ScoutingReport> &allianceReports, const FrcMatch &match, const Percentages &pct,
                  qint64 humanPlayerFuel);
    QList<RobotSlider *> sliders() const { return sliders_; }
    FuelCounter *counter() const { return counter_; }
    QString notice() const;
Q_SIGNALS:
    void sliderMoved(int index, double pct);
    void humanPlayerFuelChanged(qint64 value);

private:
    void rebuild(const QStringList &teams);

    bool red_;
    QString layoutKey_;
    QWidget *inner_ = nullptr;
    QLabel *notice_ = nullptr;
    QLabel *official_ = nullptr;
    QLabel *tower_ = nullptr;
    QLabel *robotFuel_ = nullptr;
    FuelCounter *counter_ = nullptr;
    QList<RobotSlider *> sliders_;
};

// One row per scheduled team without a report, red first, each with "Add Report".
class AddMissingCard : public Card {
    Q_OBJECT
public:
    AddMissingCard(const QStringList &missingRed, const QStringList &missingBlue, QWidget *parent = nullptr);
Q_SIGNALS:
    void addRequested(const QString &alliance, const QString &teamNumber);
};

// A duplicate group's merge: a row of report chips for each differing field, and "Apply Resolution".
class DuplicateCard : public Card {
    Q_OBJECT
public:
    DuplicateCard(const DuplicateGroup &group, const MergeChoices &choices, bool busy, QWidget *parent = nullptr);
    const MergeChoices &choices() const { return choices_; }
    QPushButton *applyButton() const { return apply_; }
    void setBusy(bool busy);
Q_SIGNALS:
    void choicesChanged(const quorvel::MergeChoices &choices);
    void applyRequested(const quorvel::ScoutingReport &merged, const QStringList &deleteIds);

private:
    QList<ScoutingReport> reports_;
    MergeChoices choices_;
    QPushButton *apply_ = nullptr;
    QWidget *spinner_ = nullptr;
};

// Reports in the wrong alliance ("Fix Alliance") and for teams outside the match ("Fix → n", remove).
class TeamOrgCard : public Card {
    Q_OBJECT
public:
    TeamOrgCard(const QList<ScoutingReport> &wrong, const QList<ScoutingReport> &outside, const FrcMatch &match,
                QWidget *parent = nullptr);
Q_SIGNALS:
    void fixAlliance(const quorvel::ScoutingReport &report);
    void fixTeam(const quorvel::ScoutingReport &report, const QString &team);
    void remove(const quorvel::ScoutingReport &report);
};

} // namespace quorvel
