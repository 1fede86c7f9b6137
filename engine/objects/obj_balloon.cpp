/*
 * Builds and draws a speech balloon: a picture from the content library is stretched into `rect`,
 * and its text area is scaled into that rectangle to hold the lines. `Prepare` fills `picture` and
 * `sourceTextRect`. `Draw`, `TextArea` and `LetterFont` only read them, so text appears only after
 * a `Prepare` that produced a picture. `LoadFromStream` reads the whole record into locals before
 * assigning, then clears the picture. `SaveToStream` writes the same fields in the same order.
 */
#include "engine/objects/obj_balloon.h"

#include "contentlib/ornalib.h"
#include "engine/text_box.h"
#include "platform/stream.h"
#include "platform/textrenderer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

namespace zib {

namespace {

// Rejects NaN, infinities and magnitudes beyond kMaxCoordinate, so the int32_t casts in
// mapBalloonTextArea always receive representable values.
bool saneValue(double v) { return std::isfinite(v) && std::fabs(v) <= double(kMaxCoordinate); }

// The file a content path names, when it is a regular file.  Paths come from
// project files: a device, a pipe or a folder must never be opened.
bool isRegularFile(const QByteArray& path)
{
    struct stat st {};
    // An empty path is refused before stat is called; a failing stat also counts as not a regular
    // file.
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}


}  // namespace

// ---- shared with the balloon layer ------------------------------------------

BalloonFontRecord makeBalloonFontRecord(const LogFontA& lf)
{
    // The braces zero all 92 bytes, so any byte that encode does not write stays zero.
    BalloonFontRecord r{};
    lf.encode(r.data());
    return r;
}

LogFontA balloonFontRecordLogFont(const BalloonFontRecord& r) { return LogFontA::decode(r.data()); }

LogFontA stockSystemLogFont()
{
    LogFontA lf;
    lf.height = 16;
    lf.width = 7;
    lf.weight = 700;
    lf.charSet = 129;  // HANGUL_CHARSET
    lf.pitchAndFamily = 0x22;  // VARIABLE_PITCH | FF_SWISS
    // The face array is cleared first and the loop stops before the literal's terminating NUL (six
    // characters of a seven-byte array), so the zeros left behind end the name.
    lf.faceName = {};
    const char face[] = "System";
    for (size_t i = 0; i + 1 < sizeof face; ++i)
        lf.faceName[i] = face[i];
    return lf;
}

bool mapBalloonTextArea(const IntRect& box, int pictureWidth, int pictureHeight,
                        const IntRect& source, BalloonTextArea& out)
{
    // A zero or negative picture size is refused here, before it becomes a divisor.
    if (pictureWidth <= 0 || pictureHeight <= 0 || !RectCoordinatesSane(box))
        return false;
    const double sx = double(box.width()) / double(pictureWidth);
    const double sy = double(box.height()) / double(pictureHeight);
    const double left = std::trunc(double(source.left) * sx);
    const double top = std::trunc(double(source.top) * sy);
    const double width = std::trunc((double(source.right) - double(source.left)) * sx);
    const double height = std::trunc((double(source.bottom) - double(source.top)) * sy);
    if (!saneValue(left) || !saneValue(top) || !saneValue(width) || !saneValue(height))
        return false;
    BalloonTextArea a;
    // Right and bottom come from left plus the truncated width rather than from scaling
    // source.right. For example, box (50,30,250,130) with a 400x200 picture gives sx = sy = 0.5,
    // and source (40,20,360,180) maps to textRect (20,10,180,90) and area (70,40,230,120).
    a.textRect = {int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)};
    a.area = {a.textRect.left + box.left, a.textRect.top + box.top, a.textRect.right + box.left,
              a.textRect.bottom + box.top};
    a.reference = box;
    out = a;
    return true;
}

