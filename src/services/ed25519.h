#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::ed25519 {

// True when the signature is a valid Ed25519 signature of the message under the key, a PEM
// SubjectPublicKeyInfo text. Any other key type, or a key that does not parse, gives false.
bool verify(const QByteArray &publicKeyPem, const QByteArray &message, const QByteArray &signature);

// True when the token is a JWS signed with EdDSA over Ed25519 under the key: the header must name
// "EdDSA" and nothing else, so "none", HMAC and every other algorithm are refused.
bool verifyToken(const QString &token, const QString &publicKeyPem);

} // namespace quorvel::ed25519
