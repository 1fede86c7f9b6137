// The text box: how every text of the editor is sized and drawn.
//
// A text is not drawn at a chosen point size: its letters are stretched to
// fill the box.  With L the longest line counted in bytes of the ANSI code
// page (see textLongestLine) and c the number of lines,
//   letter cell width  = trunc(box width / (L + 4))
//   letter cell height = trunc(box height / c)          (c = 1 without lines)
// and the font asked for is the base record with lfHeight = cell height,
// lfWidth = cell width, weight 700/400, italic 1/0 and the face.  Subtitles,
// text logos, covers, pictures and the view's text layers all draw this way,
// so a text comes out in the movie exactly as its layer shows it.
#pragma once

#include "platform/bitmap32.h"
#include "platform/font.h"

#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

namespace zib {

// A box narrower or lower than this draws nothing.
constexpr int kMinTextBoxSide = 5;

// Lines of a text (UTF-8), split at CR LF, CR or LF; a final line break adds
// no line and an empty text has none.
std::vector<std::string> splitTextLines(const std::string& text);
// The lines, each followed by CR LF.
std::string joinTextLines(const std::vector<std::string>& lines);

// L: starts at 1; going through the lines from the last to the first, a
// line of n bytes with n > L sets L = n, plus 1 when bold, plus 1 when
// italic.  Only a line that raises L adds the allowances.
int textLongestLine(const std::vector<std::string>& lines, bool bold, bool italic);

struct TextCell {
    int longest = 1;  // L
    int width = 0;    // letter cell width
    int height = 0;   // letter cell height
};
TextCell textCellFor(const std::vector<std::string>& lines, bool bold, bool italic, int boxWidth,
                     int boxHeight);

// The font record a text box asks for.
LogFontA textBoxFont(const LogFontA& base, const TextCell& cell, bool bold, bool italic,
                     const std::string& face);

struct TextBoxStyle {
    std::string face;     // UTF-8 face name
    uint32_t colour = 0;  // class-library colour, system colours allowed
    bool bold = false;
    bool italic = false;
};

// Draws the lines into box (pixels of target): left- and top-aligned, one
// under the other, clipped to the box, letters sized as above, texts taken
// literally ("&" is a letter).  Draws nothing for a box smaller than
// kMinTextBoxSide in either direction; returns whether it drew.
bool drawTextBox(Bitmap32& target, const QRect& box, const std::vector<std::string>& lines,
                 const TextBoxStyle& style, const LogFontA& base = LogFontA{});

}  // namespace zib
