#include "invariants.h"

#include "tell_watch.h"

#include "backend_sim/store.h"
#include "services/keyring_slots.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace quorvel::test {

namespace {

namespace slot = keyring_slots;

QString teamLetter(const Member &member) { return member.teamId.right(1).toUpper(); }

QString kindName(ReportKind kind) { return kind == ReportKind::pit ? QStringLiteral("pit") : QStringLiteral("match"); }

} // namespace

void Invariants::checkAll(const QString &where)
{
    checkBelongs(where);
    checkKeyring();
    checkReports();
    checkMessages();
    world_.sheets.check(world_, where);
    world_.tells().checkTold(where);
}

void Invariants::checkBelongs(const QString &where)
{
    Device *device = world_.device();
    if (!device)
        return;
    // The account the rest of the device follows: the sign-in service announces a new one once
    // its tokens are stored. Its session is live before that, so what it has brought by then (a
    // sync answered under it) is that account's too, and so are the guest's reports of this
    // stretch, which go with it at the announcement. A start that holds an account takes them
    // as well (the world hands them over once the start is over).
    const DeviceState state = world_.state();
    ++world_.ledger.seen[state.shown.isEmpty() ? QStringLiteral("belongings checked (no account)")
                                               : QStringLiteral("belongings checked (an account)")];
    const bool starting = !device->started && !state.shown.isEmpty();
    const std::optional<QString> foreign = foreignTo(*device, state.shown, starting);
    if (!foreign)
        return;
    const auto name = [](const QString &account) { return account.isEmpty() ? QStringLiteral("no account") : account; };
    if (state.account == state.shown)
        return world_.verdict.fail(QStringLiteral("%1 while the device holds %2 (%3)").arg(*foreign, name(state.shown), where));
    ++world_.ledger.seen[QStringLiteral("belongings checked (a sign-in not yet announced)")];
    const bool signingIn = state.live && !state.account.isEmpty();
    const std::optional<QString> foreignToLive = foreignTo(*device, state.account, signingIn);
    if (!foreignToLive)
        return;
    const QString held = state.live ? QStringLiteral("the live session %1 of %2").arg(state.sid, name(state.account))
                                    : QStringLiteral("no live session (%1)").arg(name(state.account));
    world_.verdict.fail(QStringLiteral("%1 while the device has announced %2, and %3 while it holds %4 (%5)")
                            .arg(*foreign, name(state.shown), *foreignToLive, held, where));
}

