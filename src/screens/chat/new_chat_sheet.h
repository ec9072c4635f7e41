#pragma once

#include "logic/new_chat.h"
#include "models/roster_member.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {

class MemberPickRow;

// The sheet in which the member picks teammates for a new direct or group conversation. It
// only collects the choice and ends with a NewChatDraft; the chat page makes the conversation.
// Direct mode: a tap on a teammate ends it. Group mode: taps choose and un-choose, chips show
// the chosen, and the create button (from 2 chosen) ends it. Names are plain text.
class NewChatSheet : public QWidget {
    Q_OBJECT
public:
    NewChatSheet(NewChatMode mode, QList<RosterMember> members, QWidget *parent = nullptr);

    // Opens the sheet over `anyWidget`'s window; the draft, or none when it was dismissed.
    static QCoro::Task<std::optional<NewChatDraft>> open(QWidget *anyWidget, NewChatMode mode,
                                                         QList<RosterMember> members);

    NewChatMode mode() const { return mode_; }
    QLineEdit *searchField() const { return search_; }
    QLineEdit *groupNameField() const { return groupName_; }
    QPushButton *createButton() const { return create_; }
    QLabel *noMatchLabel() const { return noMatch_; }

    // The ids of the rows shown, top first; the chosen ids; the chips' labels, in order.
    QStringList shownMemberIds() const;
    QSet<QString> chosenIds() const { return chosen_; }
    QStringList chipLabels() const;
    MemberPickRow *rowFor(const QString &userId) const { return rows_.value(userId); }

    // A tap on a row: ends the sheet in direct mode, chooses or un-chooses in group mode.
    void tapMember(const QString &userId);
    // The create button's action: nothing with fewer than 2 chosen.
    void submitGroup();

Q_SIGNALS:
    void drafted(const quorvel::NewChatDraft &draft);

private:
    void buildHeader(QVBoxLayout *column);
    void applySearch();
    void setChosen(const QString &userId, bool chosen);
    void refreshChoice();

    NewChatMode mode_;
    QList<RosterMember> offered_;
    QSet<QString> chosen_;
    QLineEdit *search_ = nullptr;
    QLineEdit *groupName_ = nullptr;
    QWidget *chipArea_ = nullptr; // shown while someone is chosen
    QHBoxLayout *chips_ = nullptr;
    QWidget *listArea_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QHash<QString, MemberPickRow *> rows_;
    QList<MemberPickRow *> orderedRows_; // sorted by label
    QLabel *noMatch_ = nullptr;
    QPushButton *create_ = nullptr;
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::NewChatDraft)
