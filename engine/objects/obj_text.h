// Text object: a subtitle drawn into a box of the frame, with letters sized
// to fill the box (text_box.h), that can slide in and out across the frame's
// edges.
//
// Slide kinds: 1 to 4 slide in from, and out to, the left, right, top and
// bottom edge; 5 to 8 appear by crossing the whole frame (left to right,
// right to left, top to bottom, bottom to top) and disappear like 1 to 4;
// any other kind draws the box where it is.
//
// Drawing reads the object and never writes it: the object dialogs compose
// previews while the same object is shown in their lists.
#pragma once

#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"
#include "platform/font.h"

#include <string>
#include <vector>

namespace zib {

class TextFrameObj : public FrameObj {
public:
    static constexpr int32_t kDefaultAlignment = 7;

    // Face "굴림", 9 points, black; alignment 7 and the DrawText flags that
    // go with it (37).
    TextFrameObj();
    ~TextFrameObj() override;

    bool DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                    bool leaving) override;
    // DrawTextAt(target, rect); returns true.
    bool Draw(Bitmap32& target, int64_t elapsed) override;
    // The stored fields, then text, rectangle, alignment, flags and every
    // property of the font.
    void Assign(const FrameObj& other) override;
    // The common 40 bytes, the text (stream string), the font (stream font),
    // the rectangle (four int32), alignment and flags (int32 each).  The
    // whole record is read before anything changes.
    void LoadFromStream(Stream& s, int32_t version) override;
    void SaveToStream(Stream& s) const override;
    // Common part, an empty text, the stream font and six int32.
    int64_t MinRecordSize() const override { return kHeaderSize + 4 + 66 + 24; }

    // Renders the text into box (pixels of target) as a text layer paints it:
    // the font's face, colour, bold and italic; the text split at its line
    // breaks.  Returns whether anything was drawn (false for a box under 5
    // pixels or a damaged rectangle).
    virtual bool DrawTextAt(Bitmap32& target, const IntRect& box) const;

    // The box drawn at `elapsed` of a slide effect of `length` on a frame of
    // frameWidth x frameHeight.  A length of 0 or less gives the effect's
    // end.  Pure arithmetic, exposed so that the dialogs and the tests can
    // ask where the box will be.
    static IntRect SlideBox(const IntRect& r, uint32_t kind, int64_t elapsed, int64_t length,
                            bool leaving, int frameWidth, int frameHeight);

    // DrawText flags that go with an alignment (0 to 8): single line and
    // vertically centred, plus left, centre or right by alignment mod 3.
    static int32_t FlagsForAlignment(int32_t alignment);

    std::string text;  // lines separated by CR LF (UTF-8)
    Font font;         // face, colour, bold and italic are drawn; the rest is stored
    IntRect rect;      // the text box, in frame pixels
    int32_t alignment = kDefaultAlignment;  // stored only; drawing does not use it
    int32_t textFlags = 0;                  // stored only; drawing does not use them
};

}  // namespace zib
