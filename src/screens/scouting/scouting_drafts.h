#pragma once

#include "logic/pit_forms.h"
#include "logic/scouting_forms.h"

#include <QObject>
#include <QString>
#include <optional>

namespace quorvel {

class AppScope;

// What a match form held: its numbers, its inputs and what its auto-fill last filled in.
struct MatchFormDraft {
    QString team;
    QString match;
    MatchInputs inputs;
    bool autoFilled = false;
    QString autofilledPair;
};

struct PitFormDraft {
    QString team;
    PitInputs inputs;
};

// The scouting forms' content while their page is away: the shell drops a page when the member
// opens another tab, and a half-filled form must be there again on return. Kept in memory for
// the run, one per form, tied to the form's identity and team; a sign-out or reset forgets them.
class ScoutingDrafts : public QObject {
    Q_OBJECT
public:
    // The scope's drafts, made on first use.
    static ScoutingDrafts &of(AppScope &scope);

    template<typename Draft>
    struct Kept {
        QString teamId;
        QString identity;
        Draft draft;
    };

    void keepMatch(const QString &teamId, const QString &identity, const MatchFormDraft &draft)
    {
        match_ = Kept<MatchFormDraft>{teamId, identity, draft};
    }
    void keepPit(const QString &teamId, const QString &identity, const PitFormDraft &draft)
    {
        pit_ = Kept<PitFormDraft>{teamId, identity, draft};
    }
    // The draft of a form of this identity and team, taken (a form of another one never gets it).
    std::optional<MatchFormDraft> takeMatch(const QString &teamId, const QString &identity)
    {
        return take(match_, teamId, identity);
    }
    std::optional<PitFormDraft> takePit(const QString &teamId, const QString &identity)
    {
        return take(pit_, teamId, identity);
    }
    void clear()
    {
        match_.reset();
        pit_.reset();
    }

private:
    explicit ScoutingDrafts(QObject *parent)
        : QObject(parent)
    {
    }

    template<typename Draft>
    static std::optional<Draft> take(std::optional<Kept<Draft>> &kept, const QString &teamId, const QString &identity)
    {
        std::optional<Kept<Draft>> taken = std::exchange(kept, std::nullopt);
        if (!taken || taken->teamId != teamId || taken->identity != identity)
            return std::nullopt;
        return taken->draft;
    }

    std::optional<Kept<MatchFormDraft>> match_;
    std::optional<Kept<PitFormDraft>> pit_;
};

} // namespace quorvel
