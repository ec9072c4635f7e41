#pragma once

// The sheets and questions the member has open over the copy's window, as screens open them (the
// kit's sheets, the typed-text guard, the window's end of what a session showed), and what must
// hold of them as sessions change:
//  - a sheet or question that acts on the server (a role change, a team sheet, "Remove
//    member?") is closed once the session it was opened under has ended;
//  - an edit holding what the member typed stays open while the same account stays named on the
//    device (a renewal the server refused, a sign-in again as that account), and is gone once an
//    erasing end took the account's data.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QRandomGenerator;

namespace quorvel::test {

class World;

class Sheets {
public:
    enum class Kind { typedEdit, serverAction, question };

    // Opens one over `window`, under the session numbered `session` of `account` ("" for none),
    // in the stretch `epoch` between two erasing ends; what was opened, for the trail.
    QString open(QWidget *window, Kind kind, quint64 session, const QString &account, int epoch);
    // The member answers one of those still open, if any; what was answered, for the trail.
    QString answerOne(QRandomGenerator &rng);
    int openCount() const;
    // The copy is gone, with its window and all it showed.
    void clear() { shown_.clear(); }

    void check(World &world, const QString &where);

private:
    struct Shown {
        QPointer<QWidget> widget;
        Kind kind = Kind::typedEdit;
        quint64 session = 0;
        QString account;
        int epoch = 0;
        QString name;
        bool byMember = false;
        bool closed = false;
        bool overdue = false; // seen open once after the erasing end: the next time is too late
    };
    std::vector<std::shared_ptr<Shown>> shown_;
    int opened_ = 0;
};

} // namespace quorvel::test
