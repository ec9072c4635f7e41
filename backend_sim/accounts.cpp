/*
 * Signs people up and in, and decides for each request who sent it. A sign-in creates a session
 * row, then a signed access token and a random refresh token that both belong to it. The session
 * row ties it all together: an access token counts only while its row exists, and a refresh token
 * is found only through a join with it, so deleting the row ends both. Refreshing spends the old
 * token and issues a new pair in the same session. The constructor must load or create the signing
 * key before any token can be issued or checked.
 */
#include "accounts.h"

#include "crypto.h"
#include "now.h"
#include "options.h"
#include "store.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace quorvel::sim {

namespace {

// Both limits are inclusive and count UTF-16 units as QString::size() does, so a character outside
// the basic plane counts as two.
constexpr qsizetype minPasswordLength = 8;
constexpr qsizetype maxPasswordLength = 1024;

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return text.size() <= 254 && email.match(text).hasMatch();
}

bool validUsername(const QString &text)
{
    // The class has no '@', which is what lets registration and login tell a user name from an
    // e-mail address by that one character.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]{3,32}$"));
    return name.match(text).hasMatch();
}

QJsonObject requireBody(const Request &request)
{
    const auto body = request.jsonObject();
    if (!body)
        throw HttpError{400, QStringLiteral("The request body must be a JSON object")};
    return *body;
}

// The identifier and password of a sign-in body.
std::pair<QString, QString> credentials(const QJsonObject &body)
{
    const QJsonValue identifier = body.value(QStringLiteral("identifier"));
    const QJsonValue password = body.value(QStringLiteral("password"));
    if (!identifier.isString() || !password.isString())
        throw HttpError{400, QStringLiteral("Enter an e-mail address or user name and a password")};
    // The identifier loses surrounding blanks, but the password is taken exactly as typed, since
    // blanks may be part of it.
    return {identifier.toString().trimmed(), password.toString()};
}

// Gives a typed SQL NULL for empty text. A comparison with NULL is never true in SQL, so accounts
// without an address or user name don't match each other in the "column = ?" lookups here.
QVariant nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

Accounts::Accounts(Store &store, Router &router, const Options &options)
    : store_(store)
    , options_(options)
{
    const QString keyName = QStringLiteral("access_token_key");
    QString key = store_.setting(keyName);
    // The key is made once and stored as base64 text, so access tokens signed before a restart
    // still verify as long as the stored setting remains. The 32 random bytes become 44
    // characters.
    if (key.isEmpty()) {
        key = QString::fromLatin1(crypto::randomBytes(32).toBase64());
        store_.setSetting(keyName, key);
    }
    accessKey_ = QByteArray::fromBase64(key.toLatin1());

    // The handlers hold a bare pointer to this object, so it must live as long as the router may
    // call them.
    router.add("POST", QStringLiteral("/auth/register"), [this](const Request &r) { return registerAccount(r); });
    router.add("POST", QStringLiteral("/auth/login"), [this](const Request &r) { return login(r); });
    router.add("POST", QStringLiteral("/auth/refresh"), [this](const Request &r) { return refresh(r); });
    router.add("POST", QStringLiteral("/auth/logout"), [this](const Request &r) { return logout(r); });
    router.add("DELETE", QStringLiteral("/auth/account"), [this](const Request &r) { return deleteAccount(r); });
    router.add("POST", QStringLiteral("/auth/google"), [](const Request &) {
        return Reply::detail(501, QStringLiteral("Google sign-in is not available on this server"));
    });
}

// Checks in order the signature, the token type, the expiry and the session row. A failed check
// gives an empty result rather than an error, and requireCaller turns that into a 401.
std::optional<Caller> Accounts::caller(const Request &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    // "Bearer " is 7 characters, so the token starts at index 7.
    const auto claims = crypto::verifyHs256(QString::fromLatin1(header.mid(7).trimmed()), accessKey_);
    if (!claims || claims->value(QStringLiteral("type")).toString() != QLatin1String("access"))
        return std::nullopt;
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    // The token is already dead in the second it names: with "exp" 1000 it passes at 999 and is
    // refused at 1000.
    if (!exp.isDouble() || qint64(exp.toDouble()) <= nowSeconds())
        return std::nullopt;
    const QString accountId = claims->value(QStringLiteral("sub")).toString();
    const QString sessionId = claims->value(QStringLiteral("sid")).toString();
    // A token of a session that was signed out, or of a deleted account, is refused.
    const auto session = store_.one(QStringLiteral("SELECT account_id FROM sessions WHERE id = ?"), {sessionId});
    if (!session || session->value(QStringLiteral("account_id")).toString() != accountId)
        return std::nullopt;
    return Caller{accountId, sessionId};
}

