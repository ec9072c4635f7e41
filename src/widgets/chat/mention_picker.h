#pragma once

#include "models/roster_member.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;

namespace quorvel {

class BottomSheet;

// The "Ping teammate" list: a search field over the roster; a tapped row hands its mention token
// to `onPick` and closes the sheet.
class MentionPicker : public QWidget {
    Q_OBJECT
public:
    MentionPicker(const QList<RosterMember> &roster, std::function<void(QString)> onPick, QWidget *parent = nullptr);

    QLineEdit *search() const { return search_; }
    QListWidget *list() const { return list_; }
    // Runs the row's action as a tap would.
    void pickRow(int row);

private:
    void fill();

    QList<RosterMember> roster_;
    QList<RosterMember> shown_;
    std::function<void(QString)> onPick_;
    QLineEdit *search_ = nullptr;
    QListWidget *list_ = nullptr;
};

BottomSheet *openMentionPicker(QWidget *anyWidget, const QList<RosterMember> &roster,
                               std::function<void(QString)> onPick);

} // namespace quorvel
