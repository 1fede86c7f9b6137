// Signatures of update descriptions (Ed25519, libsodium) and the SHA-256 of
// downloaded files.
//
// Keys and signatures travel as Base64 text (the standard alphabet, with
// padding; blanks and line breaks around it are ignored): a public key is 32
// bytes, a secret key 64 bytes (libsodium's seed and public key), a
// signature 64 bytes.  A description's signature is detached: the file
// "<description>.sig" beside it holds the signature of the description's
// exact bytes.
#pragma once

#include <string>

namespace zib::updater {

// Whether signature (Base64) is a valid signature of message by the public
// key (Base64).  why says what is wrong when it is not.
bool VerifyDetached(const std::string& message, const std::string& signature, const std::string& publicKey,
                    std::string& why);

// Whether the text is a well-formed public key.
bool IsPublicKey(const std::string& publicKey);

// The signature (Base64) of message by the secret key (Base64); "" when the
// key is not one.
std::string SignDetached(const std::string& message, const std::string& secretKey);

// A new key pair, both as Base64.
void GenerateKeyPair(std::string& publicKey, std::string& secretKey);

// The SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);
// The SHA-256 of a file; "" when it cannot be read.
std::string Sha256OfFile(const std::string& path);
// The SHA-256 of a file held open, from its start (its offset is left as it
// is); "" when it is no regular file or cannot be read.
std::string Sha256OfOpenFile(int fd);
// Whether the text is 64 hexadecimal digits (either case).
bool IsSha256Text(const std::string& text);

}  // namespace zib::updater
