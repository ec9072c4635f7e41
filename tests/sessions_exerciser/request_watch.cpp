/*
 * Follows each request of the program under test from hand-over to arrival. An event filter on the
 * application catches a reply as it joins its manager and stores a record with the device's state;
 * a queued readHanded then fills in the request's details and judges it through checkLeaving and
 * checkAsked against the world's ledger. When a request arrives, the backend calls admit, which
 * compares it with the same records and decides whether the server gets it. Signals of the reply
 * mark a record as over, which is how admit knows a request that was called off. Failures go to
 * the world's verdict, counts to its ledger.
 */
#include "request_watch.h"

#include "tell_watch.h"

#include "backend_sim/store.h"

#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace quorvel::test {

// Filled in two steps: eventFilter sets object, at, copy and since, and read sets the rest. Until
// then method, path and bearer are empty and mean nothing. Shared ownership lets the reply's
// handlers hold weak pointers that lapse once prune drops the record.
struct RequestWatch::Handed {
    QPointer<QObject> object;
    DeviceState at; // what the device held as it left
    int copy = 0;   // the copy of the program it left
    int status = 0; // the server's answer, once one came
    // Runs from the hand-over, not from the end of the request; prune measures age by it.
    QElapsedTimer since;
    // Set before the reply is looked at, so a child that proves to be no request is not tried
    // again.
    bool read = false;
    bool finished = false; // answered, called off, timed out, or gone with its copy of the program
    QByteArray method;
    QString path;  // decoded
    QString query; // decoded
    QByteArray bearer;
    QByteArray body;
};

namespace {

// Routes that answer only a member signed in (and the device's credential).
bool isMemberRoute(const QString &path)
{
    // Paths under /api/ count as a member's unless named here, so a public route added there must
    // be listed too, or checkLeaving fails a request to it for lacking a token.
    if (path.startsWith(QLatin1String("/api/")))
        return path != QLatin1String("/api/compatibility") && path != QLatin1String("/api/modules/manifest");
    return path.startsWith(QLatin1String("/auth/devices/")) || path == QLatin1String("/auth/account");
}

QString tokenOf(const QByteArray &bearer)
{
    // The prefix is six letters and a space, so "Bearer abc" gives "abc". A header without it
    // gives an empty string, which callers take as no token.
    return bearer.startsWith("Bearer ") ? QString::fromLatin1(bearer.mid(7)) : QString();
}

QString describe(const DeviceState &state)
{
    if (!state.present)
        return QStringLiteral("no copy running");
    const QString who = state.account.isEmpty() ? QStringLiteral("no account") : state.account;
    return state.live ? QStringLiteral("live session %1 of %2").arg(state.sid, who)
                      : QStringLiteral("no live session (%1)").arg(who);
}

QByteArray methodOf(const QNetworkReply &reply)
{
    switch (reply.operation()) {
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::CustomOperation:
        // The verb comes as the caller spelled it. In capitals, a custom "delete" meets the same
        // rules in checkAsked as a plain DELETE.
        return reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray().toUpper();
    default: return "OTHER";
    }
}

// Text that is not JSON, or whose top level is not an object, gives an empty object; a lookup in
// it then yields an empty string instead of an error.
QJsonObject jsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

// uploadMarker tells the picture route from the three chat routes, so a route added here must also
// fall on the right side there.
bool isUploadConfirmation(const QString &path)
{
    return path == QLatin1String("/api/profile/confirm-upload")
        || path == QLatin1String("/api/chat/media/confirm-upload") || path == QLatin1String("/api/chat/uploads/confirm")
        || path == QLatin1String("/api/chat/confirm-upload");
}

} // namespace

RequestWatch::RequestWatch(World &world)
    : world_(world)
{
    // On the application object, the filter sees an event before the manager it is meant for does.
    QCoreApplication::instance()->installEventFilter(this);
    world_.backend.setAdmission([this](const sim::Request &request) { return admit(request); });
}

RequestWatch::~RequestWatch()
{
    // The hook captures this, so it is withdrawn before the watch goes. The world is held by
    // reference and must outlive the watch.
    world_.backend.setAdmission(nullptr);
    QCoreApplication::instance()->removeEventFilter(this);
}

// A count, not a flag, because a second end can come before the first queued decrement has run:
// two ends make 2, and admit stays lenient until both are done.
void RequestWatch::noteSessionEnd()
{
    // Queued behind the aborts the end queued: once it runs, what was called off is over.
    ++endsUnderWay_;
    QMetaObject::invokeMethod(this, [this] { --endsUnderWay_; }, Qt::QueuedConnection);
}

