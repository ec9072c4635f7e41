#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace quorvel::sim::crypto {

// Bytes from the operating system's secure generator.
QByteArray randomBytes(int count);
// 32 secure random bytes as unpadded Base64url: a bearer secret nobody can guess.
QString randomToken();
QString sha256Hex(const QByteArray &bytes);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2_sha256$<iterations>$<salt>$<digest>" (Base64).
constexpr int passwordIterations = 600000;
QString hashPassword(const QString &password, int iterations = passwordIterations);
// False for a wrong password and for a stored text that is not of the form above.
bool verifyPassword(const QString &password, const QString &stored);

// A JSON Web Token signed with HMAC-SHA256 under the key.
QString signHs256(const QJsonObject &claims, const QByteArray &key);
// The claims of a token whose header names HS256 and whose signature is the key's; nullopt else.
std::optional<QJsonObject> verifyHs256(const QString &token, const QByteArray &key);

// The server's Ed25519 key, which signs the offline access credentials.
class SigningKey {
public:
    static SigningKey generate();
    // A PKCS#8 PEM private key; nullopt when it is not an Ed25519 key.
    static std::optional<SigningKey> fromPrivatePem(const QByteArray &pem);

    SigningKey(SigningKey &&) noexcept;
    SigningKey &operator=(SigningKey &&) noexcept;
    ~SigningKey();

    QByteArray privatePem() const;
    QString publicPem() const; // SubjectPublicKeyInfo
    // The Ed25519 signature of the bytes.
    QByteArray sign(const QByteArray &message) const;
    // A JWS with the header "alg" "EdDSA".
    QString signToken(const QJsonObject &claims) const;

private:
    struct Key;
    explicit SigningKey(std::unique_ptr<Key> key);
    std::unique_ptr<Key> key_;
};

} // namespace quorvel::sim::crypto