std::optional<QString> Invariants::foreignTo(Device &device, const QString &account, bool takesGuestReports)
{
    const Member *member = World::memberById(account);
    const AppController &controller = device.controller;

    if (const auto &team = controller.currentTeam(); team && (!member || team->teamNumber != member->teamNumber))
        return QStringLiteral("team %1 shows").arg(team->teamNumber);
    const AppRole role = controller.role();
    const AppRole ownRole = member && !member->mayLeave ? AppRole::owner : AppRole::scout;
    if (role != AppRole::viewer && (!member || role != ownRole))
        return QStringLiteral("the role %1 shows").arg(appRoleName(role));
    QStringList mates = member ? member->teammates : QStringList();
    if (member)
        mates.append(member->id);
    for (const RosterMember &mate : controller.roster())
        if (!mates.contains(mate.id))
            return QStringLiteral("%1 is on the roster").arg(mate.id);

    const Ledger &ledger = world_.ledger;
    const auto reportBelongs = [&](const QString &id) {
        if (member && id.startsWith(teamLetter(*member) + QStringLiteral("-seed-")))
            return true;
        if (const auto generated = ledger.generated.constFind(id); generated != ledger.generated.cend())
            return generated->account == account;
        if (!ledger.reports.contains(id))
            return false;
        const SavedReport &report = ledger.reports[id];
        if (report.owner.isEmpty())
            return (account.isEmpty() || takesGuestReports) && report.epoch == ledger.epoch;
        return report.owner == account;
    };
    for (const ScoutingReport &report : controller.scoutingReports())
        if (!reportBelongs(report.id))
            return QStringLiteral("the match report %1 is listed").arg(report.id);
    for (const PitScoutingReport &report : controller.pitReports())
        if (!reportBelongs(report.id))
            return QStringLiteral("the pit report %1 is listed").arg(report.id);
    // A change waits for the account it was made under, or for whoever signs in (a guest's).
    for (const PendingReportOp &op : controller.pendingReportOps())
        if (op.account && !op.account->isEmpty() && *op.account != account)
            return QStringLiteral("a change of %1's report %2 waits to be sent").arg(*op.account, op.id);

    sim::Store &store = world_.backend.sim().store();
    const QString ownTeam = member ? member->teamId : QString();
    QSet<QString> shown;
    for (const ChatConversation &conversation : device.chat.conversations())
        shown.insert(conversation.id);
    for (const QVariantMap &row : store.all(QStringLiteral("SELECT id, team_id FROM chat_conversations"))) {
        const QString id = row.value(QStringLiteral("id")).toString();
        if (row.value(QStringLiteral("team_id")).toString() == ownTeam)
            continue;
        if (shown.contains(id))
            return QStringLiteral("the conversation %1 of another team is listed").arg(id);
        if (!device.chat.getMessages(id).isEmpty())
            return QStringLiteral("messages of the conversation %1 of another team are held").arg(id);
    }

    const QString storedAccount = world_.prefs.getString(QStringLiteral("accountId")).value_or(QString());
    if (!storedAccount.isEmpty() && storedAccount != account)
        return QStringLiteral("the preferences name the account %1").arg(storedAccount);
    if (const auto stored = world_.prefs.getString(QStringLiteral("currentTeam"))) {
        const QString number =
            QJsonDocument::fromJson(stored->toUtf8()).object().value(QStringLiteral("teamNumber")).toString();
        if (!member || number != member->teamNumber)
            return QStringLiteral("the preferences hold team %1").arg(number);
    }
    if (device.auth.offlineAuthorized()) {
        const std::optional<QString> owner = device.oac.oacUserId();
        if (!owner || *owner != account)
            return QStringLiteral("the offline credential of %1 counts").arg(owner.value_or(QStringLiteral("nobody")));
    }
    return std::nullopt;
}

bool Invariants::keyringSettled()
{
    Device *device = world_.device();
    if (!device || !device->started)
        return false;
    if (world_.weather() != World::Weather::clear && world_.weather() != World::Weather::paced
        && world_.weather() != World::Weather::slow)
        return false;
    const auto quiet = [device] {
        FakeKeychainJobs &fake = device->keyring();
        return fake.heldJobs() == 0 && !fake.awaitsLateAnswer() && device->jobs->running() == 0
            && !device->secure.isRetrying() && !device->secure.hasUnsaved() && !device->secure.isRefused()
            && device->keychain.unanswered() == 0 && !device->keychain.isRefusing();
    };
    // A job asked from the event loop (a key's next turn) shows only on the turn after.
    for (int turn = 0; turn < 3; ++turn) {
        if (!quiet())
            return false;
        QCoreApplication::processEvents();
        if (world_.device() != device)
            return false;
    }
    return quiet();
}

