#pragma once

#include "models/frc_match.h"
#include "widgets/kit/card.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QVariantAnimation>

#include <functional>

class QLabel;

namespace quorvel {

class ProgressSpinner;

// Colours the Matches tab gives meaning to.
namespace matchcolors {
QColor red();
QColor blue();
QColor amber(); // a played match that still lacks reports
QColor tint(const QColor &color, double alpha);
} // namespace matchcolors

// A tool button that can show a small progress ring in place of its icon.
class BusyToolButton : public QToolButton {
    Q_OBJECT
public:
    BusyToolButton(const QString &iconName, const QString &tooltip, const QColor &color = QColor(),
                   QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

private:
    QIcon icon_;
    ProgressSpinner *spinner_ = nullptr;
    bool busy_ = false;
};

// The icon and title of a list section in the primary colour, and its count in a small pill.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString &title, int count, const QString &iconName, QWidget *parent = nullptr);
};

// A colour dot and the alliance's team numbers in a row.
class AllianceChips : public QWidget {
    Q_OBJECT
public:
    AllianceChips(const QList<qint64> &teams, const QColor &color, QWidget *parent = nullptr);
};

// A short label chip in the alliance colour, then the team numbers.
class AllianceRow : public QWidget {
    Q_OBJECT
public:
    AllianceRow(const QString &label, const QList<qint64> &teams, const QColor &color, QWidget *parent = nullptr);
};

// One alliance's score in a box; the winner's box is tinted, bordered and crowned with a trophy.
class ScoreColumn : public QWidget {
    Q_OBJECT
public:
    ScoreColumn(const QString &label, qint64 score, const QColor &color, bool isWinner, QWidget *parent = nullptr);
};

// A small bar in the alliance colour and the label.
class AllianceSectionLabel : public QWidget {
    Q_OBJECT
public:
    AllianceSectionLabel(const QString &label, const QColor &color, QWidget *parent = nullptr);
};

// A match without a score: label and time (or "TBD"), both alliances, a bell.
class UpcomingMatchCard : public Card {
    Q_OBJECT
public:
    UpcomingMatchCard(const FrcMatch &match, const QString &timeText, std::function<void()> onTap,
                      QWidget *parent = nullptr);
};

// A played match: label, the two score boxes, and either the add-missing button (amber card)
// or an assessment mark.
class CompletedMatchCard : public Card {
    Q_OBJECT
public:
    // `onAddMissing` empty: the match lacks no report. `filling`: its auto-fill is running.
    CompletedMatchCard(const FrcMatch &match, std::function<void()> onTap, std::function<void()> onAddMissing,
                       bool filling, QWidget *parent = nullptr);
    BusyToolButton *addMissingButton() const { return addMissing_; }

private:
    BusyToolButton *addMissing_ = nullptr;
};

// A team to scout, in its alliance colour.
class TeamSelectCard : public QAbstractButton {
    Q_OBJECT
public:
    TeamSelectCard(qint64 teamNumber, const QColor &color, QWidget *parent = nullptr);
    qint64 teamNumber() const { return teamNumber_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 teamNumber_;
    QColor color_;
};

// "10 min" / "1 hr" "before match": a reminder time that a tap selects or deselects.
class NotifyTimeCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotifyTimeCard(int minutes, QWidget *parent = nullptr);
    static QString timeText(int minutes);
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int minutes_;
    QVariantAnimation animation_; // 0 unselected .. 1 selected
};

} // namespace quorvel
