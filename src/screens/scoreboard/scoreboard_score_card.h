#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace quorvel {

// A label in a pill of `color` with white bold text.
QLabel *alliancePill(const QString &text, const QColor &color, QWidget *parent);

// One alliance's score: its label in a pill of the alliance colour and, under it, the score in
// that colour.
class ScoreCard : public QWidget {
    Q_OBJECT
public:
    ScoreCard(const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setScore(qint64 score);
    qint64 score() const { return score_; }
    void setFontSize(int pixels);

private:
    QLabel *value_ = nullptr;
    qint64 score_ = 0;
};

} // namespace quorvel
