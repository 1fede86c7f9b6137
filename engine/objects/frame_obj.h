// Timed overlay objects of a video cut and the cut's object lists.
//
// A FrameObj is visible from its start for its duration (end included), may
// appear and disappear with an effect of its own, and draws itself onto the
// frame being composed when asked for a media time (100 ns units, the time
// base of the cut's source file).  Subclasses: picture objects (obj_bmp.h)
// and the text, balloon and filter objects.
//
// FrameObjs holds a cut's objects in four ordered lists and draws them in a
// fixed order: filters first (they work on the video picture), then
// pictures, balloons and texts, each list in list order, so later objects
// lie over earlier ones and texts lie on top.
//
// Object kinds: the records in a project file carry no class tag; the list
// that holds a record decides its class.  The reader asks one registry for
// the factory of each list (registerFrameObjKind / createFrameObj).  The
// standard kinds are filled in by addStandardFrameObjKinds
// (frame_obj_kinds.cpp), so that a reader linked from a static library
// always knows every kind the engine has.
#pragma once

#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zib {

class Stream;

// Format versions of the project file that the record readers understand.
constexpr int32_t kFormatVersion1000 = 0x1000;
constexpr int32_t kFormatVersion1010 = 0x1010;  // adds rotation, flips, picture and filter lists
constexpr int32_t kCurrentFormatVersion = kFormatVersion1010;

// Media-time arithmetic that clamps at the int64 limits instead of wrapping,
// so that a span read from a file can never turn into a different span.
int64_t addTimeSaturated(int64_t a, int64_t b);
int64_t subTimeSaturated(int64_t a, int64_t b);

class FrameObj {
public:
    // Size of the common part at the start of every object record.
    static constexpr int kHeaderSize = 40;

    FrameObj() = default;
    virtual ~FrameObj();
    FrameObj(const FrameObj&) = delete;
    FrameObj& operator=(const FrameObj&) = delete;

    // Virtual operations, in the order the engine documents them.

    // Frees what the object owns.  The base owns nothing.  Subclasses that
    // hold resources outside their members call it from their own destructor.
    virtual void Release();
    // Rebuilds what the object derives from its fields (after reading and
    // after editing).  The base does nothing.
    virtual void Prepare();
    // Draws the object during its appear (leaving false) or disappear
    // (leaving true) effect.  The base draws nothing and returns true.
    virtual bool DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                            bool leaving);
    // Draws the object in its steady state.  The base draws nothing and
    // returns true.
    virtual bool Draw(Bitmap32& target, int64_t elapsed);
    // Draws whatever belongs to `time`: nothing outside the span (false),
    // else the appear effect, the disappear effect or the steady state.
    virtual bool DrawAt(Bitmap32& target, int64_t time);
    // Copies the six stored fields; the layer link stays as it is.
    virtual void Assign(const FrameObj& other);
    // The object record: the 40-byte common part, then the subclass's fields.
    // A reader reads everything before it changes the object; a short or
    // damaged record throws StreamError and leaves the object as it was.
    virtual void LoadFromStream(Stream& s, int32_t version);
    virtual void SaveToStream(Stream& s) const;
    // Fewest bytes that any record of this class takes; the list reader
    // checks each count against it before it reads a single object.
    virtual int64_t MinRecordSize() const { return kHeaderSize; }

    // Last instant at which the object is drawn (start + duration, clamped).
    int64_t endTime() const { return addTimeSaturated(start, duration); }
    bool contains(int64_t time) const { return time >= start && time <= endTime(); }

    int64_t start = 0;            // first time at which the object is drawn
    int64_t duration = 0;         // drawn up to start + duration, that end included
    int64_t appearLength = 0;     // counted from the start
    int64_t disappearLength = 0;  // counted back from the end
    uint32_t appearKind = 0;      // 0: none; other values belong to the subclass
    uint32_t disappearKind = 0;   // 0: none

    // The view layer that shows this object while an object dialog edits it.
    // Not owned, never copied, never stored; the dialog casts it back to its
    // own layer type.
    void* layerLink = nullptr;

protected:
    // The common part of the record as plain values, so that subclass readers
    // can read their whole record before committing any of it.
    struct Header {
        int64_t start = 0;
        int64_t duration = 0;
        int64_t appearLength = 0;
        int64_t disappearLength = 0;
        uint32_t appearKind = 0;
        uint32_t disappearKind = 0;
    };
    static Header readHeader(Stream& s);
    void writeHeader(Stream& s) const;
    void setHeader(const Header& h);
};