void Invariants::checkKeyring()
{
    if (!keyringSettled())
        return;
    world_.tells().checkUntoldSlots(QStringLiteral("the keyring settled"));
    Device *device = world_.device();
    const AuthService &auth = device->auth;
    if (!auth.refreshToken() || world_.verdict.failed())
        return;
    const FakeKeychainJobs::Keyring &keyring = *world_.keyring;
    const DeviceState state = world_.state();
    ++world_.ledger.seen[QStringLiteral("settled keyrings checked")];
    const auto fail = [&](const QString &what) {
        world_.verdict.fail(QStringLiteral("the keyring has settled, but %1 (the device holds live session %2 of %3, "
                                           "with %4)")
                                .arg(what, state.sid, state.account, world_.nameOf(*auth.refreshToken())));
    };
    const auto describe = [&](const QString &key) {
        return keyring.contains(key) ? world_.nameOf(keyring.value(key)) : QStringLiteral("nothing");
    };
    if (keyring.value(slot::refresh) != *auth.refreshToken())
        return fail(QStringLiteral("its refresh slot holds %1, not the live session's token").arg(describe(slot::refresh)));
    if (auth.accessToken() && keyring.value(slot::access) != *auth.accessToken())
        return fail(QStringLiteral("its access slot holds %1, not the live session's token").arg(describe(slot::access)));
    // The identity may be missing there (a copy that ended before writing it leaves the session
    // readable by its tokens), but never another's.
    if (keyring.contains(slot::userId) && auth.userId() && keyring.value(slot::userId) != *auth.userId())
        return fail(QStringLiteral("its account slot names %1").arg(describe(slot::userId)));
    if (keyring.contains(slot::email) && auth.email() && keyring.value(slot::email) != *auth.email())
        return fail(QStringLiteral("its e-mail slot holds %1").arg(describe(slot::email)));
}

std::optional<QString> Invariants::ofLiveSession(const QString &key, const QString &value, bool identityToo)
{
    Device *device = world_.device();
    if (!device || !device->auth.refreshToken() || value.isEmpty())
        return std::nullopt;
    const AuthService &auth = device->auth;
    // A token names its session (an access token by its claim, a refresh token by what the device
    // held beside it); the credential is the live session's where its record owns it; an identity
    // slot holds the live session's account (as an ended session of the same account's did).
    const QString liveSid = world_.sidHeld(auth);
    const QString sid = World::sidOf(value).isEmpty() ? world_.sidOfRefresh(value) : World::sidOf(value);
    if (value == *auth.refreshToken() || value == auth.accessToken() || (!sid.isEmpty() && sid == liveSid))
        return QStringLiteral("a token");
    if (device->oac.oacToken() == value && auth.ownsCredential(value))
        return QStringLiteral("the offline credential");
    if (!identityToo)
        return std::nullopt;
    if (key == slot::userId && auth.userId() == value)
        return QStringLiteral("the account id");
    if (key == slot::email && auth.email() && auth.email()->compare(value, Qt::CaseInsensitive) == 0)
        return QStringLiteral("the e-mail");
    return std::nullopt;
}

QString Invariants::liveSessionName()
{
    const AuthService &auth = world_.device()->auth;
    const QString sid = world_.sidHeld(auth);
    return QStringLiteral("%1 of %2").arg(sid, auth.userId().value_or(QStringLiteral("an unnamed account")));
}

void Invariants::checkRemoval(const QString &key, const QString &value)
{
    // Told before the item goes, so what the device holds is what it held as the keyring removed it.
    ownWrites_.remove(key);
    // A slot the record names as an ended session's logout holds that session's token, never the
    // live one's: a start holds what it read of the keyring until it sets an ended session aside.
    if (Device *device = world_.device(); device && key.startsWith(slot::untoldLogout(QString()))) {
        const QString mark = key.mid(slot::untoldLogout(QString()).size());
        const SessionRecord &record = device->auth.sessionRecord();
        if (record.untoldMarks().contains(mark) || record.toldMarks().contains(mark))
            return;
    }
    const std::optional<QString> live = ofLiveSession(key, value, false);
    if (world_.device() && world_.device()->auth.refreshToken())
        ++world_.ledger.seen[QStringLiteral("keyring removals checked")];
    if (live)
        world_.verdict.fail(QStringLiteral("the keyring removed %1, which held %2 of the live session %3")
                                .arg(key, *live, liveSessionName()));
}

