// The content link scrambler: round trips, the packing's letter order, the
// running key, and the link settings and decoding built on it.
#include "editor/content/content_link.h"
#include "editor/content/encrypt.h"
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace zib;

namespace {

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(char(v));
    return s;
}

std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

}  // namespace

TEST(Scrambler, EmptyStaysEmpty)
{
    EXPECT_EQ(Encrypt("", 1234), "");
    EXPECT_EQ(Decrypt("", 1234), "");
}

// Lengths up to the 16-bit limit of the shop's side, each remainder modulo 3
// among them.  Every length up to 4095 and, above that, lengths spread over
// the range up to 65,535 with all three remainders (a round trip of every
// length would take minutes: the work grows with the square of the limit,
// and the scrambler has no step that depends on the length beyond n mod 3).
TEST(Scrambler, RoundTripLengthsUpTo65535)
{
    const std::string all = randomBytes(65535, 7);
    std::vector<size_t> lengths;
    for (size_t n = 0; n < 4096; ++n)
        lengths.push_back(n);
    for (size_t n = 4096; n + 2 < all.size(); n += 509)
        lengths.insert(lengths.end(), {n, n + 1, n + 2});
    lengths.insert(lengths.end(), {65533, 65534, 65535});
    const uint16_t keys[] = {0, 27183, 0xFFFF};
    for (size_t n : lengths) {
        const std::string_view plain(all.data(), n);
        const uint16_t key = keys[n % 3];
        const std::string packed = Encrypt(plain, key);
        ASSERT_EQ(packed.size(), 4 * (n / 3) + (n % 3 == 1 ? 2 : 0) + (n % 3 == 2 ? 3 : 0)) << n;
        ASSERT_TRUE(Decrypt(packed, key) == plain) << "length " << n;
    }
}

TEST(Scrambler, RoundTripWithOtherConstants)
{
    const std::string plain = "https://shop.example/content/icon_0001.zimg?x=1";
    const ScramblerConstants c{12345, 999};
    EXPECT_EQ(Decrypt(Encrypt(plain, 4242, c), 4242, c), plain);
    EXPECT_NE(Encrypt(plain, 4242, c), Encrypt(plain, 4242));
}

// The first letter carries the lowest six bits of the first byte; groups are
// read little-endian.  Base-64 would give "EjRW", "/w==", "AQI=".
TEST(Scrambler, PackingVectors)
{
    struct Case {
        std::string in;
        const char* packed;
    };
    const Case cases[] = {
        {bytes({0x12, 0x34, 0x56}), "SQjV"},
        {bytes({0x00, 0x00, 0x00}), "AAAA"},
        {bytes({0xFF, 0xFF, 0xFF}), "////"},
        {bytes({0x01}), "BA"},
        {bytes({0xFF}), "/D"},
        {bytes({0x01, 0x02}), "BIA"},
        {bytes({0x3F, 0x00, 0x00, 0x40}), "/AAAAB"},
        {bytes({0xFB, 0xEF, 0xBE}), "7/uv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackLetters(c.in), c.packed);
        EXPECT_EQ(UnpackLetters(c.packed), c.in) << c.packed;
    }
}

// Letters outside the alphabet count as 0; a lone final letter gives nothing;
// a short final group gives its whole bytes.
TEST(Scrambler, UnpackingOddInput)
{
    EXPECT_EQ(UnpackLetters("B"), "");
    EXPECT_EQ(UnpackLetters("SQjVB"), bytes({0x12, 0x34, 0x56}));
    EXPECT_EQ(UnpackLetters("B*"), bytes({0x01}));
    EXPECT_EQ(UnpackLetters("**AA"), bytes({0, 0, 0}));
    EXPECT_EQ(UnpackLetters("BA=="), bytes({0x01, 0, 0}));
}

// With a key whose high byte is h, the first scrambled byte is the first
// plain byte XOR h; the key then runs on the scrambled byte.
TEST(Scrambler, ScramblingVectors)
{
    const ScramblerConstants c{3, 1};
    // k0 = 0x4100: c1 = 'A' ^ 0x41 = 0; k1 = (0x4100 + 0) * 3 + 1 = 0xC301;
    // c2 = 'B' ^ 0xC3 = 0x81; k2 = (0xC301 + 0x81) * 3 + 1 = 0x4A87 (mod 65536);
    // c3 = 'C' ^ 0x4A = 0x09.
    EXPECT_EQ(Scramble("ABC", 0x4100, c), bytes({0x00, 0x81, 0x09}));
    EXPECT_EQ(Unscramble(bytes({0x00, 0x81, 0x09}), 0x4100, c), "ABC");
    EXPECT_EQ(Encrypt("ABC", 0x4100, c), PackLetters(bytes({0x00, 0x81, 0x09})));
}

// The running key depends on every earlier scrambled byte.  A changed
// scrambled byte changes its own output byte and the key from there on, so
// the rest of the text comes out wrong; likewise a changed plain byte changes
// its own scrambled byte and the scrambling of everything after it.  (A later
// byte can still come out equal by chance, when the two running keys differ
// in their low byte only: about one byte in 256.)
TEST(Scrambler, ChangeRunsToTheEnd)
{
    const std::string plain = "https://shop.lbvideo.invalid/contents/icon/ICON_0001.zimg";
    const uint16_t key = ContentLinkSettings{}.key();
    const std::string scrambled = Scramble(plain, key);

    // One link, one changed letter group: every byte from there differs.
    {
        std::string s = scrambled;
        s[9] = char(s[9] ^ 0x01);
        const std::string out = Decrypt(PackLetters(s), key);
        EXPECT_EQ(out.substr(0, 9), plain.substr(0, 9));
        for (size_t i = 9; i < plain.size(); ++i)
            EXPECT_NE(out[i], plain[i]) << i;
    }

    size_t later = 0, equalByChance = 0;
    for (size_t at = 0; at < plain.size(); ++at) {
        for (int flip : {0x01, 0x80, 0xFF}) {
            std::string s = scrambled;
            s[at] = char(s[at] ^ flip);
            const std::string out = Decrypt(PackLetters(s), key);
            ASSERT_EQ(out.size(), plain.size());
            EXPECT_EQ(out.substr(0, at), plain.substr(0, at));
            EXPECT_NE(out[at], plain[at]);

            std::string p = plain;
            p[at] = char(p[at] ^ flip);
            const std::string s2 = Scramble(p, key);
            EXPECT_EQ(s2.substr(0, at), scrambled.substr(0, at));
            EXPECT_NE(s2[at], scrambled[at]);
            if (at + 2 < plain.size()) {
                EXPECT_NE(out.substr(at + 1), plain.substr(at + 1));
                EXPECT_NE(s2.substr(at + 1), scrambled.substr(at + 1));
            }
            for (size_t i = at + 1; i < plain.size(); ++i) {
                later += 2;
                equalByChance += (out[i] == plain[i]) + (s2[i] == scrambled[i]);
            }
        }
    }
    EXPECT_LT(equalByChance * 50, later) << equalByChance << " of " << later;
}
