// The ANSI code page in which the editor stores and measures texts.
//
// Texts inside the program are UTF-8 (QString at the widgets); records and
// line lengths use the bytes of the ANSI code page, 949 by default.  The code
// page is a process-wide setting.  Code page 949 is converted as Windows has
// it: the pairs of glibc's table (the same as the table Microsoft published
// for the page) and A2 E8 for U+327E (㉾), which glibc lacks; a lead byte and
// a trail byte are one pair whether the page defines it or not.  Other pages
// are converted with iconv.
#pragma once

#include <string>

namespace zib {

int ansiCodePage();               // default 949
void setAnsiCodePage(int cp);     // e.g. 949, 1252; unknown pages fall back to 949

// UTF-8 -> ANSI bytes.  Characters the code page cannot hold become '?';
// a byte kept by fromAnsiKeepingBytes becomes that byte again.
std::string toAnsi(const std::string& utf8);
// True when toAnsi keeps every character of the text (none becomes '?').
bool fitsAnsi(const std::string& utf8);
// ANSI bytes -> UTF-8.  Invalid sequences become U+FFFD: in code page 949
// one for a pair the page leaves undefined, one for a byte that begins no
// pair.
std::string fromAnsi(const std::string& ansi);
// ANSI bytes -> UTF-8 for texts that are written back (the records of a
// file): every byte is kept.  A byte that begins no character of the code
// page (a lead byte without its trail byte, a byte the page leaves
// undefined, the bytes of a pair the page leaves undefined) becomes the
// code point U+DC00 + byte (a trail byte below 0x80 stays itself), which
// toAnsi turns back into that byte and fitsAnsi counts as held, so the text
// writes back the bytes it was read from.  Such a code point is no valid UTF-8: where the
// text is shown it goes through shownText, and a text that went through a
// QString has lost it.
std::string fromAnsiKeepingBytes(const std::string& ansi);
// A text as the code page shows it, where it is shown or drawn: every
// character that fromAnsiKeepingBytes kept as bytes is one '?', as Windows
// shows a pair the page leaves undefined (its lead byte and trail byte are
// one character) and a byte that begins no character.  Everything else
// stays as it is.
std::string shownText(const std::string& utf8);
// Length of a UTF-8 text in bytes of the ANSI code page (a Korean syllable counts 2).
int ansiLength(const std::string& utf8);

// Conversion between two explicit code pages (used by the capture program).
std::string convertCodePage(const std::string& text, const char* from, const char* to);

}  // namespace zib
