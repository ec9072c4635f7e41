#pragma once

#include "models/manual_models.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;

namespace quorvel {

// The "Manuals" screen: one card per season in index order, two columns, and in place of the
// cards a message with "Retry" when the index or a manifest could not be loaded.
class ManualSeasonGrid : public QWidget {
    Q_OBJECT
public:
    explicit ManualSeasonGrid(QWidget *parent = nullptr);

    void showSeasons(const QList<Season> &seasons);
    // An empty message hides it.
    void showError(const QString &message);
    QString errorText() const;

Q_SIGNALS:
    void seasonChosen(const quorvel::Season &season);
    void retryRequested();

private:
    QWidget *makeCard(const Season &season);

    QWidget *cards_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QLabel *empty_ = nullptr;
};

} // namespace quorvel
