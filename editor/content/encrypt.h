// The content link scrambler.
//
// The shop pages hand out download addresses of content files in a scrambled
// form.  Encrypt scrambles bytes with a running 16-bit key and packs them
// into letters of the 64-letter alphabet "A".."Z", "a".."z", "0".."9", "+",
// "/"; Decrypt unpacks and unscrambles.  This is obfuscation, not protection:
// anyone who holds the program holds the key and the constants, and nothing
// about a link is secret or authenticated.  Downloaded content is checked
// like any other outside data.
//
// Scrambling, for bytes p1..pn with k := key:
//   ci := pi XOR (k >> 8);  k := ((k + ci) * multiplier + addend) mod 65536
// Unscrambling runs the same key sequence over the scrambled bytes ci.
//
// Packing takes the scrambled bytes three at a time, v = b0 + 256 b1 +
// 65536 b2, and writes the letters of v low bits first (v mod 64 first); a
// final group of one byte gives two letters, of two bytes three.  Unpacking
// reads four letters at a time the same way; a letter outside the alphabet
// counts as 0 and a lone final letter gives nothing.
//
// Both functions take any length; the links the shop hands out are short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zib {

// The scrambler's constants.  The defaults are those the shop builds its
// links with (a setting of the editor, see ContentLinkSettings).
struct ScramblerConstants {
    uint16_t multiplier = 40693;
    uint16_t addend = 13849;
};

// text: bytes in the ANSI code page.  Returns the packed letters.
std::string Encrypt(std::string_view text, uint16_t key, ScramblerConstants c = {});
// packed: letters as made by Encrypt.  Returns the plain bytes.
std::string Decrypt(std::string_view packed, uint16_t key, ScramblerConstants c = {});

// The two stages on their own.
std::string PackLetters(std::string_view bytes);
std::string UnpackLetters(std::string_view packed);
std::string Scramble(std::string_view plain, uint16_t key, ScramblerConstants c = {});
std::string Unscramble(std::string_view scrambled, uint16_t key, ScramblerConstants c = {});

}  // namespace zib
