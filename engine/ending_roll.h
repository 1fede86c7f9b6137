// The ending roll: the credits of an ending cut as one tall transparent
// picture, which rises over the cut's background from just below the frame
// to just above it.
//
// The roll is as wide as the frame and as high as its entries: every title
// and every content takes its measured height, plus 15 pixels below a title
// and 35 below a content.  Each line is centred; the colour channels hold
// the texts in their fonts' colours and the alpha channel their coverage, so
// the roll is transparent between the letters.  An empty roll (0 x 0) stands
// for a list without entries.
//
// The texts are split into lines once; the picture itself is never made
// whole.  It is drawn in bands of rows, each text only on the bands its own
// rows reach and with only the lines that reach the band, and only the bands
// that a frame shows are kept, so a roll of any length costs the memory of
// about one frame, and as it rises each band is drawn once, at a cost that
// grows with the lines it shows, not with the lines of its texts.
#pragma once

#include "engine/cut_info.h"
#include "platform/bitmap32.h"
#include "platform/font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zib {

constexpr int kEndingTitleSpacing = 15;
constexpr int kEndingContentSpacing = 35;

class EndingRoll {
public:
    // Rows of one band.
    static constexpr int kBandRows = 256;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    void clear();

    // Blends the roll by its alpha onto target with the roll's top at row y
    // of the target; only the rows that fall on the target are drawn.
    void draw(Bitmap32& target, int y);

    // Rows [top, top + rows) of the roll (clipped to it) as one picture,
    // draw mode blend.
    Bitmap32 picture(int top, int rows) const;

private:
    friend bool MakeEndingRoll(EndingRoll&, const std::vector<EndingObjPtr>&, int, int);

    struct Text {
        std::vector<std::string> lines;  // as TextRenderer::splitLines splits the text
        LogFontA lf;
        Color32 colour = 0;
        int top = 0;    // first row of the text
        int reach = 0;  // first row below its ink: its lines and one more line's height
    };
    struct Band {
        int index = 0;
        Bitmap32 pixels;
    };
    void render(int index, Bitmap32& out) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<Text> texts_;      // in the roll's order, tops rising
    std::vector<int> reachSoFar_;  // the largest reach of texts_[0..i]
    std::vector<Band> bands_;      // the bands the last frame showed, in order
};

// Lays out the roll for a frame of frameWidth x frameHeight (the height
// bounds the measuring rectangle only).  Returns false when there is nothing
// to show; the roll is then empty.
bool MakeEndingRoll(EndingRoll& roll, const std::vector<EndingObjPtr>& entries, int frameWidth, int frameHeight);

// The row of the frame at which the roll's top lies at time t of a cut of
// duration T (media times): trunc(FH - (t / T) x (FH + RH)).  Clamped to the
// range of int; a T of 0 or less gives FH (nothing visible).
int EndingRollY(int frameHeight, int rollHeight, int64_t t, int64_t T);

// Blends the roll by its alpha onto the frame with its top-left corner at
// (0, EndingRollY(...)).  Nothing happens for an empty roll or a duration of
// 0 or less.
void PlaceEndingRoll(Bitmap32& frame, EndingRoll& roll, int64_t t, int64_t T);

}  // namespace zib