LogFontA BalloonLetterFont(const LogFontA& base, const std::vector<std::string>& lines, bool bold,
                           bool italic, const std::string& face, int areaWidth, int areaHeight)
{
    const int longest = textLongestLine(lines, bold, italic);
    // An empty line list counts as one row, so the height division below never divides by zero.
    // For example, a 160x80 area with a longest line of 10 and two lines gives width 16 and height
    // 40.
    const int rows = lines.empty() ? 1 : int(lines.size());
    LogFontA lf = base;
    // Integer divisions truncate toward zero; no allowance as text boxes make.
    lf.width = areaWidth / longest;
    lf.height = areaHeight / rows;
    lf.weight = bold ? 700 : 400;
    lf.italic = italic ? 1 : 0;
    lf.setFaceUtf8(face);
    return lf;
}

void drawBalloonLines(Bitmap32& target, const IntRect& area, const std::vector<std::string>& lines,
                      const LogFontA& font, uint32_t colour)
{
    if (lines.empty() || target.empty())
        return;
    // CR LF between the lines: the renderer breaks exactly where the lines
    // break and nowhere else.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    // resolveWinColor turns a system colour into a concrete one before the conversion to a pixel
    // colour.
    const Color32 c = winColorToColor32(resolveWinColor(colour));
    TextRenderer::draw(target, text, font, c, area.toQRect(), dtLeft | dtTop);
}

// ---- BalloonFrameObj ----------------------------------------------------------

BalloonFrameObj::BalloonFrameObj() : fontRecord(makeBalloonFontRecord(stockSystemLogFont())) {}

// The qualified call runs this class's Release directly, as virtual dispatch from a destructor
// would reach no further anyway.
BalloonFrameObj::~BalloonFrameObj() { BalloonFrameObj::Release(); }

void BalloonFrameObj::Release() { picture = Bitmap32(); }

void BalloonFrameObj::Prepare()
{
    // The picture is cleared first, so a load that fails leaves it empty rather than stale.
    picture = Bitmap32();
    const QByteArray path = QFile::encodeName(QString::fromStdString(contentPath));
    Bitmap32 pic;
    ContentRect r{textRect.left, textRect.top, textRect.right, textRect.bottom};
    // A missing, unreadable or damaged file leaves the text rectangle as it
    // was; either way it becomes the source of the mapping.
    if (isRegularFile(path) && BalloonContent(path.constData(), &pic, &r) != 0) {
        textRect = {r.left, r.top, r.right, r.bottom};
        picture = std::move(pic);
    }
    // This runs whether or not the load succeeded, so the source rectangle always matches the
    // current textRect.
    sourceTextRect = textRect;
    if (!picture.empty())
        picture.setDrawMode(DrawMode::Blend);
}

bool BalloonFrameObj::DrawEffect(Bitmap32& target, uint32_t, int64_t, int64_t, bool)
{
    DrawBalloon(target);
    return true;
}

bool BalloonFrameObj::Draw(Bitmap32& target, int64_t)
{
    DrawBalloon(target);
    return true;
}

bool BalloonFrameObj::TextArea(BalloonTextArea& out) const
{
    // Without a picture there is no scale to map by, so no text is drawn even when lines exist.
    if (picture.empty())
        return false;
    return mapBalloonTextArea(rect, picture.width(), picture.height(), sourceTextRect, out);
}

LogFontA BalloonFrameObj::LetterFont(const IntRect& area) const
{
    LogFontA lf = BalloonLetterFont(balloonFontRecordLogFont(fontRecord), lines, bold, italic, fontName,
                                    area.width(), area.height());
    // Set after BalloonLetterFont, which copies every field it does not compute from the stored
    // font record.
    lf.quality = 4;  // ANTIALIASED_QUALITY
    return lf;
}

void BalloonFrameObj::DrawBalloon(Bitmap32& target) const
{
    // The picture and the text are checked separately: a degenerate rect skips the picture, while
    // the text still depends on mapBalloonTextArea's own checks.
    if (!picture.empty() && RectCoordinatesSane(rect) && rect.width() > 0 && rect.height() > 0)
        target.drawStretched(rect.toQRect(), picture);
    BalloonTextArea a;
    if (!TextArea(a))
        return;
    if (a.area.width() < kMinBalloonTextSide || a.area.height() < kMinBalloonTextSide)
        return;
    drawBalloonLines(target, a.area, lines, LetterFont(a.area), colour);
}