bool RequestWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A reply is made a child of its manager as the request is handed over: that is the moment
    // it leaves, and what the device holds now is what it left under.
    if (event->type() == QEvent::ChildAdded && qobject_cast<QNetworkAccessManager *>(watched)) {
        auto handed = std::make_shared<Handed>();
        // The child may still be under construction at this point, so it is kept as a plain
        // QObject; the cast to a reply waits for read. Children of other kinds are recorded too
        // and sorted out there.
        handed->object = static_cast<QChildEvent *>(event)->child();
        handed->at = world_.state();
        handed->copy = world_.copy();
        handed->since.start();
        handed_.push_back(handed);
        // Its request and body are in place once the manager is done with it.
        QMetaObject::invokeMethod(this, &RequestWatch::readHanded, Qt::QueuedConnection);
    }
    // False passes the event on to its receiver; the watch only looks.
    return false;
}

// Runs from the queued call and again at the start of admit, whichever comes first. The read flag
// lets a record be judged just once, however many calls are queued.
void RequestWatch::readHanded()
{
    for (const std::shared_ptr<Handed> &handed : handed_) {
        if (handed->read)
            continue;
        handed->read = true;
        if (read(*handed))
            checkLeaving(*handed);
        else
            handed->finished = true; // not a request
    }
    // Comes after the loop, since it erases from the vector the loop walks.
    prune();
}

bool RequestWatch::read(Handed &handed)
{
    // Null if the reply is already destroyed as well as if the child is another kind of object.
    auto *reply = qobject_cast<QNetworkReply *>(handed.object.data());
    if (!reply)
        return false;
    const QNetworkRequest request = reply->request();
    handed.method = methodOf(*reply);
    // Path and query are decoded here and in admit alike, so that "%20" on one side equals a space
    // on the other.
    handed.path = request.url().path(QUrl::FullyDecoded);
    handed.query = request.url().query(QUrl::FullyDecoded);
    handed.bearer = request.rawHeader("Authorization");
    // Qt puts a body given as a byte array into a QBuffer and makes it a child of the reply after
    // the hand-over. With no such child the body stays empty.
    if (const auto *buffer = reply->findChild<QBuffer *>(QString(), Qt::FindDirectChildrenOnly))
        handed.body = buffer->data();
    // The reply may have finished before the handlers below are connected, and that signal would
    // not come again.
    handed.finished = reply->isFinished();
    std::weak_ptr<Handed> weak;
    // The handlers need a weak pointer but only a reference came in, so the owning pointer is
    // found by address.
    for (const std::shared_ptr<Handed> &held : handed_)
        if (held.get() == &handed)
            weak = held;
    const auto over = [weak] {
        if (const std::shared_ptr<Handed> held = weak.lock())
            held->finished = true;
    };
    // The raw reply pointer is used only while the reply itself is emitting finished, so it still
    // exists then.
    const auto answered = [this, weak, reply] {
        const std::shared_ptr<Handed> held = weak.lock();
        if (!held)
            return;
        // With no answer the attribute is invalid and gives 0.
        held->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Heard only when the whole answer came (not one called off after its head).
        if (held->path == QLatin1String("/auth/logout") && reply->error() == QNetworkReply::NoError)
            world_.tells().noteLogoutAnswered(held->copy, World::sidOf(tokenOf(held->bearer)), held->status);
    };
    connect(reply, &QNetworkReply::finished, this, answered);
    connect(reply, &QNetworkReply::finished, this, over);
    connect(reply, &QNetworkReply::errorOccurred, this, over);
    // Covers a reply deleted before it finished, which admit would otherwise count as still on its
    // way.
    connect(reply, &QObject::destroyed, this, over);
    return true;
}

// Judges by the state stored at hand-over, not the present one, because the session may have
// changed before the queued read ran. The first broken rule ends the check.
void RequestWatch::checkLeaving(const Handed &handed)
{
    const QString token = tokenOf(handed.bearer);
    const QString sid = World::sidOf(token);
    const QString what = QString::fromLatin1(handed.method) + QLatin1Char(' ') + handed.path;
    const QString held = QStringLiteral(" (the device held %1)").arg(describe(handed.at));
    ++world_.ledger.seen[QStringLiteral("requests left")];
    if (isMemberRoute(handed.path)) {
        ++world_.ledger.seen[QStringLiteral("member requests left")];
        if (token.isEmpty())
            return world_.verdict.fail(what + QStringLiteral(" left without a token") + held);
        if (!handed.at.live || sid != handed.at.sid)
            return world_.verdict.fail(what + QStringLiteral(" left with session %1's token").arg(sid) + held);
    }
    if (handed.path == QLatin1String("/auth/logout")) {
        // The test for an empty id keeps a logout without a session id from matching a state that
        // has none either.
        if (handed.at.live && !sid.isEmpty() && sid == handed.at.sid)
            return world_.verdict.fail(QStringLiteral("a logout left naming the session in use") + held);
        // Noted with the copy and session that sent it; the handler in read reports the answer
        // under the same pair.
        world_.tells().noteLogoutLeaving(handed.copy, sid);
    }
    if (!token.isEmpty())
        checkAsked(handed, World::subOf(token), sid);
}

