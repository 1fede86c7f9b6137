/*
 * Times overlay objects against media time, keeps the registry that maps each object list to the
 * factory making its class, and holds a cut's four object lists. DrawAt picks, for a given time,
 * the appear effect, the disappear effect or the steady state. The list reader and Assign both
 * create objects through the registry. They build a complete copy or a complete read first and
 * change the lists only at the end, so a throw leaves the lists as they were. Reading prepares
 * each object right after its record.
 */
#include "engine/objects/frame_obj.h"

#include "platform/stream.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace zib {

int64_t addTimeSaturated(int64_t a, int64_t b)
{
    int64_t r;
    // On overflow the sign of b tells the direction: a = max-5 with b = 10 gives max, and a =
    // min+5 with b = -10 gives min.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t subTimeSaturated(int64_t a, int64_t b)
{
    int64_t r;
    // Subtracting a negative b overflows upward, so the result is max; subtracting a positive b
    // overflows downward, so the result is min.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

// ---- FrameObj -------------------------------------------------------------

FrameObj::~FrameObj()
{
    // Only the base part is left here; subclasses release their own
    // resources in their destructors.
    FrameObj::Release();
}

void FrameObj::Release() {}

void FrameObj::Prepare() {}

bool FrameObj::DrawEffect(Bitmap32&, uint32_t, int64_t, int64_t, bool) { return true; }

bool FrameObj::Draw(Bitmap32&, int64_t) { return true; }

bool FrameObj::DrawAt(Bitmap32& target, int64_t time)
{
    // The span test comes first: objects outside their span cost nothing else.
    if (time < start || time > endTime())
        return false;
    // Saturation keeps elapsed from going negative or wrapping when start lies near the int64
    // limits.
    const int64_t elapsed = subTimeSaturated(time, start);
    // The appear span wins where both effect spans overlap, its last instant included.
    if (elapsed <= appearLength && appearKind != 0)
        return DrawEffect(target, appearKind, elapsed, appearLength, false);
    // d is the elapsed time at which the disappear effect begins. For start 1000, duration 500 and
    // disappear length 200, d is 300: time 1400 gives elapsed 400 and an effect time of 100.
    const int64_t d = subTimeSaturated(duration, disappearLength);
    // A kind of 0 means no disappear effect, so the steady state is drawn right up to the end
    // instant.
    if (d <= elapsed && disappearKind != 0)
        return DrawEffect(target, disappearKind, subTimeSaturated(elapsed, d), disappearLength, true);
    return Draw(target, elapsed);
}

void FrameObj::Assign(const FrameObj& other)
{
    if (&other == this)
        return;
    start = other.start;
    duration = other.duration;
    appearLength = other.appearLength;
    disappearLength = other.disappearLength;
    appearKind = other.appearKind;
    disappearKind = other.disappearKind;
}

FrameObj::Header FrameObj::readHeader(Stream& s)
{
    // The common part is 4 int64 fields (32 bytes) plus 2 uint32 fields (8 bytes), 40 bytes in
    // all; the size is checked once before any field is read.
    s.require(kHeaderSize, "object record");
    Header h;
    h.start = s.readI64();
    h.duration = s.readI64();
    h.appearLength = s.readI64();
    h.disappearLength = s.readI64();
    h.appearKind = s.readU32();
    h.disappearKind = s.readU32();
    return h;
}

void FrameObj::writeHeader(Stream& s) const
{
    s.writeI64(start);
    s.writeI64(duration);
    s.writeI64(appearLength);
    s.writeI64(disappearLength);
    s.writeU32(appearKind);
    s.writeU32(disappearKind);
}

void FrameObj::setHeader(const Header& h)
{
    start = h.start;
    duration = h.duration;
    appearLength = h.appearLength;
    disappearLength = h.disappearLength;
    appearKind = h.appearKind;
    disappearKind = h.disappearKind;
}

void FrameObj::LoadFromStream(Stream& s, int32_t)
{
    setHeader(readHeader(s));
}

void FrameObj::SaveToStream(Stream& s) const
{
    writeHeader(s);
}

const char* frameObjListName(FrameObjList list)
{
    switch (list) {
    case FrameObjList::Text:
        return "text";
    case FrameObjList::Balloon:
        return "balloon";
    case FrameObjList::Picture:
        return "picture";
    case FrameObjList::Filter:
        return "filter";
    }
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

// ---- object kinds -----------------------------------------------------------

namespace {

// The table is value-initialized to null factories, and the constructor then fills in the standard
// ones. The mutex guards every read and write of a slot.
struct KindRegistry {
    std::mutex mutex;
    FrameObjKindTable table{};
    KindRegistry() { addStandardFrameObjKinds(table); }
};

KindRegistry& kindRegistry()
{
    // A function-local static is built once, on first use, even when several threads get here
    // together, so the standard kinds are present before any lookup.
    static KindRegistry registry;
    return registry;
}

size_t listIndex(FrameObjList list)
{
    const int i = int(list);
    // A cast such as FrameObjList(4) or a negative value throws instead of indexing outside the
    // four-slot arrays.
    if (i < 0 || i >= kFrameObjListCount)
        throw std::out_of_range("no such object list");
    return size_t(i);
}

}  // namespace

FrameObjFactory registerFrameObjKind(FrameObjList list, FrameObjFactory factory)
{
    KindRegistry& r = kindRegistry();
    std::lock_guard lock(r.mutex);
    FrameObjFactory& slot = r.table[listIndex(list)];
    const FrameObjFactory previous = slot;
    slot = factory;
    return previous;
}

FrameObjFactory frameObjFactory(FrameObjList list)
{
    KindRegistry& r = kindRegistry();
    std::lock_guard lock(r.mutex);
    return r.table[listIndex(list)];
}

FrameObjPtr createFrameObj(FrameObjList list)
{
    const FrameObjFactory f = frameObjFactory(list);
    // The factory is copied out under the lock and called after it is released. A factory that
    // itself uses the registry therefore never locks the mutex twice.
    return f ? f() : nullptr;
}

// ---- FrameObjs --------------------------------------------------------------

FrameObjs::~FrameObjs()
{
    Clear();
}

size_t FrameObjs::count() const
{
    size_t n = 0;
    for (const FrameObjVector& l : lists_)
        n += l.size();
    return n;
}

FrameObj* FrameObjs::AddObject(FrameObjList l, FrameObjPtr obj)
{
    // A null object would later be dereferenced by Prepare and DrawAt, so it is refused here.
    if (!obj)
        throw std::invalid_argument("null overlay object");
    FrameObjVector& v = lists_[listIndex(l)];
    v.push_back(std::move(obj));
    // The object's address stays valid after later additions, because the vector moves only the
    // owning pointers, not the objects.
    return v.back().get();
}

bool FrameObjs::DeleteObject(FrameObjList l, const FrameObj* obj)
{
    FrameObjVector& v = lists_[listIndex(l)];
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() == obj) {
            // Erasing the owner deletes the object. The objects after it keep their order, so
            // drawing order is preserved.
            v.erase(it);
            return true;
        }
    }
    return false;
}

void FrameObjs::ClearList(FrameObjList l)
{
    FrameObjVector& v = lists_[listIndex(l)];
    while (!v.empty())
        v.pop_back();
}

void FrameObjs::Clear()
{
    // Goes through every list by index, casting each index back to the enum.
    for (int i = 0; i < kFrameObjListCount; ++i)
        ClearList(FrameObjList(i));
}

void FrameObjs::PrepareList(FrameObjList l)
{
    for (const FrameObjPtr& o : lists_[listIndex(l)])
        o->Prepare();
}

void FrameObjs::Prepare()
{
    PrepareList(FrameObjList::Text);
    PrepareList(FrameObjList::Balloon);
    PrepareList(FrameObjList::Picture);
}

void FrameObjs::DrawList(FrameObjList l, int64_t time, Bitmap32& target)
{
    for (const FrameObjPtr& o : lists_[listIndex(l)])
        o->DrawAt(target, time);
}

void FrameObjs::DrawObjects(int64_t time, Bitmap32& target)
{
    DrawList(FrameObjList::Picture, time, target);
    DrawList(FrameObjList::Balloon, time, target);
    DrawList(FrameObjList::Text, time, target);
}

void FrameObjs::DrawFilters(int64_t time, Bitmap32& target)
{
    DrawList(FrameObjList::Filter, time, target);
}

void FrameObjs::ShiftStart(int64_t from, int64_t to)
{
    // Only texts and balloons move. With from = 2000 and to = 3000, an object starting at 2000
    // then starts at 3000, while one at 2001, like every picture and filter, keeps its start.
    for (FrameObjList l : {FrameObjList::Text, FrameObjList::Balloon}) {
        for (const FrameObjPtr& o : list(l)) {
            if (o->start == from)
                o->start = to;
        }
    }
}

void FrameObjs::Assign(const FrameObjs& other)
{
    if (&other == this)
        return;
    // Build the copies first so that a failure leaves this object as it was.
    std::array<FrameObjVector, kFrameObjListCount> copies;
    for (int i = 0; i < kFrameObjListCount; ++i) {
        const FrameObjList l = FrameObjList(i);
        for (const FrameObjPtr& o : other.list(l)) {
            FrameObjPtr c = createFrameObj(l);
            const FrameObj* made = c.get();
            const FrameObj& source = *o;
            // A factory that makes a different class would, through Assign, copy only the parts
            // both classes share and silently lose the rest, so a type mismatch throws instead.
            if (!made || typeid(*made) != typeid(source))
                throw std::logic_error(std::string("cannot copy an object of the ") +
                                       frameObjListName(l) + " list: its class is not registered");
            c->Assign(*o);
            copies[size_t(i)].push_back(std::move(c));
        }
    }
    // Reached only when every copy exists: the old objects are deleted and the copies take their
    // place.
    Clear();
    lists_ = std::move(copies);
}

void FrameObjs::AppendFrom(FrameObjs& other)
{
    // Appending a set to itself would push onto the vector being iterated and invalidate the
    // loop's iterators.
    if (&other == this)
        return;
    for (int i = 0; i < kFrameObjListCount; ++i) {
        FrameObjVector& src = other.lists_[size_t(i)];
        FrameObjVector& dst = lists_[size_t(i)];
        dst.reserve(dst.size() + src.size());
        for (FrameObjPtr& o : src)
            dst.push_back(std::move(o));
        // Removes the emptied owners that the moves left behind, so other ends with four empty
        // lists.
        src.clear();
    }
}

void FrameObjs::LoadFromStream(Stream& s, int32_t version)
{
    // Files before 0x1010 hold only the text and balloon lists; the picture and filter lists then
    // read nothing.
    const int lists = version >= kFormatVersion1010 ? 4 : 2;
    std::array<FrameObjVector, kFrameObjListCount> read;
    for (int i = 0; i < lists; ++i) {
        const FrameObjList l = FrameObjList(i);
        const int32_t n = s.readI32();
        // A zero or negative count reads no records and leaves that list empty.
        if (n <= 0)
            continue;
        // The first object is made before the count check so that its class can report its
        // smallest record; it is then reused as object 0.
        FrameObjPtr first = createFrameObj(l);
        if (!first)
            throw StreamError(std::string("cannot read ") + frameObjListName(l) +
                              " objects: the kind is not known");
        // Every object record holds at least its class's smallest record; a
        // count that the bytes left cannot hold is damage, not a list.
        const int64_t minSize = std::max<int64_t>(first->MinRecordSize(), FrameObj::kHeaderSize);
        // For example, 1000 objects of at least 40 bytes need 40000 bytes left; fewer means
        // damage, and nothing is allocated.
        if (int64_t(n) * minSize > s.remaining())
            throw StreamError(std::string("the ") + frameObjListName(l) +
                              " object count exceeds the data left");
        FrameObjVector& v = read[size_t(i)];
        v.reserve(size_t(n));
        for (int32_t k = 0; k < n; ++k) {
            FrameObjPtr o = k == 0 ? std::move(first) : createFrameObj(l);
            if (!o)
                throw StreamError(std::string("cannot read ") + frameObjListName(l) +
                                  " objects: the kind is not known");
            o->LoadFromStream(s, version);
            // Prepared right away, so derived state is ready before the object is ever drawn.
            o->Prepare();
            v.push_back(std::move(o));
        }
    }
    // All capacity is reserved before any move. The later push_backs then cannot allocate or
    // throw, so the commit cannot stop halfway.
    for (int i = 0; i < kFrameObjListCount; ++i)
        lists_[size_t(i)].reserve(lists_[size_t(i)].size() + read[size_t(i)].size());
    for (int i = 0; i < kFrameObjListCount; ++i) {
        FrameObjVector& dst = lists_[size_t(i)];
        for (FrameObjPtr& o : read[size_t(i)])
            dst.push_back(std::move(o));
    }
}

void FrameObjs::SaveToStream(Stream& s) const
{
    for (const FrameObjVector& v : lists_) {
        // A count above the int32 maximum could not be written into the count field and read back
        // correctly, so the write is refused.
        if (v.size() > size_t(std::numeric_limits<int32_t>::max()))
            throw StreamError("too many objects in one list");
        // Each list is written as its count followed by its records, with no class tag; the list's
        // position in the record decides the class when it is read back.
        s.writeI32(int32_t(v.size()));
        for (const FrameObjPtr& o : v)
            o->SaveToStream(s);
    }
}

}  // namespace zib
