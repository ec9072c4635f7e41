#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

class PreferencesStore;

// The one session this device uses, kept as one-way marks of its secrets (its refresh tokens and
// its offline credential) in the preferences. A secret is marked before the keyring is asked to
// store it, and every mark goes before the keyring is asked to remove anything, so a later start
// takes back only a stored session this device still uses: whatever the keyring kept of an
// ended one (a removal answered as done but not carried out, one refused, one that never came)
// and whatever another copy of the program stored there is not among the marks. Nothing is
// dropped from the record but by an end, so no number of sign-outs can bring an ended session
// back. The credential's marks are kept apart from the tokens', so no number of renewals of the
// tokens pushes the credential out. An ended session's marks stay apart too, only to find what
// the keyring kept of it; they never make a secret count.
class SessionRecord {
public:
    // Without a store the record lives in memory only.
    void attach(PreferencesStore *store);
    // The preference key it is kept under: an erase of the device's data keeps it.
    static QString storeKey();
    // Whether the store holds a record; a device last run by a version without one has none
    // until its start has settled whose session it uses.
    bool kept() const { return kept_; }

    bool holds(const std::optional<QString> &secret) const;
    // A secret read at start while no record is kept: used until the start has decided (memory
    // only).
    void adopt(const std::optional<QString> &secret);
    // A refresh token of the session in use and the access token issued with it, about to be
    // stored.
    void note(const QString &secret, const QString &access);
    // The device's offline credential for the session in use, about to be stored.
    void noteCredential(const QString &credential);
    // A new session: its first secret (and the access token beside it) are the only marks, and
    // `account` the account it is (empty when unknown).
    void restart(const QString &secret, const QString &access, const QString &account = QString());
    // The account the session in use is, kept beside its marks: the keyring's id slot may still
    // hold an earlier account's when its write after a sign-in did not land. Empty when unknown
    // (a record of an earlier version's); it goes with the session's end.
    void noteAccount(const QString &account);
    const QString &account() const { return account_; }
    // Whether an access token read from the keyring is one of the session in use. The keyring may
    // have taken a sign-in's refresh token and not its access token before the program ended; an
    // access token of another session (another account's, say) is then beside this one's refresh
    // token. A record that marks no access token (an earlier version's) takes any.
    bool fitsAccess(const std::optional<QString> &access) const;
    // The session ended on this device: no stored secret counts any more. Its marks are kept as
    // an ended session's until a start finds none of its secrets left in the keyring, so that what
    // the keyring kept of it is found, its server session ended and the secret removed.
    void end();
    // Marks of a session that was ending when the program ended (its end was cut short).
    void noteEnded(const QStringList &marks);
    // Whether the secret is one of a session ended here whose leftovers may still be stored.
    bool endedHolds(const std::optional<QString> &secret) const;
    // A start that read the whole keyring found these secrets' marks there: every other ended
    // mark has nothing left behind.
    void keepEndedAmong(const QStringList &found);
    const QStringList &endedMarks() const { return ended_; }
    // Ended sessions whose logout the server has not heard yet, each named by the mark its
    // secret is kept under in the keyring until it is heard (the newest `kUntoldKept`). Noting
    // one more returns the marks that fell out of the bound.
    QStringList noteUntold(const QString &mark);
    void forgetUntold(const QString &mark) { forgetUntold(QStringList{mark}); }
    // Found gone: one save for all of them.
    void forgetUntold(const QStringList &marks);
    const QStringList &untoldMarks() const { return untold_; }
    static constexpr qsizetype kUntoldKept = 8;
    // An untold end is done with (heard, or out of the bound), but its secret's slot is still to
    // be removed: it stays noted until the keyring has answered that removal, so a removal that
    // was refused or cut short by the program's end is asked again at a start (the newest
    // `kToldKept`).
    void noteTold(const QString &mark);
    void forgetTold(const QString &mark);
    const QStringList &toldMarks() const { return told_; }
    static constexpr qsizetype kToldKept = 32;
    // The start has read the keyring and knows which secrets of the session in use it holds
    // (their marks): the session's lists go back within their bounds, those marks kept. Until
    // then every mark the stored record holds is looked at, however many a damaged record holds,
    // so the device's own session is never taken for another copy's.
    void settleBounds(const QStringList &inUse);
    // Keeps the marks as they are in the store (after the store was emptied, say).
    void save();
    // Every mark held, the tokens' and the credential's.
    QStringList marks() const { return tokens_ + credentials_; }

private:
    PreferencesStore *store_ = nullptr;
    QStringList tokens_;
    QStringList credentials_;
    QStringList ended_;
    QStringList untold_;
    QStringList told_;
    QStringList access_; // the session's latest access tokens' marks
    QString account_;
    bool kept_ = false;
};

} // namespace quorvel