// Checks the signature but not the type, the expiry or the session, so the result says whom a
// token names and must not be used to let a request through; caller is for that.
QString Accounts::tokenOwner(const Request &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return {};
    const auto claims = crypto::verifyHs256(QString::fromLatin1(header.mid(7).trimmed()), accessKey_);
    if (!claims)
        return {};
    const QString accountId = claims->value(QStringLiteral("sub")).toString();
    const auto row = store_.one(QStringLiteral("SELECT username FROM accounts WHERE id = ?"), {accountId});
    const QString name = row ? row->value(QStringLiteral("username")).toString() : QString();
    // An account without a user name, or one deleted since, is shown by its id: "ann/s1" with a
    // name, "u7/s1" without.
    return (name.isEmpty() ? accountId : name) + QLatin1Char('/') + claims->value(QStringLiteral("sid")).toString();
}

Caller Accounts::requireCaller(const Request &request)
{
    if (auto found = caller(request))
        return *found;
    throw HttpError{401, QStringLiteral("Not authenticated")};
}

QJsonObject Accounts::userJson(const QString &accountId)
{
    const auto row = store_.one(QStringLiteral("SELECT email, username FROM accounts WHERE id = ?"), {accountId});
    // A missing account and a NULL column both become JSON null, so the keys are present in either
    // case.
    const auto text = [&row](const char *key) {
        const QVariant v = row ? row->value(QLatin1String(key)) : QVariant();
        return v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
    };
    return QJsonObject{{"id", accountId}, {"email", text("email")}, {"username", text("username")}};
}