bool BalloonFrameObj::UpdateTextArea()
{
    BalloonTextArea a;
    if (!TextArea(a))
        return false;
    // textRect then holds frame-pixel values relative to rect; a later Prepare with a readable
    // content file replaces it again with the file's values.
    textRect = a.textRect;
    referenceRect = a.reference;
    return true;
}

void BalloonFrameObj::SetText(const std::string& text) { lines = splitTextLines(text); }

std::string BalloonFrameObj::GetText() const { return joinTextLines(lines); }

void BalloonFrameObj::Assign(const FrameObj& other)
{
    if (&other == this)
        return;
    FrameObj::Assign(other);
    // A source that is not a balloon copies only the common part through FrameObj::Assign.
    if (const auto* o = dynamic_cast<const BalloonFrameObj*>(&other)) {
        contentPath = o->contentPath;
        picture = o->picture;
        rect = o->rect;
        fontRecord = o->fontRecord;
        textRect = o->textRect;
        sourceTextRect = o->sourceTextRect;
        referenceRect = o->referenceRect;
        reserved = o->reserved;
        fontName = o->fontName;
        size = o->size;
        colour = o->colour;
        bold = o->bold;
        italic = o->italic;
        lines = o->lines;
    }
}

void BalloonFrameObj::LoadFromStream(Stream& s, int32_t)
{
    const Header h = readHeader(s);
    std::string path = ReadStreamString(s);
    // Checks that the rectangle, the font record, the three rectangles and reserved (16 + 92 + 48
    // + 4 bytes) are present before any of them is read.
    s.require(16 + kBalloonFontRecordSize + 3 * 16 + 4, "balloon object record");
    const IntRect r = ReadStreamRect(s);
    BalloonFontRecord fr{};
    s.readExact(fr.data(), fr.size());
    const IntRect tr = ReadStreamRect(s);
    const IntRect str = ReadStreamRect(s);
    const IntRect ref = ReadStreamRect(s);
    const int32_t res = s.readI32();
    std::string face = ReadStreamString(s);
    // Covers size, colour, the two flags and the line count, which follow the variable-length face
    // name.
    s.require(4 + 4 + 1 + 1 + 4, "balloon object record");
    const int32_t sz = s.readI32();
    const uint32_t col = s.readU32();
    const bool b = s.readBool();
    const bool it = s.readBool();
    const int32_t n = s.readI32();
    std::vector<std::string> ls;
    if (n > 0) {
        // Every line takes at least its 4-byte length.
        if (int64_t(n) * 4 > s.remaining())
            throw StreamError("the balloon's line count exceeds the data left");
        // Reserving happens only after the size check, so a huge count cannot cause a large
        // allocation.
        ls.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            ls.push_back(ReadStreamString(s));
    }

    // Nothing is assigned until every read has succeeded, so a StreamError thrown above leaves the
    // object unchanged.
    setHeader(h);
    contentPath = std::move(path);
    rect = r;
    fontRecord = fr;
    textRect = tr;
    sourceTextRect = str;
    referenceRect = ref;
    reserved = res;
    fontName = std::move(face);
    size = sz;
    colour = col;
    bold = b;
    italic = it;
    lines = std::move(ls);
    // The picture is not part of the record; Prepare paints it again.
    picture = Bitmap32();
}

void BalloonFrameObj::SaveToStream(Stream& s) const
{
    // The count is written below as int32, so a larger vector is refused before any byte is
    // written.
    if (lines.size() > size_t(INT32_MAX))
        throw StreamError("too many balloon lines");
    writeHeader(s);
    WriteStreamString(s, contentPath);
    WriteStreamRect(s, rect);
    s.write(fontRecord.data(), fontRecord.size());
    WriteStreamRect(s, textRect);
    WriteStreamRect(s, sourceTextRect);
    WriteStreamRect(s, referenceRect);
    s.writeI32(reserved);
    WriteStreamString(s, fontName);
    s.writeI32(size);
    s.writeU32(colour);
    s.writeBool(bold);
    s.writeBool(italic);
    s.writeI32(int32_t(lines.size()));
    for (const std::string& l : lines)
        WriteStreamString(s, l);
}

}  // namespace zib
