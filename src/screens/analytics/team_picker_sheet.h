#pragma once

#include "models/team_stats.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class ElidedLabel;

class BottomSheet;

// The Compare tab's searchable picker: a badge of the chosen count out of four, a search field
// and the teams whose number contains the search text. Its own copy of the selection changes
// together with the page's through the page's toggle; the sheet stays open.
class TeamPickerSheet : public QWidget {
    Q_OBJECT
public:
    TeamPickerSheet(QList<TeamStats> stats, QStringList selected, std::function<void(const QString &)> onToggle,
                    QWidget *parent = nullptr);

    const QStringList &selected() const { return selected_; }
    QLineEdit *searchField() const { return search_; }
    QLabel *badge() const { return badge_; }
    // The team numbers listed, in order.
    QStringList listedTeams() const;
    // A listed row; its "takeable" property says whether a tap or a key can tick or untick it.
    QWidget *row(const QString &teamNumber) const;
    // The centred text shown when nothing matches, or empty.
    QString noMatchText() const;
    void toggle(const QString &teamNumber);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QList<TeamStats> stats_;
    QStringList selected_;
    std::function<void(const QString &)> onToggle_;
    QString query_;
    QLabel *badge_ = nullptr;
    QLineEdit *search_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *rows_ = nullptr;
    ElidedLabel *noMatch_ = nullptr;
};

BottomSheet *showTeamPickerSheet(QWidget *context, const QList<TeamStats> &stats, const QStringList &selected,
                                 std::function<void(const QString &)> onToggle);

} // namespace quorvel