// Adds one refresh token to the session and signs an access token for it. The session row must
// exist already. Expired tokens and dead sessions of all accounts are swept here too, so no
// separate cleanup task is needed for them.
QJsonObject Accounts::issueTokens(const QString &accountId, const QString &sessionId)
{
    const qint64 now = nowSeconds();
    const QJsonObject claims{{"sub", accountId},
                             {"sid", sessionId},
                             {"type", "access"},
                             {"iat", now},
                             {"exp", now + options_.accessLifetime},
                             {"jti", store_.newId(QStringLiteral("jti"))}};
    // The plain refresh token goes to the client and just its SHA-256 digest is stored, so the
    // table alone can't be used to renew a session.
    const QString refresh = crypto::randomToken();
    store_.exec(QStringLiteral("INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
                {crypto::sha256Hex(refresh.toLatin1()), sessionId, now + refreshLifetime});
    // Spent tokens are kept until they expire, to notice one coming back; a session whose
    // tokens are all spent or expired can never be renewed again.
    store_.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE expires_at < ?"), {now});
    // This must come after the insert above. During a refresh the old token is already marked
    // used, so the new one is what keeps the current session from being swept away.
    store_.exec(QStringLiteral("DELETE FROM sessions WHERE NOT EXISTS (SELECT 1 FROM refresh_tokens t"
                               " WHERE t.session_id = sessions.id AND t.used = 0 AND t.expires_at >= ?)"),
                {now});
    return QJsonObject{{"access", crypto::signHs256(claims, accessKey_)}, {"refresh", refresh}};
}

// Inserts the session first because issueTokens refers to it, and expects the account row to
// exist, since the reply includes the account's details.
QJsonObject Accounts::startSession(const QString &accountId)
{
    const QString sessionId = store_.newId(QStringLiteral("session"));
    store_.exec(QStringLiteral("INSERT INTO sessions (id, account_id, created_at) VALUES (?, ?, ?)"),
                {sessionId, accountId, nowSeconds()});
    QJsonObject reply = issueTokens(accountId, sessionId);
    reply.insert(QStringLiteral("user"), userJson(accountId));
    return reply;
}

// Without a stored hash it still does the work of one password check, against a hash of a random
// token, and then returns false whatever the outcome. That hash is made on first need and kept,
// with the same iteration option as real ones.
bool Accounts::checkPassword(const std::optional<QString> &storedHash, const QString &password)
{
    if (storedHash)
        return crypto::verifyPassword(password, *storedHash);
    if (decoyHash_.isEmpty())
        decoyHash_ = crypto::hashPassword(crypto::randomToken(), options_.passwordIterations);
    crypto::verifyPassword(password, decoyHash_);
    return false;
}

// Creates the account from either an e-mail address or a user name, never both, and signs it in at
// once.
Reply Accounts::registerAccount(const Request &request)
{
    const auto [identifier, password] = credentials(requireBody(request));
    if (password.size() < minPasswordLength)
        throw HttpError{400, QStringLiteral("Passwords need at least %1 characters").arg(minPasswordLength)};
    if (password.size() > maxPasswordLength)
        throw HttpError{400, QStringLiteral("That password is too long")};
    QString email;
    QString username;
    if (identifier.contains(QLatin1Char('@'))) {
        if (!looksLikeEmail(identifier))
            throw HttpError{400, QStringLiteral("That is not an e-mail address")};
        email = identifier.toLower();
    } else if (validUsername(identifier)) {
        username = identifier;
    } else {
        throw HttpError{400, QStringLiteral("User names are 3 to 32 letters, digits, '.', '_' or '-'")};
    }
    // Compares user names by their lower-case key: once "Ann" is registered, "ANN" is taken, while
    // the spelling "Ann" is kept for display.
    const bool taken = store_
                           .one(QStringLiteral("SELECT id FROM accounts WHERE email = ? OR username_key = ?"),
                                {nullIfEmpty(email), nullIfEmpty(username.toLower())})
                           .has_value();
    if (taken)
        return Reply::detail(409, QStringLiteral("An account with this e-mail address or user name exists"));

    const QString accountId = store_.newId(QStringLiteral("user"));
    const QString displayName = username.isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : username;
    const QString hash = crypto::hashPassword(password, options_.passwordIterations);
    // The account and its first session are written together. The password is hashed before this,
    // so the transaction holds just the inserts and the token work.
    const QJsonObject reply = store_.inTransaction([&] {
        store_.exec(QStringLiteral("INSERT INTO accounts (id, username, username_key, email, password_hash,"
                                   " display_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {accountId, nullIfEmpty(username), nullIfEmpty(username.toLower()), nullIfEmpty(email), hash,
                     displayName, nowText()});
        return startSession(accountId);
    });
    return Reply::json(201, reply);
}

// An unknown identifier and a wrong password get the same 401 text, so the reply doesn't tell
// which accounts exist.
Reply Accounts::login(const Request &request)
{
    const auto [identifier, password] = credentials(requireBody(request));
    const bool byEmail = identifier.contains(QLatin1Char('@'));
    const auto row =
        store_.one(byEmail ? QStringLiteral("SELECT id, password_hash FROM accounts WHERE email = ?")
                           : QStringLiteral("SELECT id, password_hash FROM accounts WHERE username_key = ?"),
                   {identifier.toLower()});
    const std::optional<QString> hash =
        row ? std::optional<QString>(row->value(QStringLiteral("password_hash")).toString()) : std::nullopt;
    if (!checkPassword(hash, password))
        return Reply::detail(401, QStringLiteral("Invalid credentials"));
    // The row is present here, because checkPassword returns false when it is given no hash.
    const QString accountId = row->value(QStringLiteral("id")).toString();
    return Reply::json(200, store_.inTransaction([&] { return startSession(accountId); }));
}

Reply Accounts::refresh(const Request &request)
{
    const QJsonValue presented = requireBody(request).value(QStringLiteral("refresh"));
    if (!presented.isString())
        throw HttpError{400, QStringLiteral("\"refresh\" must be text")};
    // Looking up the token, marking it used and storing its successor belong in one transaction; a
    // stop in between would leave the session without a token that can renew it.
    return store_.inTransaction([&] {
        const auto row = store_.one(QStringLiteral("SELECT t.session_id, t.used, t.expires_at, s.account_id"
                                                   " FROM refresh_tokens t JOIN sessions s ON s.id = t.session_id"
                                                   " WHERE t.token_hash = ?"),
                                    {crypto::sha256Hex(presented.toString().toLatin1())});
        // Expiry is tested before use, so a spent token that comes back after its expiry gets this
        // plain refusal and doesn't end the session. A token is still good in the second of its
        // expiry, matching the "expires_at < ?" of the cleanup.
        if (!row || row->value(QStringLiteral("expires_at")).toLongLong() < nowSeconds())
            return Reply::detail(401, QStringLiteral("Refresh token invalid or expired"));
        const QString sessionId = row->value(QStringLiteral("session_id")).toString();
        if (row->value(QStringLiteral("used")).toInt() != 0) {
            // A token that was already exchanged came back: someone holds a copy. End the session.
            store_.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
            return Reply::detail(401, QStringLiteral("Refresh token already used; signed out"));
        }
        store_.exec(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?"),
                    {crypto::sha256Hex(presented.toString().toLatin1())});
        // The session id stays the same, so access tokens issued earlier in this session keep
        // working until they expire.
        return Reply::json(200, issueTokens(row->value(QStringLiteral("account_id")).toString(), sessionId));
    });
}

Reply Accounts::logout(const Request &request)
{
    const Caller who = requireCaller(request);
    // Ends this session alone; the account's other sessions stay signed in.
    store_.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {who.sessionId});
    return Reply::json(200, QJsonObject{{"status", "ok"}});
}

