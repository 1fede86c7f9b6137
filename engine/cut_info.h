// Cuts: the segments of the movie as the user assembled them in the basket,
// and the ending records (the entries of the scrolling credits).
#pragma once

#include "engine/objects/frame_obj.h"
#include "platform/bitmap32.h"
#include "platform/bmp.h"
#include "platform/font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zib {

class Stream;

// One entry of the ending credits.
class EndingObj {
public:
    // Smallest ending record: two empty stream strings and two stream fonts.
    static constexpr int kMinRecordSize = 4 + 4 + 66 + 66;

    EndingObj() = default;
    virtual ~EndingObj();
    EndingObj(const EndingObj&) = delete;
    EndingObj& operator=(const EndingObj&) = delete;

    // Copies both texts and every property of both fonts, colour included.
    void Assign(const EndingObj& other);

    // The ending record: title and content (stream strings), then the title
    // and the content font (stream fonts).  The reader reads the whole record
    // before it changes anything; a short or damaged record throws StreamError.
    void LoadFromStream(Stream& s);
    void SaveToStream(Stream& s) const;

    std::string title;    // the entry's heading, one line (UTF-8)
    std::string content;  // the entry's body; lines separated by CR LF (UTF-8)
    Font titleFont;
    Font contentFont;
};

using EndingObjPtr = std::unique_ptr<EndingObj>;

enum class CutKind : int32_t {
    Video = 0,    // a range of a source video file, with its sound and overlay objects
    Picture = 1,  // its picture for its whole duration, with silence
    Cover = 2,    // the cover card, as a picture, with silence
    Ending = 3,   // its picture as background with the ending roll over it
};

class CutInfo {
public:
    CutInfo() = default;
    virtual ~CutInfo();
    CutInfo(const CutInfo&) = delete;
    CutInfo& operator=(const CutInfo&) = delete;

    // Deep copy: picture, ending records and overlay objects are copied, so
    // that changing the copy leaves this cut alone.
    void Assign(const CutInfo& other);

    // Deletes every ending record, the last one first.
    void ClearEndings();
    EndingObj* AddEnding(EndingObjPtr e);

    // The cut record.  The reader accepts format versions 0x1000 and 0x1010
    // (rotation and flips only from 0x1010 on) and reads the whole record
    // before it changes the cut; ending records and objects read are
    // appended.  A short or damaged record (unknown kind, a count the data
    // cannot hold, a picture that is not a BMP image) throws StreamError and
    // leaves the cut as it was.
    void LoadFromStream(Stream& s, int32_t version);
    // Always the 0x1010 layout.  An empty picture is written as a 1 x 1
    // black picture, so that every saved cut carries a picture.  The picture
    // keeps the depth it was read with (see pictureBits), and one that has
    // not changed since it was read its whole BMP image (pictureAsRead).
    void SaveToStream(Stream& s) const;

    CutKind kind = CutKind::Video;
    int32_t transitionEffect = 0;   // transition at the cut's start; 0 none
    int32_t transitionSeconds = 3;  // its length in whole seconds
    // 0 as recorded, 1 turned 90 degrees left, 2 turned 180 degrees left,
    // 3 turned 90 degrees right, 4 turned 180 degrees right.
    int32_t rotation = 0;
    bool flipHorizontal = false;  // mirror left to right
    bool flipVertical = false;    // mirror top to bottom
    // Video: the basket thumbnail; picture and cover: the still of every
    // frame; ending: the background of the roll at the output frame size.
    Bitmap32 picture;
    // Bits per pixel of the picture in the cut record: 24 when the record
    // read held it so (a thumbnail keeps the depth of the frame it was
    // grabbed from), and the record is written with 24 again while the
    // picture stays opaque; 32 otherwise.
    int32_t pictureBits = 32;
    // The picture's BMP image as the record held it: while the picture is
    // the one read, it is written back byte for byte (headers included).
    StoredBitmapImage pictureAsRead;
    std::vector<EndingObjPtr> endings;  // ending cuts only
    // 100 ns.  Video: the range in the source file.  Other kinds: start 0 and
    // end the cut's duration.
    int64_t start = 0;
    int64_t end = 0;
    std::string sourceFile;  // full path of a video cut's source file (UTF-8)
    bool checked = false;    // takes part in the production
    FrameObjs objects;       // the cut's text, balloon, picture and filter objects
};

using CutInfoPtr = std::unique_ptr<CutInfo>;

}  // namespace zib
