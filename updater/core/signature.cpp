/*
 * Wraps libsodium for Ed25519 detached signatures and SHA-256 digests, converting keys and
 * signatures between Base64 text and raw bytes. Each path that uses libsodium reaches init first,
 * which sets the library up once per process and aborts if it cannot. decode accepts only text
 * that decodes to exactly the expected byte count, so no wrong-sized buffer reaches the signing
 * calls. Files are hashed with pread, which leaves the descriptor's offset unchanged.
 */
#include "updater/core/signature.h"

#include "platform/ascii.h"

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

namespace {

void init()
{
    static std::once_flag once;
    // call_once also makes concurrent first callers wait until setup has finished.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            std::abort();
    });
}

// Base64 text of exactly `want` bytes.
bool decode(const std::string& text, size_t want, std::vector<unsigned char>& out)
{
    init();
    const std::string t = trimSpace(text);
    // A cheap bound before decoding. Base64 of want bytes needs 4*ceil(want/3) characters, for
    // example 44 for a 32-byte key, so any text longer than 4*want (here 128) cannot match.
    if (t.empty() || t.size() > 4 * want)
        return false;
    out.assign(want + 3, 0);
    size_t len = 0;
    const char* end = nullptr;
    // Blanks inside the text are skipped. Trailing characters that are not Base64 leave end short
    // of the text's end, and a text of any other decoded length fails len != want, so each of
    // these cases returns false.
    if (sodium_base642bin(out.data(), out.size(), t.c_str(), t.size(), " \r\n\t", &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != t.c_str() + t.size() || len != want)
        return false;
    out.resize(want);
    return true;
}

std::string encode(const unsigned char* data, size_t n)
{
    init();
    // The encoded length counts a terminating NUL: 64 bytes give 88 characters plus one.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::string hex(const unsigned char* data, size_t n)
{
    // bin2hex also writes a NUL, hence the extra byte; after the resize, a 32-byte digest gives 64
    // lower-case digits.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.resize(n * 2);
    return out;
}

}  // namespace

bool IsPublicKey(const std::string& publicKey)
{
    std::vector<unsigned char> key;
    return decode(publicKey, crypto_sign_PUBLICKEYBYTES, key);
}

bool VerifyDetached(const std::string& message, const std::string& signature, const std::string& publicKey,
                    std::string& why)
{
    std::vector<unsigned char> key, sig;
    // The key is checked before the signature, so a bad setting is reported even when the
    // signature is also bad. why is written only on failure.
    if (!decode(publicKey, crypto_sign_PUBLICKEYBYTES, key)) {
        why = "the public key in the settings is not a valid key";
        return false;
    }
    if (!decode(signature, crypto_sign_BYTES, sig)) {
        why = "the signature is missing or malformed";
        return false;
    }
    if (crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), key.data()) != 0) {
        why = "the signature does not match";
        return false;
    }
    return true;
}

std::string SignDetached(const std::string& message, const std::string& secretKey)
{
    std::vector<unsigned char> key;
    // A malformed secret key yields an empty string, never a signature, so callers can test for
    // "".
    if (!decode(secretKey, crypto_sign_SECRETKEYBYTES, key))
        return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.data());
    sodium_memzero(key.data(), key.size());
    return encode(sig, sizeof sig);
}

void GenerateKeyPair(std::string& publicKey, std::string& secretKey)
{
    // This call is needed here because no decode runs first.
    init();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    publicKey = encode(pk, sizeof pk);
    secretKey = encode(sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
}

std::string Sha256Hex(const std::string& bytes)
{
    init();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest, sizeof digest);
}

std::string Sha256OfFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; Sha256OfOpenFile then
    // refuses anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    const std::string hash = Sha256OfOpenFile(fd);
    ::close(fd);
    return hash;
}

std::string Sha256OfOpenFile(int fd)
{
    init();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> buf(1 << 16);
    // Reads 64 KiB at a time at explicit offsets, retries on EINTR and stops at end of file. Any
    // other read error gives an empty result.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        crypto_hash_sha256_update(&state, buf.data(), size_t(n));
        at += n;
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest, sizeof digest);
}

bool IsSha256Text(const std::string& text)
{
    // 64 digits are the hex form of a 32-byte digest.
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace zib::updater