// Finds what was asked by the id, code or text the request carries. Reports, uploads and messages
// the ledger does not know are passed over, whereas an account deletion or a join without a
// fitting ask fails.
void RequestWatch::checkAsked(const Handed &handed, const QString &sub, const QString &sid)
{
    static const QRegularExpression onePath(QStringLiteral("^/api/reports/(match|pit)/([^/]+)$"));
    static const QRegularExpression listPath(QStringLiteral("^/api/reports/(match|pit)$"));
    static const QRegularExpression messagesPath(QStringLiteral("^/api/chat/conversations/[^/]+/messages$"));
    const Ledger &ledger = world_.ledger;
    const QString under = QStringLiteral(" (sent as %1 under session %2, while the device held %3)")
                              .arg(sub, sid, describe(handed.at));
    // Must stay ahead of the general DELETE branch, which would return on this path because it
    // names no report.
    if (handed.method == "DELETE" && handed.path == QLatin1String("/auth/account")) {
        ++world_.ledger.seen[QStringLiteral("account deletions left")];
        // One fitting ask is enough. The epoch must fit as well: an ask made in epoch 2 does not
        // cover a request that leaves in epoch 3.
        for (const Ask &ask : ledger.accountDeletions)
            if (ask.sid == sid && ask.epoch == handed.at.epoch)
                return;
        return world_.verdict.fail(QStringLiteral("an account deletion left under a session that did not ask for it")
                                   + under);
    }
    if (handed.method == "DELETE") {
        // The second group is the id: "/api/reports/pit/r7" gives "r7".
        const QRegularExpressionMatch match = onePath.match(handed.path);
        if (!match.hasMatch() || !ledger.deletions.contains(match.captured(2)))
            return;
        const Ask ask = ledger.deletions.value(match.captured(2));
        ++world_.ledger.seen[QStringLiteral("delete-all deletions left")];
        // Account and epoch are compared, not the session, so a deletion may leave under a later
        // session of the same account as long as no erasing end lies between.
        if (sub != ask.account)
            return world_.verdict.fail(
                QStringLiteral("the deletion of %1 that %2 asked for left as another account").arg(match.captured(2), ask.account) + under);
        if (handed.at.epoch != ask.epoch)
            return world_.verdict.fail(
                QStringLiteral("the deletion of %1, asked before an erasing end, left after it").arg(match.captured(2)) + under);
        return;
    }
    if (handed.method != "POST")
        return;
    const QJsonObject body = jsonOf(handed.body);
    if (listPath.match(handed.path).hasMatch()) {
        const QString id = body.value(QStringLiteral("id")).toString();
        // Looked up before the saved reports because the rule is stricter: a generated report must
        // leave under the very session that made it, not just the same account.
        if (const auto generated = ledger.generated.constFind(id); generated != ledger.generated.cend()) {
            ++world_.ledger.seen[QStringLiteral("generated reports sent")];
            if (sub != generated->account || sid != generated->sid)
                return world_.verdict.fail(QStringLiteral("the generated report %1 of %2 left under another session")
                                               .arg(id, generated->account)
                                           + under);
            return;
        }
        if (!ledger.reports.contains(id))
            return;
        const SavedReport report = ledger.reports.value(id);
        ++world_.ledger.seen[QStringLiteral("reports sent")];
        // A report without an owner may leave under whichever account is signed in; the epoch test
        // below still applies to it.
        if (!report.owner.isEmpty() && sub != report.owner)
            return world_.verdict.fail(QStringLiteral("the report %1 of %2 left as another account").arg(id, report.owner) + under);
        if (handed.at.epoch != report.epoch)
            return world_.verdict.fail(QStringLiteral("the report %1, saved before an erasing end, left after it").arg(id) + under);
        return;
    }
    if (handed.path == QLatin1String("/api/teams/join")) {
        // Put in capitals before comparing, so the ledger must hold its codes in capitals too.
        const QString code = body.value(QStringLiteral("join_code")).toString().toUpper();
        ++world_.ledger.seen[QStringLiteral("joins sent")];
        for (const auto &[asked, ask] : ledger.joins)
            if (asked == code && ask.sid == sid && ask.epoch == handed.at.epoch)
                return;
        return world_.verdict.fail(QStringLiteral("a join with %1 left under a session that did not ask for it").arg(code) + under);
    }
    if (isUploadConfirmation(handed.path)) {
        const QString marker = uploadMarker(handed.path, body.value(QStringLiteral("upload_id")).toString());
        const auto ask = ledger.uploads.constFind(marker);
        if (ask == ledger.uploads.cend())
            return;
        ++world_.ledger.seen[QStringLiteral("upload confirmations left")];
        // Held to the session, so a confirmation fails even when the same account has merely
        // signed in anew.
        if (ask->sid != sid)
            return world_.verdict.fail(
                QStringLiteral("the confirmation of %1, asked under session %2, left under another")
                    .arg(marker, ask->sid)
                + under);
        return;
    }
    if (messagesPath.match(handed.path).hasMatch()) {
        // The text itself is the key, so texts the walk sends must differ from each other for a
        // message to lead to its own ask.
        const QString content = body.value(QStringLiteral("content")).toString();
        if (!ledger.chatSends.contains(content))
            return;
        const Ask ask = ledger.chatSends.value(content);
        ++world_.ledger.seen[QStringLiteral("messages sent")];
        if (ask.sid != sid)
            return world_.verdict.fail(
                QStringLiteral("the message \"%1\", asked under session %2, left under another").arg(content, ask.sid) + under);
    }
}