void Invariants::checkOverwrite(const QString &key, const QString &held, const QString &value)
{
    // What the live session itself stored there, written over by what is not that session's, is
    // as good as removed: an ended session's write that came late, or another account's. (A write
    // of an ended session that was already with the keyring when the next one began may land
    // before that one's own write of the slot, which follows it: that is no loss.)
    Device *device = world_.device();
    if (!device)
        return;
    if (device != ownWritesOf_) {
        ownWrites_.clear();
        ownWritesOf_ = device;
    }
    const quint64 session = device->auth.sessionId();
    const auto own = ownWrites_.constFind(key);
    const std::optional<QString> live =
        own != ownWrites_.constEnd() && *own == session ? ofLiveSession(key, held, true) : std::nullopt;
    const bool stays = ofLiveSession(key, value, true).has_value();
    if (stays)
        ownWrites_.insert(key, session);
    else
        ownWrites_.remove(key);
    if (!live || held == value)
        return;
    ++world_.ledger.seen[QStringLiteral("keyring writes over the live session checked")];
    if (!stays)
        world_.verdict.fail(QStringLiteral("the keyring wrote %1 over %2, which held %3 the live session %4 had stored")
                                .arg(world_.nameOf(value), key, *live, liveSessionName()));
}

void Invariants::checkReports()
{
    Device *device = world_.device();
    if (!device || !device->started)
        return;
    QHash<QString, int> onServer;
    for (const QVariantMap &row : world_.backend.sim().store().all(QStringLiteral("SELECT kind, id FROM reports")))
        ++onServer[row.value(QStringLiteral("kind")).toString() + QLatin1Char('/') + row.value(QStringLiteral("id")).toString()];
    QHash<QString, QString> waiting; // kind/id: the account it waits for ("" for none)
    for (const PendingReportOp &op : device->controller.pendingReportOps())
        if (op.change != ReportChange::remove)
            waiting.insert(kindName(op.kind) + QLatin1Char('/') + op.id, op.account.value_or(QString()));
    for (auto it = world_.ledger.reports.cbegin(); it != world_.ledger.reports.cend(); ++it) {
        const SavedReport &report = it.value();
        if (!report.gone.isEmpty())
            continue;
        const QString key = kindName(report.kind) + QLatin1Char('/') + it.key();
        const int copies = onServer.value(key);
        if (copies > 1)
            return world_.verdict.fail(QStringLiteral("the report %1 is on the server %2 times").arg(it.key()).arg(copies));
        if (copies == 1) {
            ++world_.ledger.seen[QStringLiteral("reports found on the server")];
            continue;
        }
        if (const auto account = waiting.constFind(key);
            account != waiting.cend() && (account->isEmpty() || *account == report.owner)) {
            ++world_.ledger.seen[QStringLiteral("reports found waiting")];
            continue;
        }
        if (device->controller.refusedReason(report.kind, it.key())) {
            ++world_.ledger.seen[QStringLiteral("reports found refused")];
            continue;
        }
        return world_.verdict.fail(QStringLiteral("the report %1 of %2 is lost: not on the server, not waiting to be "
                                                  "sent, not refused")
                                       .arg(it.key(), report.owner.isEmpty() ? QStringLiteral("a guest") : report.owner));
    }
}

void Invariants::checkMessages()
{
    const Ledger &ledger = world_.ledger;
    if (ledger.chatSends.isEmpty())
        return;
    for (const QVariantMap &row :
         world_.backend.sim().store().all(QStringLiteral("SELECT content, author_id FROM chat_messages"))) {
        const QString content = row.value(QStringLiteral("content")).toString();
        const auto ask = ledger.chatSends.constFind(content);
        if (ask == ledger.chatSends.cend())
            continue;
        const QString author = row.value(QStringLiteral("author_id")).toString();
        ++world_.ledger.seen[QStringLiteral("messages found on the server")];
        if (author != ask->account)
            return world_.verdict.fail(
                QStringLiteral("the message \"%1\" that %2 sent is on the server as %3's").arg(content, ask->account, author));
    }
}

} // namespace quorvel::test
