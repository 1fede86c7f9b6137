/*
 * Encrypt and Decrypt are each a pipeline of two stages. Encrypt runs Scramble, which XORs each
 * byte with the key's high byte and then moves the key on from the scrambled byte, and then
 * PackLetters, which turns each group of three bytes into four letters of the alphabet, low bits
 * first. Decrypt runs UnpackLetters, which uses the reverse table, and then Unscramble. Since both
 * directions advance the key from the scrambled byte, they run the same key sequence.
 */
#include "editor/content/encrypt.h"

#include <array>

namespace zib {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each letter; every other byte counts as 0.
constexpr std::array<uint8_t, 256> makeReverse()
{
    // The table starts all zero, so any byte outside the alphabet decodes as 0, the same value as
    // 'A'.
    std::array<uint8_t, 256> r{};
    for (int i = 0; i < 64; ++i)
        r[uint8_t(kLetters[i])] = uint8_t(i);
    return r;
}
constexpr std::array<uint8_t, 256> kReverse = makeReverse();

inline uint16_t nextKey(uint16_t k, uint8_t scrambled, ScramblerConstants c)
{
    // k + scrambled is cut to 16 bits first. The largest product, 65535 × 65535 + 65535, still
    // fits in 32 bits, and the mask keeps the low 16.
    return uint16_t((uint32_t(uint16_t(k + scrambled)) * c.multiplier + c.addend) & 0xFFFFu);
}

}  // namespace

std::string Scramble(std::string_view plain, uint16_t key, ScramblerConstants c)
{
    std::string out(plain.size(), '\0');
    uint16_t k = key;
    for (size_t i = 0; i < plain.size(); ++i) {
        // With k = 0x1234 the XOR byte is 0x12, so a plain byte 0x68 becomes 0x7A.
        const uint8_t ci = uint8_t(uint8_t(plain[i]) ^ uint8_t(k >> 8));
        out[i] = char(ci);
        // The key moves on from the scrambled byte, which is the byte Unscramble also reads.
        k = nextKey(k, ci, c);
    }
    return out;
}

std::string Unscramble(std::string_view scrambled, uint16_t key, ScramblerConstants c)
{
    std::string out(scrambled.size(), '\0');
    uint16_t k = key;
    for (size_t i = 0; i < scrambled.size(); ++i) {
        const uint8_t ci = uint8_t(scrambled[i]);
        out[i] = char(ci ^ uint8_t(k >> 8));
        k = nextKey(k, ci, c);
    }
    return out;
}

std::string PackLetters(std::string_view bytes)
{
    const size_t n = bytes.size();
    const size_t tail = n % 3;
    std::string out;
    // This reserves the exact length: 5 bytes give 4 + 3 = 7 letters.
    out.reserve(4 * (n / 3) + (tail ? tail + 1 : 0));
    for (size_t i = 0; i < n; i += 3) {
        const size_t have = n - i < 3 ? n - i : 3;
        // The bytes 01 02 03 give v = 1 + 512 + 196608 = 197121. Its letters, low six bits first,
        // are indexes 1, 8, 48 and 0, which spell "BIwA".
        uint32_t v = uint8_t(bytes[i]);
        if (have > 1)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (have > 2)
            v |= uint32_t(uint8_t(bytes[i + 2])) << 16;
        // one byte -> two letters, two -> three, three -> four
        for (size_t l = 0; l <= have; ++l)
            out.push_back(kLetters[(v >> (6 * l)) & 63]);
    }
    return out;
}

std::string UnpackLetters(std::string_view packed)
{
    const size_t n = packed.size();
    std::string out;
    // Three bytes per four letters, plus room for a shorter final group.
    out.reserve(3 * (n / 4) + 2);
    for (size_t i = 0; i < n; i += 4) {
        const size_t have = n - i < 4 ? n - i : 4;
        // have can be below 2 only in the last group.
        if (have < 2)
            break;  // a lone final letter carries no whole byte
        uint32_t v = 0;
        for (size_t l = 0; l < have; ++l)
            v |= uint32_t(kReverse[uint8_t(packed[i + l])]) << (6 * l);
        // four letters -> three bytes, three -> two, two -> one
        for (size_t b = 0; b + 1 < have; ++b)
            out.push_back(char((v >> (8 * b)) & 0xFF));
    }
    return out;
}

std::string Encrypt(std::string_view text, uint16_t key, ScramblerConstants c)
{
    // The output is always 4/3 the input length, rounded up; for example 3 bytes give 4 letters
    // and 4 bytes give 6.
    return PackLetters(Scramble(text, key, c));
}

std::string Decrypt(std::string_view packed, uint16_t key, ScramblerConstants c)
{
    // A lone final letter is dropped, so 5 letters give the same bytes as their first 4.
    return Unscramble(UnpackLetters(packed), key, c);
}

}  // namespace zib