// The four lists of a cut's objects, in the order of the object lists record.
enum class FrameObjList : int { Text = 0, Balloon = 1, Picture = 2, Filter = 3 };
constexpr int kFrameObjListCount = 4;
const char* frameObjListName(FrameObjList list);  // "text", "balloon", ...

using FrameObjPtr = std::unique_ptr<FrameObj>;
using FrameObjVector = std::vector<FrameObjPtr>;

// ---- object kinds -------------------------------------------------------

// Makes a new, default object of the class that a list holds.
using FrameObjFactory = FrameObjPtr (*)();
using FrameObjKindTable = std::array<FrameObjFactory, kFrameObjListCount>;

// Fills in the engine's standard kinds; defined in frame_obj_kinds.cpp, the
// one place where a new object class is made known to the readers.
void addStandardFrameObjKinds(FrameObjKindTable& table);

// Sets the factory of a list (nullptr removes it) and returns the previous
// one, so that a caller can put it back.
FrameObjFactory registerFrameObjKind(FrameObjList list, FrameObjFactory factory);
FrameObjFactory frameObjFactory(FrameObjList list);
// A new object for the list; nullptr when no class is known for it.
FrameObjPtr createFrameObj(FrameObjList list);

// ---- object lists -------------------------------------------------------

class FrameObjs {
public:
    FrameObjs() = default;
    virtual ~FrameObjs();
    FrameObjs(const FrameObjs&) = delete;
    FrameObjs& operator=(const FrameObjs&) = delete;

    FrameObjVector& list(FrameObjList l) { return lists_[size_t(l)]; }
    const FrameObjVector& list(FrameObjList l) const { return lists_[size_t(l)]; }
    FrameObjVector& texts() { return list(FrameObjList::Text); }
    FrameObjVector& balloons() { return list(FrameObjList::Balloon); }
    FrameObjVector& pictures() { return list(FrameObjList::Picture); }
    FrameObjVector& filters() { return list(FrameObjList::Filter); }
    const FrameObjVector& texts() const { return list(FrameObjList::Text); }
    const FrameObjVector& balloons() const { return list(FrameObjList::Balloon); }
    const FrameObjVector& pictures() const { return list(FrameObjList::Picture); }
    const FrameObjVector& filters() const { return list(FrameObjList::Filter); }

    size_t count() const;  // objects in all four lists
    bool empty() const { return count() == 0; }

    // Appends the object to the list, which takes ownership; returns it.
    FrameObj* AddObject(FrameObjList l, FrameObjPtr obj);
    FrameObj* AddText(FrameObjPtr obj) { return AddObject(FrameObjList::Text, std::move(obj)); }
    FrameObj* AddBalloon(FrameObjPtr obj) { return AddObject(FrameObjList::Balloon, std::move(obj)); }
    // Removes the object from the list and deletes it; false when it is not there.
    bool DeleteObject(FrameObjList l, const FrameObj* obj);
    // Deletes every object of the list, the last one first.
    void ClearList(FrameObjList l);
    void Clear();  // all four lists

    // Prepare on every object of the list, in list order.
    virtual void PrepareList(FrameObjList l);
    // The text, balloon and picture lists; filters are not prepared here.
    virtual void Prepare();
    // DrawAt(target, time) on every object of the list, in list order.
    virtual void DrawList(FrameObjList l, int64_t time, Bitmap32& target);
    // Pictures, then balloons, then texts.
    virtual void DrawObjects(int64_t time, Bitmap32& target);
    // The filter list; composed before DrawObjects.
    virtual void DrawFilters(int64_t time, Bitmap32& target);

    // Every text and balloon object starting exactly at `from` starts at `to`.
    void ShiftStart(int64_t from, int64_t to);

    // Deep copy: every object is made anew by its list's factory and
    // assigned.  Throws std::logic_error for an object whose class is not
    // the one registered for its list.
    void Assign(const FrameObjs& other);
    // Moves every object of `other` to the end of the same list here.
    void AppendFrom(FrameObjs& other);

    // The object lists record: per list an int32 count, then the records.
    // Version 0x1000 has the text and balloon lists only.  Objects read are
    // prepared and appended to the lists, all or nothing: a short or damaged
    // record throws StreamError and leaves the lists as they were.
    void LoadFromStream(Stream& s, int32_t version);
    // Always writes all four lists.
    void SaveToStream(Stream& s) const;

private:
    std::array<FrameObjVector, kFrameObjListCount> lists_;
};

}  // namespace zib
