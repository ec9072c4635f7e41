/*
 * Checks what SyncService makes of server replies, and which requests it sends or holds back.
 * Except for the last test, each row signs in a fresh world, scripts a route or lets StandInSync
 * answer, runs one call to its end, and compares the result or the requests the backend recorded.
 * Replies have to be scripted before the call runs. The last test needs no server and hands JSON
 * straight to the reply readers.
 */
#include "services/sync_service.h"

#include "base/api_config.h"
#include "base/json_read.h"
#include "services/profile_picture_upload.h"
#include "run_task.h"
#include "server_call_text.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::test::calls;

// How the server calls read their replies, and the outcome the report outbox gets.
class TstServerCallReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two kinds of failure are kept apart: a 200 reply that says no keeps its detail, while an
    // error status or an unreadable reply becomes a general message. The expected text spells out
    // the whole result, so a changed default shows up too.
    void teamRepliesAreReadStrictly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused in the body")
            << 200 << (j("{'success':false,'detail':'Code expired'}"))
            << "success=false detail=Code expired role=viewer permissions= team=absent";
        // The same detail as in the row above, but under status 400 it must not reach the result.
        QTest::newRow("error reply is not read")
            << 400 << (j("{'detail':'Code expired'}")) << failedTeam("Failed to join team");
        // One wrong element spoils the whole list instead of being skipped. The message differs
        // from that of a body that is not JSON at all, in the row below.
        QTest::newRow("unreadable permissions")
            << 200 << (j("{'success':true,'permissions':['view_chat',5]}")) << failedTeam("Network error");
        QTest::newRow("unreadable body") << 200 << QByteArray("not json") << failedTeam("Failed to join team");
        // Only success is strict about its kind, so the text 'true' counts as false. The number 7
        // turns into the text 7, a null role becomes viewer, and a team that is an array counts as
        // absent.
        QTest::newRow("success only when JSON true")
            << 200 << (j("{'success':'true','detail':7,'role':null,'team':[1]}"))
            << "success=false detail=7 role=viewer permissions= team=absent";
    }
    void teamRepliesAreReadStrictly()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        SyncService sync(world.auth);
        world.backend.setReply("POST", QStringLiteral("/api/teams/join"), ScriptedReply::json(status, body));
        QCOMPARE(text(runTask(sync.joinTeam(world.auth.sessionWork(), "ABC", "Ann"))), expected);
    }

    // The profile's keys are renamed for the server and unknown ones dropped. If nothing is left,
    // there must be no request at all, since an empty update has nothing to say.
    void ownProfileSendsOnlyThePresentKeys_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QByteArray>("expected"); // empty: nothing sent
        QTest::newRow("display name alone") << QJsonObject{{"displayName", "Ann"}} << (j("{'display_name':'Ann'}"));
        // Both spellings are present and only one may go out: B from display_name is sent and A
        // from displayName is dropped.
        QTest::newRow("the snake-case key wins")
            << QJsonObject{{"displayName", "A"}, {"display_name", "B"}} << (j("{'display_name':'B'}"));
        // A key holding null differs from a missing key: null is passed on to the server, a
        // missing key is left out of the body.
        QTest::newRow("null is sent as null") << QJsonObject{{"bio", QJsonValue::Null}} << (j("{'bio':null}"));
        QTest::newRow("empty map") << QJsonObject{} << QByteArray();
        QTest::newRow("none of the keys") << QJsonObject{{"role", "owner"}, {"id", "u1"}} << QByteArray();
    }
    void ownProfileSendsOnlyThePresentKeys()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QByteArray, expected);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        StandInSync routes(world.backend);
        SyncService sync(world.auth);
        // Empties the record of requests, so the counts below cover only the call under test.
        world.backend.clearRequests();
        runTask(sync.updateOwnProfile(world.auth.sessionWork(), profile));
        const auto sent = world.backend.requestsTo("PUT", QStringLiteral("/api/roster/profile"));
        // Counts requests to every route, so an extra call elsewhere fails the row as well as a
        // missing or doubled PUT.
        QCOMPARE(world.backend.requests().size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(sent.at(0).json(), QJsonDocument::fromJson(expected));
    }

    // A member is registered only if its id is that of the signed-in u1. The id key is looked at
    // first, and user_id counts only when id is missing or null.
    void rosterRegistrationOnlyForTheSignedInMember_data()
    {
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<bool>("sent");
        QTest::newRow("own id") << QJsonObject{{"id", "u1"}, {"bio", "x"}} << true;
        QTest::newRow("own user_id") << QJsonObject{{"user_id", "u1"}, {"bio", "x"}} << true;
        QTest::newRow("null id falls back to user_id")
            << QJsonObject{{"id", QJsonValue::Null}, {"user_id", "u1"}, {"bio", "x"}} << true;
        // Here user_id would match, but id is present and names u2, so nothing is sent.
        QTest::newRow("id decides over user_id") << QJsonObject{{"id", "u2"}, {"user_id", "u1"}, {"bio", "x"}} << false;
        QTest::newRow("another member") << QJsonObject{{"id", "u2"}, {"bio", "x"}} << false;
        QTest::newRow("no id") << QJsonObject{{"bio", "x"}} << false;
    }
    void rosterRegistrationOnlyForTheSignedInMember()
    {
        QFETCH(QJsonObject, member);
        QFETCH(bool, sent);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        StandInSync routes(world.backend);
        SyncService sync(world.auth);
        world.backend.clearRequests();
        runTask(sync.pushRosterRegistration(world.auth.sessionWork(), member));
        // Counts only this route. A registration held back shows as zero PUTs, not as an error
        // from the call.
        QCOMPARE(world.backend.countOf("PUT", QStringLiteral("/api/roster/profile")), sent ? 1 : 0);
    }

    // A missing address, a null one and one made of spaces all give the same result, so callers
    // have a single case for no picture address.
    void avatarAddressIsTrimmed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces only") << (j("{'avatar_url':'   '}")) << "absent";
        QTest::newRow("absent") << (j("{'ok':true}")) << "absent";
        QTest::newRow("null") << (j("{'avatar_url':null}")) << "absent";
        // The doubled backslash leaves the escape \t in the JSON text; the parser turns it into a
        // real tab, which has to be trimmed along with the trailing spaces.
        QTest::newRow("padded") << (j("{'avatar_url':'\\thttps://cdn.example/a.png  '}"))
                                << "https://cdn.example/a.png";
    }
    void avatarAddressIsTrimmed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        SyncService sync(world.auth);
        world.backend.setReply("POST", QStringLiteral("/api/profile/confirm-upload"), ScriptedReply::json(200, body));
        QCOMPARE(text(runTask(sync.confirmProfilePictureUpload(world.auth.sessionWork(), "up1"))), expected);
    }

    // The picture goes only where it cannot leak: https, or http on this machine.
    void uploadOnlyToSafeAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // The query holds an escaped slash. It must come through as written, because decoding %2F
        // could break a signature made over the address.
        QTest::newRow("https with a signed query") << "https://store.example/b/up1?sig=a%2Fb&exp=60" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:9000/up1" << true;
        QTest::newRow("http elsewhere") << "http://store.example/up1" << false;
        QTest::newRow("another scheme") << "ftp://store.example/up1" << false;
        // The scheme alone would pass; the user name and password in front of the host are what
        // gets it refused.
        QTest::newRow("credentials in the address") << "https://user:pw@store.example/up1" << false;
        QTest::newRow("no address") << "" << false;
    }
    void uploadOnlyToSafeAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        SyncService sync(world.auth);
        QJsonObject body{{"upload_id", "up1"}, {"headers", QJsonObject{}}};
        // For the empty row the key is left out altogether, and the ticket is still readable with
        // an empty address.
        if (!address.isEmpty())
            body.insert("upload_url", address);
        world.backend.setReply("POST", QStringLiteral("/api/profile/request-upload"),
                               ScriptedReply::json(200, QJsonDocument(body)));
        // The ticket reads as the server wrote it; the upload checks the address.
        const auto permission = runTask(sync.requestProfilePictureUpload(world.auth.sessionWork(), "image/jpeg"));
        QVERIFY(permission);
        // The text must be unchanged, refused addresses included: reading a ticket neither
        // corrects nor rejects its address.
        QCOMPARE(permission->uploadUrl, address);
        QCOMPARE(ApiConfig::isAllowedUploadAddress(permission->uploadUrl), accepted);
        if (accepted)
            return; // the PUT itself is the upload tests' business
        // Runs the full upload for refused addresses only. It asks for a ticket of its own and
        // gets the same scripted reply. The bytes start with a PNG signature, so the picture check
        // passes and the address is what stops it.
        ProfilePictureUpload upload(sync);
        const PictureUploadOutcome outcome = runTask(
            upload.upload(world.auth.sessionWork(),
                          PickedPicture{QStringLiteral("me.png"), QByteArray("\x89PNG\r\n\x1a\n1234"), std::nullopt}));
        // An empty address is treated like having no ticket, while an address that is present but
        // not allowed gets its own message.
        QCOMPARE(outcome.error, address.isEmpty()
                     ? QStringLiteral("Could not get upload URL from server. Check your connection.")
                     : QStringLiteral("Upload error: invalid upload address"));
        QCOMPARE(world.backend.countOf("PUT", QStringLiteral("/up1")), 0);
    }

    // The outbox's side: the same requests, with the outcome it needs to keep or drop a report.
    void reportOperationsForTheOutbox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("retryable");
        const QString match = QStringLiteral("/api/reports/match");
        const QString pit = QStringLiteral("/api/reports/pit");
        QTest::newRow("create 201") << "match"
                                    << "create" << 201 << QByteArray("POST") << match << true << false;
        // Being in the 2xx range is not enough: 201 counts as accepted for a create and 202 does
        // not, nor is it tried again.
        QTest::newRow("create 202 is not accepted") << "match"
                                                    << "create" << 202 << QByteArray("POST") << match << false << false;
        QTest::newRow("create 503") << "pit"
                                    << "create" << 503 << QByteArray("POST") << pit << false << true;
        QTest::newRow("create without reply") << "pit"
                                              << "create" << 0 << QByteArray("POST") << pit << false << true;
        QTest::newRow("update 200") << "pit"
                                    << "update" << 200 << QByteArray("PUT") << pit + "/r%2F1%3Fx" << true << false;
        // Too many requests is a passing condition, so this 4xx status can be retried, unlike the
        // 404 in the next row.
        QTest::newRow("update 429") << "match"
                                    << "update" << 429 << QByteArray("PUT") << match + "/r%2F1%3Fx" << false << true;
        QTest::newRow("update 404 ends it")
            << "match"
            << "update" << 404 << QByteArray("PUT") << match + "/r%2F1%3Fx" << false << false;
        QTest::newRow("delete 204") << "match"
                                    << "delete" << 204 << QByteArray("DELETE") << match + "/r%2F1%3Fx" << true << false;
        QTest::newRow("delete 500 waits")
            << "pit"
            << "delete" << 500 << QByteArray("DELETE") << pit + "/r%2F1%3Fx" << false << true;
        // Expected even though the call renews the session and repeats the request by itself: the
        // second 401 leaves the operation to be tried later, not dropped.
        QTest::newRow("delete 401") << "pit"
                                    << "delete" << 401 << QByteArray("DELETE") << pit + "/r%2F1%3Fx" << false << true;
    }
    void reportOperationsForTheOutbox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QFETCH(bool, retryable);
        AuthWorld world;
        world.seedTokens(QStringLiteral("u1"));
        SyncService sync(world.auth);
        world.backend.setReply(method, path, ScriptedReply::json(status, QByteArray("{}")));
        // Filled only for status 0, where it points the calls at an address that does not answer,
        // so the reply scripted above is never reached. It is declared outside the if so that it
        // lasts until the operation has run.
        std::optional<ScopedApiBase> offline;
        if (status == 0)
            offline.emplace(unreachableBase());

        // Both lookups are dereferenced without a check, so kind and op in the rows must be names
        // that the two functions know.
        const PendingReportOp pending{*reportKindFromName(kind), *reportChangeFromName(op), kReportId, report()};
        const ReportOpResult result = runTask(sync.sendReportOp(world.auth.sessionWork(), pending));
        QCOMPARE(result.accepted, accepted);
        // Without a reply there is no status code at all; the 0 in the rows is only this test's
        // mark and must not turn up in the result.
        QCOMPARE(result.statusCode, status == 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(result.retryable(), retryable);
        // Skipped when offline, since the backend then has no request to show.
        if (status != 0) {
            const auto sent = world.backend.requestsTo(method, path);
            QCOMPARE(sent.size(), status == 401 ? 2 : 1); // a 401 is sent once more after the renewal
            // A create or update must carry the report unchanged as its body; for a delete the
            // body is not checked.
            if (op != QLatin1String("delete"))
                QCOMPARE(sent.at(0).json().object(), report());
        }
    }

    // Some wrong kinds are tolerated and some make the reader throw, and the rows fix which is
    // which. Missing keys never throw: they read as false or empty.
    void replyReadersRefuseWrongKinds_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // "unreadable" when it throws
        QTest::newRow("compatibility defaults") << "compat" << QByteArray("{}") << "compatible=false reasons=";
        QTest::newRow("compatible only when true")
            << "compat" << (j("{'compatible':1}")) << "compatible=false reasons=";
        // A number among the reasons makes the whole reply unreadable, whereas compatible with the
        // wrong kind, in the row above, merely reads as false.
        QTest::newRow("reasons not texts") << "compat" << (j("{'compatible':true,'reasons':[1]}")) << "unreadable";
        QTest::newRow("schema version as text")
            << "compat" << (j("{'compatible':true,'server_schema_version':'2'}")) << "unreadable";
        QTest::newRow("upload defaults") << "upload" << QByteArray("{}") << "url= id= headers=";
        // The numbers 5 and 7 are taken as texts, and headers of the wrong kind read as none. An
        // expiry given as text, in the next row, is refused.
        QTest::newRow("upload headers not an object")
            << "upload" << (j("{'upload_url':5,'upload_id':7,'headers':[1]}")) << "url=5 id=7 headers=";
        QTest::newRow("upload expiry as text")
            << "upload" << (j("{'upload_url':'u','expires_in':'60'}")) << "unreadable";
    }
    void replyReadersRefuseWrongKinds()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QString got;
        // Only JsonReadError counts as unreadable. A different exception is not caught here, so it
        // cannot pass for the expected refusal.
        try {
            // A reader name other than compat goes to the upload reader, so a new kind of reader
            // needs its own branch here.
            got = reader == QLatin1String("compat") ? text(CompatibilityStatus::fromJson(object))
                                                    : text(ProfileUploadPermission::fromJson(object));
        } catch (const JsonReadError &) {
            got = QStringLiteral("unreadable");
        }
        QCOMPARE(got, expected);
    }
};

// A QCoreApplication is enough, as no test needs a window; it provides the event loop that the
// network calls run on.
QTEST_GUILESS_MAIN(TstServerCallReplies)
#include "tst_server_call_replies.moc"
