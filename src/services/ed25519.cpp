/*
 * Checks Ed25519 signatures through OpenSSL, over raw bytes or over a three-part token. The token
 * check reads the algorithm named in the header, decodes the signature and rebuilds the signed
 * text, then ends in the same byte check. The PEM key is parsed anew on each call and nothing is
 * kept between calls. A malformed input, a failed allocation and a wrong signature all come back
 * as the same false.
 */
#include "services/ed25519.h"

#include "base/jwt.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace quorvel::ed25519 {

namespace {

constexpr int signatureSize = 64;

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

bool verifyRaw(const QByteArray &publicKeyPem, const QByteArray &message, const QByteArray &signature)
{
    if (signature.size() != signatureSize || publicKeyPem.isEmpty())
        return false;
    // The BIO reads the caller's bytes in place, without a copy, so the key text has to outlive
    // it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The algorithm is pinned by the key: only an Ed25519 key is accepted.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing: the digest argument must stay null, as naming one makes the
    // init fail.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors, so only a comparison with 1 will do.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

} // namespace

bool verify(const QByteArray &publicKeyPem, const QByteArray &message, const QByteArray &signature)
{
    const bool valid = verifyRaw(publicKeyPem, message, signature);
    ERR_clear_error(); // a refused key or signature leaves entries on the thread's error queue
    return valid;
}

bool verifyToken(const QString &token, const QString &publicKeyPem)
{
    const auto parts = jwt::split(token);
    const auto header = jwt::decodeHeader(token);
    if (!parts || !header || header->value(QStringLiteral("alg")).toString() != QLatin1String("EdDSA"))
        return false;
    const auto signature = jwt::base64UrlDecode(parts->signature);
    if (!signature)
        return false;
    // The signature covers the encoded parts as they arrived, joined by a dot, not the decoded
    // JSON.
    const QByteArray signingInput = (parts->header + QLatin1Char('.') + parts->payload).toLatin1();
    return verify(publicKeyPem.toUtf8(), signingInput, *signature);
}

} // namespace quorvel::ed25519
