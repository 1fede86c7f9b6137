// Balloon object: a speech balloon picture from the content library,
// stretched into a rectangle of the frame, with the user's text written into
// the balloon's text area.
//
// The picture comes from the balloon content file (usually .ztxt, which also
// stores where the text goes) through the content library; it is decoded
// once per Prepare, never per frame, and is not stored in the record.
//
// Text area: the content file gives it in picture pixels (the source text
// rectangle); drawing maps it into the balloon's rectangle with the
// picture-to-rectangle scale.  Balloon letters fill the area without the
// allowance that text boxes make: cell width = area width / L, cell height =
// area height / number of lines (see BalloonLetterFont).
//
// Drawing reads the object and never writes it: the object dialogs compose
// previews while the same object is being edited, so the mapped area and the
// font asked for are locals of each drawing.
#pragma once

#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"
#include "platform/bitmap32.h"
#include "platform/font.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zib {

// The balloon's font record: a LOGFONTA followed by 32 bytes that are zero
// when the editor makes it.  Kept as bytes so that a record read from a file
// is written back exactly.
constexpr int kBalloonFontRecordSize = 92;
using BalloonFontRecord = std::array<uint8_t, kBalloonFontRecordSize>;

BalloonFontRecord makeBalloonFontRecord(const LogFontA& lf);
LogFontA balloonFontRecordLogFont(const BalloonFontRecord& r);

// The LOGFONTA of the system's stock system font as the editor stores it in
// a new balloon: "System", cell height 16, width 7, weight 700, Korean
// character set (129), variable pitch of the Swiss family (0x22), every
// other field 0.
LogFontA stockSystemLogFont();

// The text area of a balloon drawn into box R (see mapBalloonTextArea).
struct BalloonTextArea {
    IntRect textRect;   // relative to R's top-left corner
    IntRect area;       // textRect moved by R's top-left corner
    IntRect reference;  // R
};

// Maps the source text rectangle S (picture pixels of a pictureWidth x
// pictureHeight picture) into box R:
//   sx = R width / picture width, sy = R height / picture height (double)
//   left = trunc(S.left * sx), top = trunc(S.top * sy),
//   width = trunc((S.right - S.left) * sx), height = trunc((S.bottom - S.top) * sy).
// False (out untouched) when there is no mapping: no picture size, or a box
// or result outside any frame (a damaged record).
bool mapBalloonTextArea(const IntRect& box, int pictureWidth, int pictureHeight,
                        const IntRect& source, BalloonTextArea& out);

// The font a balloon asks for: base with lfWidth = areaWidth / L and
// lfHeight = areaHeight / c (integer divisions, L the longest line as text
// boxes count it, c the number of lines or 1), weight 700/400, italic 1/0
// and the face.  Everything else stays as in base.
LogFontA BalloonLetterFont(const LogFontA& base, const std::vector<std::string>& lines, bool bold,
                           bool italic, const std::string& face, int areaWidth, int areaHeight);

// An area narrower or lower than this gets no text.
constexpr int kMinBalloonTextSide = 5;

// Writes the lines into area (pixels of target): one under the other from
// the top-left corner, left-aligned, a break only where the lines break,
// clipped to the area, transparent background.  colour is a class-library
// colour (system colours allowed).
void drawBalloonLines(Bitmap32& target, const IntRect& area, const std::vector<std::string>& lines,
                      const LogFontA& font, uint32_t colour);

class BalloonFrameObj : public FrameObj {
public:
    // Smallest balloon record: the common part, two empty strings, four
    // rectangles, the font record, five int32 and two bytes.
    static constexpr int kMinRecordSize = kHeaderSize + 4 + 16 + kBalloonFontRecordSize + 3 * 16 +
                                          4 + 4 + 4 + 4 + 1 + 1 + 4;

    BalloonFrameObj();
    ~BalloonFrameObj() override;

    // Frees the picture.
    void Release() override;
    // Loads the picture and its text area from the content file again: the
    // picture is emptied, then painted by the content library; the text area
    // it reports becomes the text rectangle and the source text rectangle,
    // and the picture is drawn blended.  A path that names no regular file
    // (missing, a directory, a device, a pipe) or a damaged content file
    // leaves the picture empty and every stored field as it was.
    void Prepare() override;
    // As Draw: balloons have no effects.
    bool DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                    bool leaving) override;
    // The picture stretched into the rectangle, then the text; returns true.
    bool Draw(Bitmap32& target, int64_t elapsed) override;
    // The editor never copies a balloon; a copy of a whole cut still gets
    // every stored field, the picture and its text area.
    void Assign(const FrameObj& other) override;
    // The common 40 bytes, then the balloon's fields (see SaveToStream).  The
    // whole record is read before anything changes; the same in format
    // versions 0x1000 and 0x1010.
    void LoadFromStream(Stream& s, int32_t version) override;
    // Content path (stream string), rectangle, the 92-byte font record,
    // text, source text and reference rectangle (16 bytes each), reserved
    // (int32), font name (stream string), size, colour (int32 each), bold,
    // italic (one byte each), line count (int32) and the lines (stream
    // strings).
    void SaveToStream(Stream& s) const override;
    int64_t MinRecordSize() const override { return kMinRecordSize; }

    // Draws picture and text into target without touching the object.
    void DrawBalloon(Bitmap32& target) const;
    // The text area as the next drawing maps it; false when there is none
    // (no picture).
    bool TextArea(BalloonTextArea& out) const;
    // The font the next drawing asks for in the given area.
    LogFontA LetterFont(const IntRect& area) const;
    // Stores the current mapping in the text and reference rectangles (the
    // dialog's side, on the user-interface thread); false without a mapping.
    bool UpdateTextArea();

    // The lines replaced by the text split at its line breaks.
    void SetText(const std::string& text);
    // The lines, each followed by CR LF.
    std::string GetText() const;

    std::string contentPath;          // full path of the content file (UTF-8)
    Bitmap32 picture;                 // as the content library painted it, drawn blended
    IntRect rect;                     // where the balloon is drawn, in frame pixels
    BalloonFontRecord fontRecord{};   // stored as read; drawing works on a copy
    IntRect textRect;                 // text area relative to rect, frame pixels
    IntRect sourceTextRect;           // text area in picture pixels
    IntRect referenceRect;            // the rectangle the text area was mapped for
    int32_t reserved = -1;            // stored and read back, used by nothing
    std::string fontName = "굴림";    // face of the text (UTF-8)
    int32_t size = 9;                 // kept for the dialog; drawing ignores it
    uint32_t colour = 0;              // class-library colour of the text
    bool bold = false;
    bool italic = false;
    std::vector<std::string> lines;   // the text, one entry per line (UTF-8)
};

}  // namespace zib
