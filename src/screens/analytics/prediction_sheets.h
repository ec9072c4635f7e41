#pragma once

#include "logic/prediction_run.h"
#include "models/saved_prediction.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

struct BottomSheetOptions;
// A draggable sheet that may take the full height: opens at `initial`, moves between the bounds.
BottomSheetOptions predictSheetOptions(double initial, double min, double max);

// The team picker of one slot: a search field and the offered teams that pass it. A tap closes
// the sheet with the team's index in `teams`.
class PredTeamPickerSheet : public QWidget {
    Q_OBJECT
public:
    PredTeamPickerSheet(QList<TeamStats> teams, QString current, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search_; }
    // The team numbers listed now.
    QStringList listedNumbers() const;
    // The line of the team in the slot, when it is listed.
    QWidget *currentLine() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void refilter(const QString &query);

    QList<TeamStats> teams_;
    QString current_;
    QLineEdit *search_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QWidget *list_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

// One saved prediction in the recent list. Dragged from the end edge towards the start edge
// past two fifths of its width it is deleted; the other way it does not move.
class RecentPredictionRow : public QFrame {
    Q_OBJECT
public:
    RecentPredictionRow(const SavedPrediction &prediction, QWidget *parent = nullptr);
    const QString &predictionId() const { return id_; }

Q_SIGNALS:
    void swiped(const QString &id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QString id_;
    QWidget *face_ = nullptr;
    QWidget *behind_ = nullptr;
    bool dragging_ = false;
    int pressX_ = 0;
    int swipe_ = 0;
};

// The predictions of the last 30 minutes, newest first; each row can be swiped away.
class RecentPredictionsSheet : public QWidget {
    Q_OBJECT
public:
    RecentPredictionsSheet(QList<SavedPrediction> predictions, std::function<void(const QString &)> onDelete,
                           std::function<void()> onClearAll, QWidget *parent = nullptr);
};

// A finished prediction: favourite and win chance, totals, phases, autonomous programs and
// conflicts, each team's contribution, risks and insights. Shows only.
class PredictionResultSheet : public QWidget {
    Q_OBJECT
public:
    explicit PredictionResultSheet(const MatchPrediction &prediction, QWidget *parent = nullptr);
};

} // namespace quorvel
