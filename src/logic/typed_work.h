#pragma once

#include <QList>
#include <QString>

namespace quorvel {

// Something the member typed that is stored nowhere yet: a scouting form, a report's edit sheet,
// a correction in progress, or any other sheet or dialog with typed text (named by `title`, as
// "the new reminder"), with what tells it apart.
struct TypedWork {
    enum class Kind { matchForm, pitForm, reportEdit, correction, named };
    Kind kind = Kind::matchForm;
    QString team;  // as typed (a form) or stored; may be empty
    QString match; // the same; the correction's match
    QString title; // a report's edit sheet: the sheet's title; named: the whole name
    bool operator==(const TypedWork &) const = default;
};

// How the question before closing names it, e.g. "the match form (Team 254, Match 12)".
QString typedWorkName(const TypedWork &work);

// The ways out that drop every piece of typed work at once.
enum class WayOut { close, signOut };

// The question's text, naming everything that leaving now would lose (one at least).
QString losesText(const QList<TypedWork> &work, WayOut way);
inline QString closeLosesText(const QList<TypedWork> &work) { return losesText(work, WayOut::close); }

// The question before one sheet or dialog drops what was typed in it, e.g. "The new reminder has
// not been saved and will be lost."
QString discardLosesText(const QString &name);

} // namespace quorvel
