/*
 * Provides the server's cryptography: random tokens, password hashes, HS256 tokens and an Ed25519
 * key that signs messages and tokens. Both token kinds are built the same way, with signingInput
 * producing the text that is signed and then placed unchanged before the signature. Checks of
 * passwords and HS256 tokens recompute the expected value and compare it through
 * constantTimeEquals. Bad input to a check or to fromPrivatePem gives false or nullopt, while a
 * failing OpenSSL operation elsewhere throws.
 */
#include "crypto.h"

#include "base/jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace quorvel::sim::crypto {

namespace {

constexpr int saltSize = 16;
constexpr int digestSize = 32;
const QString hashScheme = QStringLiteral("pbkdf2_sha256");

// The digest buffer starts uninitialized, which is fine only because a failure throws before it
// can be returned.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray digest(digestSize, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(digest.size()), reinterpret_cast<unsigned char *>(digest.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return digest;
}

// Gives the first two parts of a token, "<header>.<claims>", each as Base64url of compact JSON.
// Callers must sign and send this same text, as a signature covers the exact bytes.
QByteArray signingInput(const QJsonObject &header, const QJsonObject &claims)
{
    return quorvel::jwt::base64UrlEncode(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
        + quorvel::jwt::base64UrlEncode(QJsonDocument(claims).toJson(QJsonDocument::Compact));
}

QByteArray hmac(const QByteArray &input, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256);
}

// These deleters let unique_ptr release OpenSSL objects on every way out, including the throws
// below.
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// The pointer leads into the BIO's own memory, so the bytes are copied here, before the caller's
// BIO is freed.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// 32 bytes become 43 characters from letters, digits, "-" and "_", so a token can stand in a URL
// path without escaping.
QString randomToken() { return QString::fromLatin1(quorvel::jwt::base64UrlEncode(randomBytes(32))); }

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp takes a single length, so the sizes must match first. Its running time does
    // not depend on where the bytes differ, which an ordinary comparison would reveal.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString hashPassword(const QString &password, int iterations)
{
    // A new salt for each call gives the same password a different stored text every time, so two
    // stored texts cannot be compared with each other; verifyPassword has to be used.
    const QByteArray salt = randomBytes(saltSize);
    const QByteArray digest = pbkdf2(password.toUtf8(), salt, iterations);
    // "$" does not occur in Base64, so splitting at it gives back exactly these four parts.
    return QStringList{hashScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(digest.toBase64())}
        .join(QLatin1Char('$'));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != hashScheme)
        return false;
    bool ok = false;
    // The count comes from the stored text and not from the current default, so hashes made with
    // another count still verify after the default changes.
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    return constantTimeEquals(pbkdf2(password.toUtf8(), salt, iterations), expected);
}

QString signHs256(const QJsonObject &claims, const QByteArray &key)
{
    const QByteArray input = signingInput(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}}, claims);
    return QString::fromLatin1(input + '.' + quorvel::jwt::base64UrlEncode(hmac(input, key)));
}

std::optional<QJsonObject> verifyHs256(const QString &token, const QByteArray &key)
{
    const auto parts = quorvel::jwt::split(token);
    const auto header = quorvel::jwt::decodeHeader(token);
    // The algorithm is fixed here and not chosen by the token: a header naming "none" or "EdDSA"
    // is refused before a signature is computed.
    if (!parts || !header || header->value(QStringLiteral("alg")).toString() != QLatin1String("HS256"))
        return std::nullopt;
    const auto signature = quorvel::jwt::base64UrlDecode(parts->signature);
    // The check runs over the text as received. Encoding the decoded JSON again could change
    // spacing or key order and so break a valid signature.
    const QByteArray input = (parts->header + QLatin1Char('.') + parts->payload).toLatin1();
    if (!signature || !constantTimeEquals(hmac(input, key), *signature))
        return std::nullopt;
    return quorvel::jwt::decodePayload(token);
}

// Owns the OpenSSL key and keeps its type out of the header. EVP_PKEY_free accepts null, so a Key
// whose generation or parsing failed can be destroyed normally.
struct SigningKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

SigningKey::SigningKey(std::unique_ptr<Key> key)
    : key_(std::move(key))
{}

// The moves and the destructor are defaulted here because unique_ptr needs the complete Key to
// delete it, and the header only declares that type. A moved-from SigningKey holds no key and must
// not be used to sign or export.
SigningKey::SigningKey(SigningKey &&) noexcept = default;
SigningKey &SigningKey::operator=(SigningKey &&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::generate()
{
    auto key = std::make_unique<Key>();
    key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key->pkey)
        throw std::runtime_error("Ed25519 key generation failed");
    return SigningKey(std::move(key));
}

std::optional<SigningKey> SigningKey::fromPrivatePem(const QByteArray &pem)
{
    // The BIO reads straight from the caller's bytes without copying them, so pem has to outlive
    // it, as it does within this call.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    auto key = std::make_unique<Key>();
    key->pkey = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // A readable PEM with another key type, such as RSA, is refused as well, since sign counts on
    // Ed25519.
    if (!key->pkey || EVP_PKEY_get_base_id(key->pkey) != EVP_PKEY_ED25519)
        return std::nullopt;
    return SigningKey(std::move(key));
}

QByteArray SigningKey::privatePem() const
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher is passed, so the PEM is written unencrypted and fromPrivatePem can read it back
    // without a passphrase.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_->pkey, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the private key");
    return bioText(bio.get());
}

QString SigningKey::publicPem() const
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key_->pkey) != 1)
        throw std::runtime_error("cannot write the public key");
    return QString::fromLatin1(bioText(bio.get()));
}

QByteArray SigningKey::sign(const QByteArray &message) const
{
    // An Ed25519 signature is always 64 bytes. size goes in as the room available and comes back
    // as the length written.
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing, and the message is
    // handed over in a single EVP_DigestSign call, as OpenSSL offers no piecewise signing for this
    // key type.
    const bool ok = context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) == 1
        && EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            == 1;
    if (!ok)
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

QString SigningKey::signToken(const QJsonObject &claims) const
{
    // The header must name EdDSA to match the key, and the text signed is the same text that opens
    // the token.
    const QByteArray input = signingInput(QJsonObject{{"alg", "EdDSA"}, {"typ", "JWT"}}, claims);
    return QString::fromLatin1(input + '.' + quorvel::jwt::base64UrlEncode(sign(input)));
}

} // namespace quorvel::sim::crypto