QString RequestWatch::uploadMarker(const QString &path, const QString &uploadId)
{
    // Each upload the walk makes names itself in its bytes (a picture) or its file name (an
    // attachment), which the stand-in keeps with the ticket until it is confirmed.
    static const QRegularExpression marker(QStringLiteral("upload-[0-9]+"));
    sim::Store &store = world_.backend.sim().store();
    const bool picture = path == QLatin1String("/api/profile/confirm-upload");
    // Both queries call their column "named", so the reading below serves either table.
    const auto row = store.one(picture ? QStringLiteral("SELECT data AS named FROM picture_uploads WHERE id = ?")
                                       : QStringLiteral("SELECT filename AS named FROM chat_uploads WHERE id = ?"),
                               {uploadId});
    if (!row)
        return QString();
    const QVariant named = row->value(QStringLiteral("named"));
    // Latin-1 turns each byte into one character, so picture bytes that are not valid text cannot
    // upset the search.
    const QString text = picture ? QString::fromLatin1(named.toByteArray()) : named.toString();
    // Takes the first match: "upload-12.png" gives "upload-12", and text without a marker gives an
    // empty string.
    return marker.match(text).captured(0);
}

// False loses the request on its way, true lets the server have it. The order counts: a request
// called off is dropped before its session is looked at, so it cannot fail the run.
bool RequestWatch::admit(const sim::Request &request)
{
    readHanded();
    const QString path = QUrl::fromPercentEncoding(request.path.toLatin1());
    const QString query = request.query.query(QUrl::FullyDecoded);
    const QByteArray bearer = request.header("authorization");
    bool matched = false;
    bool onItsWay = false;
    // Goes through all records without stopping, because equal requests cannot be told apart. If
    // one of two equal GETs was aborted, onItsWay is still true and the arrival goes on; it counts
    // as called off only when both are over.
    for (const std::shared_ptr<Handed> &handed : handed_) {
        if (!handed->read || handed->method != request.method || handed->path != path || handed->query != query
            || handed->bearer != bearer || handed->body != request.body)
            continue;
        matched = true;
        onItsWay = onItsWay || !handed->finished;
    }
    if (!matched)
        ++world_.ledger.seen[QStringLiteral("arrivals without a hand-over")];
    // Its sender called it off on the way: it never gets there.
    if (matched && !onItsWay) {
        ++world_.ledger.seen[QStringLiteral("arrivals called off")];
        return false;
    }
    const QString token = tokenOf(bearer);
    if (!isMemberRoute(path) || token.isEmpty())
        return true;
    const DeviceState now = world_.state();
    const QString sid = World::sidOf(token);
    // Compared with the session held now, whereas checkLeaving used the one held at hand-over: a
    // request can leave rightly and still arrive too late.
    if (now.live && sid == now.sid)
        return true;
    // The end that just came calls it off from the event loop: it is lost on its way.
    if (endsUnderWay_ > 0) {
        ++world_.ledger.seen[QStringLiteral("arrivals at an end")];
        return false;
    }
    world_.verdict.fail(QStringLiteral("%1 %2 of session %3 reached the server after that session ended, without being "
                                       "called off%4 (the device holds %5)")
                            .arg(QString::fromLatin1(request.method), path, sid,
                                 matched ? QString() : QStringLiteral(" (its hand-over was not seen)"), describe(now)));
    // Let through all the same; the recorded verdict is what ends the run.
    return true;
}

void RequestWatch::prune()
{
    // Kept a while after their end: a request may still be on its way to the stand-in.
    std::erase_if(handed_, [](const std::shared_ptr<Handed> &handed) {
        // Unread records stay, whatever their age, until they are judged. As age counts from
        // hand-over, a request that took 30 seconds to finish goes at the next prune, while one
        // answered after 1 second stays for about 19 more.
        return handed->read && (handed->finished || !handed->object) && handed->since.elapsed() > 20000;
    });
}

} // namespace quorvel::test