Reply Accounts::deleteAccount(const Request &request)
{
    const Caller who = requireCaller(request);
    // The hook runs in the same transaction and before the delete, so it can still find the
    // account's row. It is optional.
    store_.inTransaction([&] {
        if (beforeDelete_)
            beforeDelete_(who.accountId);
        // Sessions, tokens, devices and the membership go with the account.
        store_.exec(QStringLiteral("DELETE FROM accounts WHERE id = ?"), {who.accountId});
    });
    return Reply::json(200, QJsonObject{{"status", "deleted"}});
}

// Frees the user name and address first, because the upsert resolves a conflict on the id alone.
// If "u2" holds "Ann" and "u1" is seeded with it, "u2" ends up without a user name. Empty values
// become NULL, match no row and so take nothing from others.
void Accounts::addAccount(const QString &accountId, const QString &username, const QString &email,
                          const QString &password, const QString &displayName)
{
    // Seeding an account that exists (made by a session seeded before) sets its sign-in details;
    // a user name or address another account had now signs in here.
    store_.exec(
        QStringLiteral("UPDATE accounts SET username = NULL, username_key = NULL WHERE username_key = ? AND id <> ?"),
        {nullIfEmpty(username.toLower()), accountId});
    store_.exec(QStringLiteral("UPDATE accounts SET email = NULL WHERE email = ? AND id <> ?"),
                {nullIfEmpty(email.toLower()), accountId});
    // An existing account keeps its created_at, which the update list leaves out.
    store_.exec(QStringLiteral("INSERT INTO accounts (id, username, username_key, email, password_hash, display_name,"
                               " created_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET"
                               " username = excluded.username, username_key = excluded.username_key,"
                               " email = excluded.email, password_hash = excluded.password_hash,"
                               " display_name = excluded.display_name"),
                {accountId, nullIfEmpty(username), nullIfEmpty(username.toLower()), nullIfEmpty(email.toLower()),
                 crypto::hashPassword(password, options_.passwordIterations), displayName, nowText()});
}

bool Accounts::exists(const QString &accountId)
{
    return store_.one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {accountId}).has_value();
}

// Issues real tokens through startSession without checking a password, and drops the "user" part
// of that reply.
QPair<QString, QString> Accounts::openSession(const QString &accountId)
{
    const QJsonObject tokens = startSession(accountId);
    return qMakePair(tokens.value(QStringLiteral("access")).toString(),
                     tokens.value(QStringLiteral("refresh")).toString());
}

bool Accounts::isLiveRefreshToken(const QString &token)
{
    // Applies the same used and expiry conditions as refresh, but doesn't spend the token.
    return store_
        .one(QStringLiteral("SELECT 1 FROM refresh_tokens WHERE token_hash = ? AND used = 0 AND expires_at >= ?"),
             {crypto::sha256Hex(token.toLatin1()), nowSeconds()})
        .has_value();
}

bool Accounts::isLiveSession(const QString &sessionId)
{
    return store_.one(QStringLiteral("SELECT 1 FROM sessions WHERE id = ?"), {sessionId}).has_value();
}

// The signing key stays, so old access tokens still carry a good signature; caller refuses them
// because their session row is gone.
void Accounts::endAllSessions()
{
    store_.inTransaction([&] {
        store_.exec(QStringLiteral("DELETE FROM refresh_tokens"), {});
        store_.exec(QStringLiteral("DELETE FROM sessions"), {});
    });
}

} // namespace quorvel::sim
