#pragma once

#include "logic/pit_forms.h"
#include "logic/scouting_forms.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quorvel {

class AppScope;

// What a match form shows: its numbers and its inputs.
struct MatchFormContent {
    QString team;
    QString match;
    MatchInputs inputs;
    bool operator==(const MatchFormContent &) const = default;
};

// What a match form held: what it shows, what it was given (its target's numbers and what the
// auto-fill filled in; anything else the member typed), and what its auto-fill last filled in.
struct MatchFormDraft {
    MatchFormContent content;
    MatchFormContent given;
    bool autoFilled = false;
    QString autofilledPair;
};

struct PitFormContent {
    QString team;
    PitInputs inputs;
    bool operator==(const PitFormContent &) const = default;
};

struct PitFormDraft {
    PitFormContent content;
    PitFormContent given;
};

// The team a form was filled for: this device's id for it and the team's number. A member
// removed from a team who joins it again gets a new id for the same team; its number tells it is
// the same one.
struct DraftTeam {
    QString id;
    QString number;
    // The numbers when both are known, else the ids.
    bool sameAs(const DraftTeam &other) const
    {
        return !number.isEmpty() && !other.number.isEmpty() ? number == other.number : id == other.id;
    }
};

// The scouting forms' content while their page is away (the shell drops a page when the member
// opens another tab, and a half-filled form must be there again on return) or while another
// event or team is current (a form belongs to the team and event it was filled for, auto-filled
// values and all, and comes back with them, also after a removal from the team and a rejoin).
// Kept in memory for the run, one per form, team and event, with the identity of the target the
// form was made for; a sign-out or reset forgets them.
class ScoutingDrafts : public QObject {
    Q_OBJECT
public:
    // The scope's drafts, made on first use.
    static ScoutingDrafts &of(AppScope &scope);

    template<typename Draft>
    struct Kept {
        DraftTeam team;
        std::optional<QString> event;
        QString identity;
        Draft draft;
    };

    // Replaces what was kept of that form for the team and event.
    void keepMatch(Kept<MatchFormDraft> kept) { keep(match_, std::move(kept)); }
    void keepPit(Kept<PitFormDraft> kept) { keep(pit_, std::move(kept)); }
    // The form kept for this team and event, taken.
    std::optional<Kept<MatchFormDraft>> takeMatch(const DraftTeam &team, const std::optional<QString> &event)
    {
        return take(match_, team, event);
    }
    std::optional<Kept<PitFormDraft>> takePit(const DraftTeam &team, const std::optional<QString> &event)
    {
        return take(pit_, team, event);
    }
    void clear()
    {
        match_.clear();
        pit_.clear();
    }
    // What the kept forms show, of those holding something the member put in beyond what they
    // were given: what would be lost with them.
    QList<MatchFormContent> typedMatchForms() const;
    QList<PitFormContent> typedPitForms() const;

private:
    explicit ScoutingDrafts(QObject *parent)
        : QObject(parent)
    {
    }

    template<typename Draft>
    static void keep(QList<Kept<Draft>> &list, Kept<Draft> kept)
    {
        take(list, kept.team, kept.event);
        list.append(std::move(kept));
    }
    template<typename Draft>
    static std::optional<Kept<Draft>> take(QList<Kept<Draft>> &list, const DraftTeam &team,
                                           const std::optional<QString> &event)
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).team.sameAs(team) && list.at(i).event == event)
                return list.takeAt(i);
        return std::nullopt;
    }

    QList<Kept<MatchFormDraft>> match_;
    QList<Kept<PitFormDraft>> pit_;
};

} // namespace quorvel
