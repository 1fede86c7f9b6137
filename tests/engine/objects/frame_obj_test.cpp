/*
 * Tests the timed overlay objects (FrameObj) and their four-list container (FrameObjs): when and
 * how an object draws, its binary record, copying, and the registry that maps each list to a
 * factory. RecordingObj logs every overridden call into the shared g_calls vector, so most tests
 * clear g_calls, act, and compare it with the expected sequence of calls. KindGuard and
 * RecordingKinds swap factories in the registry for the length of a test, so that reading and
 * copying lists can build recording objects. The stream tests check exact byte layouts, old-format
 * reads, and that a damaged record throws StreamError and leaves the lists unchanged.
 */
#include "engine/objects/frame_obj.h"
#include "engine/objects/obj_bmp.h"
#include "platform/stream.h"
#include "tests/common/media_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace zib;

namespace {

using zib::test::kSecond;
// Limits used to show that time sums, differences and spans clamp instead of wrapping.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Every call of an overlay operation, in order, for the recording objects.
std::vector<std::string> g_calls;

// An overlay object that logs which of its operations were called.  Its
// record is the common part followed by an int32 tag.
class RecordingObj : public FrameObj {
public:
    explicit RecordingObj(std::string name = "obj") : name(std::move(name)) {}
    // Logs destruction under the object's name, so tests can check which list frees its objects
    // and in which order.
    ~RecordingObj() override { g_calls.push_back("~" + name); }

    void Release() override { g_calls.push_back("Release " + name); }
    void Prepare() override { g_calls.push_back("Prepare " + name); }
    // Logs the kind, elapsed time, effect length and direction it was handed, then returns the
    // configurable result so tests can see DrawAt pass it on.
    bool DrawEffect(Bitmap32&, uint32_t kind, int64_t elapsed, int64_t length, bool leaving) override
    {
        g_calls.push_back("DrawEffect(" + std::to_string(kind) + "," + std::to_string(elapsed) + "," +
                          std::to_string(length) + "," + (leaving ? "out" : "in") + ")");
        return result;
    }
    bool Draw(Bitmap32&, int64_t elapsed) override
    {
        g_calls.push_back("Draw(" + std::to_string(elapsed) + ")");
        return result;
    }
    // Logs, then hands the choice of slot to the base class, so every expected log begins with
    // "DrawAt name" followed by the slot FrameObj::DrawAt picked.
    bool DrawAt(Bitmap32& target, int64_t time) override
    {
        g_calls.push_back("DrawAt " + name);
        return FrameObj::DrawAt(target, time);
    }
    void Assign(const FrameObj& other) override
    {
        // The base copies the common fields; name and tag are copied only when the source is also
        // a RecordingObj.
        FrameObj::Assign(other);
        if (auto* o = dynamic_cast<const RecordingObj*>(&other)) {
            name = o->name;
            tag = o->tag;
        }
    }
    void LoadFromStream(Stream& s, int32_t) override
    {
        // Both the header and the tag are read before anything is stored, so a stream that ends
        // early throws with the object still unchanged.
        const Header h = readHeader(s);
        const int32_t t = s.readI32();
        setHeader(h);
        tag = t;
        // The name is derived from the tag read, so a test can tell which record produced which
        // object by its "Prepare readN" log.
        name = "read" + std::to_string(t);
    }
    void SaveToStream(Stream& s) const override
    {
        // Writes in the order LoadFromStream reads: the common record, then the four-byte tag.
        writeHeader(s);
        s.writeI32(tag);
    }

    std::string name;
    int32_t tag = 0;
    bool result = true;
};

FrameObjPtr makeRecording() { return std::make_unique<RecordingObj>(); }

// Registers a factory for a list for the length of a test and puts the
// previous one back afterwards.
class KindGuard {
public:
    // The registry call returns the factory it replaces; that factory is kept so the destructor
    // can restore it, even when it is null.
    KindGuard(FrameObjList l, FrameObjFactory f) : list_(l), previous_(registerFrameObjKind(l, f)) {}
    ~KindGuard() { registerFrameObjKind(list_, previous_); }

private:
    FrameObjList list_;
    FrameObjFactory previous_;
};

// The recording class for the text, balloon and filter lists.
struct RecordingKinds {
    // Text, balloon and filter lists then create RecordingObj when lists are read or copied; the
    // picture list keeps its own factory.
    KindGuard text{FrameObjList::Text, makeRecording};
    KindGuard balloon{FrameObjList::Balloon, makeRecording};
    KindGuard filter{FrameObjList::Filter, makeRecording};
};

RecordingObj* addRecording(FrameObjs& objs, FrameObjList l, const std::string& name, int64_t start = 0,
                           int64_t duration = 10 * kSecond)
{
    auto o = std::make_unique<RecordingObj>(name);
    o->start = start;
    o->duration = duration;
    // AddObject hands back the stored object; the list owns it, so the returned pointer stays
    // valid until the object is deleted or its list is cleared.
    return static_cast<RecordingObj*>(objs.AddObject(l, std::move(o)));
}

class FrameObjTest : public ::testing::Test {
protected:
    // g_calls is global, so it is emptied both before and after each test; objects destroyed at
    // the end of one test must not leak entries into the next.
    void SetUp() override { g_calls.clear(); }
    void TearDown() override { g_calls.clear(); }
};

}  // namespace

TEST_F(FrameObjTest, NewObjectHasEmptySpanAndNoEffects)
{
    RecordingObj o;
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.duration, 0);
    EXPECT_EQ(o.appearLength, 0);
    EXPECT_EQ(o.disappearLength, 0);
    EXPECT_EQ(o.appearKind, 0u);
    EXPECT_EQ(o.disappearKind, 0u);
    EXPECT_EQ(o.layerLink, nullptr);
}

TEST(FrameObjTime, SaturatingArithmetic)
{
    struct Case {
        int64_t a, b, sum, difference;
    };
    const Case cases[] = {
        {10, 5, 15, 5},
        {-10, 5, -5, -15},
        {kMax, 1, kMax, kMax - 1},
        {kMax - 10, kMax, kMax, -10},
        {kMin, -1, kMin, kMin + 1},
        {kMin, kMax, -1, kMin},
        {kMax, kMin, -1, kMax},
        {0, kMin, kMin, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        // For example, kMin plus kMax is exactly -1, but kMin minus kMax would fall below the
        // range and clamps to kMin; 0 minus kMin would be kMax + 1 and clamps to kMax.
        EXPECT_EQ(addTimeSaturated(c.a, c.b), c.sum);
        EXPECT_EQ(subTimeSaturated(c.a, c.b), c.difference);
    }
}

TEST_F(FrameObjTest, DrawAtChoosesTheSlotForEachTime)
{
    struct Case {
        const char* what;
        int64_t start, duration;
        int64_t appearLength;
        uint32_t appearKind;
        int64_t disappearLength;
        uint32_t disappearKind;
        int64_t time;
        bool result;
        std::vector<std::string> calls;
    };
    const int64_t S = kSecond;
    const auto draw = [](int64_t e) { return "Draw(" + std::to_string(e) + ")"; };
    const auto effect = [](uint32_t k, int64_t e, int64_t l, bool out) {
        return "DrawEffect(" + std::to_string(k) + "," + std::to_string(e) + "," + std::to_string(l) + "," +
               (out ? "out" : "in") + ")";
    };
    // Elapsed time is time minus start. The appear effect gets the elapsed time itself; the
    // disappear effect gets time minus (end minus disappearLength), e.g. 3 s + 1 minus 2 s gives S
    // + 1. With start kMax - 10 the end clamps to kMax, so time kMax draws elapsed 10. With start
    // kMin and duration kMax, time -1 gives elapsed kMax. A disappear length of kMax puts the
    // disappear start at 5 s - kMax, so time 0 passes kMax - 5 s.
    const std::vector<Case> cases = {
        // Span from 10 s for 5 s, both ends included.
        {"before the span", 10 * S, 5 * S, 0, 0, 0, 0, 10 * S - 1, false, {}},
        {"at the start", 10 * S, 5 * S, 0, 0, 0, 0, 10 * S, true, {draw(0)}},
        {"inside", 10 * S, 5 * S, 0, 0, 0, 0, 12 * S, true, {draw(2 * S)}},
        {"at the end", 10 * S, 5 * S, 0, 0, 0, 0, 15 * S, true, {draw(5 * S)}},
        {"after the span", 10 * S, 5 * S, 0, 0, 0, 0, 15 * S + 1, false, {}},
        // Effect lengths without effect kinds change nothing.
        {"appear length, kind 0", 10 * S, 5 * S, 5 * S, 0, 0, 0, 10 * S, true, {draw(0)}},
        {"disappear length, kind 0", 10 * S, 5 * S, 0, 0, 5 * S, 0, 15 * S, true, {draw(5 * S)}},
        // Appear 3 s and disappear 3 s in a 5 s span: the appear span wins
        // where they overlap, its last instant included.
        {"appear, first instant", 0, 5 * S, 3 * S, 1, 3 * S, 2, 0, true, {effect(1, 0, 3 * S, false)}},
        {"appear, last instant", 0, 5 * S, 3 * S, 1, 3 * S, 2, 3 * S, true, {effect(1, 3 * S, 3 * S, false)}},
        {"disappear, just after appear", 0, 5 * S, 3 * S, 1, 3 * S, 2, 3 * S + 1, true,
         {effect(2, S + 1, 3 * S, true)}},
        {"disappear, at the end", 0, 5 * S, 3 * S, 1, 3 * S, 2, 5 * S, true, {effect(2, 3 * S, 3 * S, true)}},
        {"after both effects", 0, 5 * S, 3 * S, 1, 3 * S, 2, 5 * S + 1, false, {}},
        // Disappear only: the steady state runs up to the disappear span.
        {"steady before disappear", 0, 10 * S, 0, 0, 2 * S, 5, 8 * S - 1, true, {draw(8 * S - 1)}},
        {"disappear begins", 0, 10 * S, 0, 0, 2 * S, 5, 8 * S, true, {effect(5, 0, 2 * S, true)}},
        {"disappear ends", 0, 10 * S, 0, 0, 2 * S, 5, 10 * S, true, {effect(5, 2 * S, 2 * S, true)}},
        // Appear only: steady state after the appear span.
        {"appear only, inside", 0, 10 * S, 2 * S, 4, 0, 0, S, true, {effect(4, S, 2 * S, false)}},
        {"appear only, after it", 0, 10 * S, 2 * S, 4, 0, 0, 2 * S + 1, true, {draw(2 * S + 1)}},
        // Spans from damaged files must not wrap around.
        {"end beyond the int64 range", kMax - 10, kMax, 0, 0, 0, 0, kMax, true, {draw(10)}},
        {"negative duration", 100, -1, 0, 0, 0, 0, 100, false, {}},
        {"most negative start", kMin, 0, 0, 0, 0, 0, kMin, true, {draw(0)}},
        {"longest elapsed time", kMin, kMax, 0, 0, 0, 0, -1, true, {draw(kMax)}},
        {"most negative disappear length", 0, 5 * S, 0, 0, kMin, 3, 5 * S, true, {draw(5 * S)}},
        {"largest disappear length", 0, 5 * S, 0, 0, kMax, 3, 0, true, {effect(3, kMax - 5 * S, kMax, true)}},
    };
    Bitmap32 target(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingObj o;
        o.start = c.start;
        o.duration = c.duration;
        o.appearLength = c.appearLength;
        o.appearKind = c.appearKind;
        o.disappearLength = c.disappearLength;
        o.disappearKind = c.disappearKind;
        // Cleared per case because constructing and configuring the object happens inside the loop
        // and earlier cases' destructors also log.
        g_calls.clear();
        EXPECT_EQ(o.DrawAt(target, c.time), c.result);
        // The override logs itself first, so the slot calls always follow this entry.
        std::vector<std::string> want = {"DrawAt obj"};
        want.insert(want.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(g_calls, want);
    }
}

TEST_F(FrameObjTest, DrawAtReturnsTheResultOfTheSlotItCalled)
{
    Bitmap32 target(2, 2);
    RecordingObj o;
    o.duration = 10;
    o.appearLength = 2;
    o.appearKind = 1;
    o.result = false;
    // Time 1 falls inside the 2-unit appear span with kind 1, so DrawEffect runs; time 5 is past
    // it, so Draw runs.
    EXPECT_FALSE(o.DrawAt(target, 1));  // effect
    EXPECT_FALSE(o.DrawAt(target, 5));  // steady
    o.result = true;
    EXPECT_TRUE(o.DrawAt(target, 5));
}

TEST_F(FrameObjTest, BaseSlotsDrawNothingAndSucceed)
{
    // A plain FrameObj is used so the base Draw and DrawEffect run; both return true and leave the
    // target untouched.
    FrameObj o;
    o.duration = 10;
    o.appearLength = 3;
    o.appearKind = 1;
    Bitmap32 target(3, 3, color32(1, 2, 3));
    const Bitmap32 before = target;
    EXPECT_TRUE(o.DrawAt(target, 1));
    EXPECT_TRUE(o.DrawAt(target, 6));
    // Time 11 is after the end at 10, so nothing is drawn and the result is false.
    EXPECT_FALSE(o.DrawAt(target, 11));
    EXPECT_EQ(target, before);
}

TEST_F(FrameObjTest, AssignCopiesTheStoredFieldsButNotTheLayerLink)
{
    int layerA = 0, layerB = 0;
    RecordingObj a("a");
    a.start = 1;
    a.duration = 2;
    a.appearLength = 3;
    a.disappearLength = 4;
    a.appearKind = 5;
    a.disappearKind = 6;
    a.layerLink = &layerA;
    RecordingObj b("b");
    b.layerLink = &layerB;
    b.Assign(a);
    EXPECT_EQ(b.start, 1);
    EXPECT_EQ(b.duration, 2);
    EXPECT_EQ(b.appearLength, 3);
    EXPECT_EQ(b.disappearLength, 4);
    EXPECT_EQ(b.appearKind, 5u);
    EXPECT_EQ(b.disappearKind, 6u);
    // The layer link stays with the object it was set on; only the stored fields move.
    EXPECT_EQ(b.layerLink, &layerB);
}

TEST_F(FrameObjTest, CommonRecordIsFortyLittleEndianBytes)
{
    FrameObj o;
    o.start = 0x0102030405060708;
    o.duration = -2;
    o.appearLength = 3;
    o.disappearLength = 4;
    o.appearKind = 0xA1B2C3D4;
    o.disappearKind = 7;
    MemoryStream s;
    o.SaveToStream(s);
    // Start and duration take eight bytes each, then appearLength and disappearLength eight bytes
    // each, then the two kinds four bytes each: 4 × 8 + 2 × 4 = 40. A duration of -2 appears as
    // its two's-complement bytes.
    const std::vector<uint8_t> want = {
        8, 7, 6, 5, 4, 3, 2, 1,  0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0,
        0, 0, 0, 0, 4, 0, 0, 0,  0,    0,    0,    0,    0xD4, 0xC3, 0xB2, 0xA1, 7, 0, 0, 0};
    EXPECT_EQ(s.data(), want);

    s.seek(0);
    FrameObj r;
    // Loading and saving again must reproduce the same bytes, showing every field is read back
    // into the same slot.
    r.LoadFromStream(s, kCurrentFormatVersion);
    MemoryStream again;
    r.SaveToStream(again);
    EXPECT_EQ(again.data(), want);

    // Short by one byte: an error, and the object keeps its fields.
    FrameObj keep;
    keep.start = 99;
    MemoryStream shortened(std::vector<uint8_t>(want.begin(), want.end() - 1));
    // The record lacks its last byte; the load throws and start keeps 99, so nothing is stored
    // before the whole record is read.
    EXPECT_THROW(keep.LoadFromStream(shortened, kCurrentFormatVersion), StreamError);
    EXPECT_EQ(keep.start, 99);
}

TEST_F(FrameObjTest, CompositionOrderIsFiltersPicturesBalloonsTexts)
{
    Bitmap32 target(2, 2);
    {
        FrameObjs objs;
        addRecording(objs, FrameObjList::Text, "text1");
        addRecording(objs, FrameObjList::Text, "text2");
        addRecording(objs, FrameObjList::Balloon, "balloon1");
        addRecording(objs, FrameObjList::Picture, "picture1");
        addRecording(objs, FrameObjList::Picture, "picture2");
        addRecording(objs, FrameObjList::Filter, "filter1");
        g_calls.clear();
        // Filters are drawn by a separate call; DrawObjects then draws pictures, balloons and
        // texts, each list in insertion order.
        objs.DrawFilters(5, target);
        objs.DrawObjects(5, target);
        const std::vector<std::string> want = {"DrawAt filter1", "Draw(5)",        "DrawAt picture1", "Draw(5)",
                                               "DrawAt picture2", "Draw(5)",       "DrawAt balloon1", "Draw(5)",
                                               "DrawAt text1",    "Draw(5)",       "DrawAt text2",    "Draw(5)"};
        EXPECT_EQ(g_calls, want);
        g_calls.clear();
    }
    // The lists' destruction deletes every object, each list last one first.
    const std::vector<std::string> freed = {"~text2", "~text1", "~balloon1", "~picture2", "~picture1", "~filter1"};
    EXPECT_EQ(g_calls, freed);
}

TEST_F(FrameObjTest, LaterObjectOfAListLiesOverEarlierOne)
{
    FrameObjs objs;
    for (Color32 c : {color32(255, 0, 0), color32(0, 255, 0)}) {
        auto p = std::make_unique<BmpFrameObj>();
        p->picture = Bitmap32(1, 1, c);
        // The 1 × 1 picture is placed over rect {0, 0, 2, 2}; pixel (1, 1) lies in it and pixel
        // (2, 2) does not, so the latter keeps the blue background.
        p->rect = {0, 0, 2, 2};
        p->duration = 10;
        objs.AddObject(FrameObjList::Picture, std::move(p));
    }
    Bitmap32 target(3, 3, color32(0, 0, 255));
    objs.DrawObjects(5, target);
    // The green picture was added second, so it is drawn after the red one and covers it.
    EXPECT_EQ(target.pixel(1, 1), color32(0, 255, 0));
    EXPECT_EQ(target.pixel(2, 2), color32(0, 0, 255));
}

TEST_F(FrameObjTest, PrepareSkipsTheFilterList)
{
    FrameObjs objs;
    addRecording(objs, FrameObjList::Filter, "filter");
    addRecording(objs, FrameObjList::Picture, "picture");
    addRecording(objs, FrameObjList::Balloon, "balloon");
    addRecording(objs, FrameObjList::Text, "text1");
    addRecording(objs, FrameObjList::Text, "text2");
    g_calls.clear();
    // Prepare visits texts, then balloons, then pictures, and leaves the filter list out;
    // PrepareList reaches the filters on demand.
    objs.Prepare();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Prepare text1", "Prepare text2", "Prepare balloon", "Prepare picture"}));
    g_calls.clear();
    objs.PrepareList(FrameObjList::Filter);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Prepare filter"}));
    g_calls.clear();
}

TEST_F(FrameObjTest, ShiftStartMovesOnlyTextsAndBalloonsAtExactlyFrom)
{
    FrameObjs objs;
    RecordingObj* text0 = addRecording(objs, FrameObjList::Text, "t0", 0);
    RecordingObj* text1 = addRecording(objs, FrameObjList::Text, "t1", 1);
    RecordingObj* balloon0 = addRecording(objs, FrameObjList::Balloon, "b0", 0);
    RecordingObj* picture0 = addRecording(objs, FrameObjList::Picture, "p0", 0);
    RecordingObj* filter0 = addRecording(objs, FrameObjList::Filter, "f0", 0);
    // Only text and balloon objects whose start equals 0 are moved; t1 starts at 1 and stays, and
    // the picture and filter lists are ignored.
    objs.ShiftStart(0, 400000);
    EXPECT_EQ(text0->start, 400000);
    EXPECT_EQ(text1->start, 1);
    EXPECT_EQ(balloon0->start, 400000);
    EXPECT_EQ(picture0->start, 0);
    EXPECT_EQ(filter0->start, 0);
}

TEST_F(FrameObjTest, ClearListAndDeleteObject)
{
    FrameObjs objs;
    addRecording(objs, FrameObjList::Text, "a");
    RecordingObj* b = addRecording(objs, FrameObjList::Text, "b");
    addRecording(objs, FrameObjList::Text, "c");
    addRecording(objs, FrameObjList::Balloon, "x");
    g_calls.clear();
    // The pointer belongs to the text list, so asking the balloon list for it fails and destroys
    // nothing.
    EXPECT_FALSE(objs.DeleteObject(FrameObjList::Balloon, b));
    EXPECT_TRUE(objs.DeleteObject(FrameObjList::Text, b));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"~b"}));
    g_calls.clear();
    objs.ClearList(FrameObjList::Text);
    // ClearList destroys the remaining objects newest first and leaves the other lists alone, so
    // the balloon keeps the count at one.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"~c", "~a"}));
    EXPECT_TRUE(objs.texts().empty());
    EXPECT_EQ(objs.count(), 1u);
    // A null object is refused with std::invalid_argument rather than being stored.
    EXPECT_THROW(objs.AddObject(FrameObjList::Text, nullptr), std::invalid_argument);
}

TEST_F(FrameObjTest, RegistryHandsOutTheClassOfEachList)
{
    FrameObjPtr p = createFrameObj(FrameObjList::Picture);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<BmpFrameObj*>(p.get()), nullptr);
    {
        KindGuard g(FrameObjList::Filter, makeRecording);
        FrameObjPtr f = createFrameObj(FrameObjList::Filter);
        EXPECT_NE(dynamic_cast<RecordingObj*>(f.get()), nullptr);
        // While the guard lives, the registry reports and uses the recording factory for filters.
        EXPECT_EQ(frameObjFactory(FrameObjList::Filter), makeRecording);
    }
    EXPECT_NE(frameObjFactory(FrameObjList::Filter), makeRecording);
    {
        KindGuard g(FrameObjList::Picture, nullptr);
        // With a null factory, createFrameObj returns null instead of throwing.
        EXPECT_EQ(createFrameObj(FrameObjList::Picture), nullptr);
    }
    EXPECT_NE(createFrameObj(FrameObjList::Picture), nullptr);
}

TEST_F(FrameObjTest, AssignMakesADeepCopy)
{
    // Copying the lists has to rebuild the RecordingObj texts; the guards register the recording
    // class for those lists.
    RecordingKinds kinds;
    FrameObjs src;
    addRecording(src, FrameObjList::Text, "t", 5, 6)->tag = 11;
    auto p = std::make_unique<BmpFrameObj>();
    p->picture = Bitmap32(2, 1, color32(9, 8, 7));
    p->rect = {1, 2, 3, 4};
    p->start = 7;
    src.AddObject(FrameObjList::Picture, std::move(p));

    FrameObjs copy;
    // The filter already in copy must disappear: Assign replaces all contents, it does not merge.
    addRecording(copy, FrameObjList::Filter, "old");
    copy.Assign(src);
    ASSERT_EQ(copy.texts().size(), 1u);
    ASSERT_EQ(copy.pictures().size(), 1u);
    EXPECT_TRUE(copy.filters().empty());
    auto* t = static_cast<RecordingObj*>(copy.texts()[0].get());
    EXPECT_NE(t, src.texts()[0].get());
    EXPECT_EQ(t->tag, 11);
    EXPECT_EQ(t->start, 5);
    auto* cp = static_cast<BmpFrameObj*>(copy.pictures()[0].get());
    EXPECT_EQ(cp->rect, (IntRect{1, 2, 3, 4}));
    EXPECT_EQ(cp->start, 7);
    // Changing the copy's pixels and start must not reach the source, so the picture bitmap is
    // duplicated rather than shared.
    cp->picture.setPixel(0, 0, 0);
    cp->start = 100;
    const auto* sp = static_cast<const BmpFrameObj*>(src.pictures()[0].get());
    EXPECT_EQ(sp->picture.pixel(0, 0), color32(9, 8, 7));
    EXPECT_EQ(sp->start, 7);
}

TEST_F(FrameObjTest, AssignRefusesAnObjectOfAnUnregisteredClass)
{
    FrameObjs src;
    // The picture list's registered class is BmpFrameObj, not RecordingObj, so this object cannot
    // be copied by Assign.
    addRecording(src, FrameObjList::Picture, "p");  // not a picture object
    FrameObjs copy;
    addRecording(copy, FrameObjList::Text, "keep");
    EXPECT_THROW(copy.Assign(src), std::logic_error);
    // The failing Assign leaves copy's existing contents in place.
    EXPECT_EQ(copy.texts().size(), 1u);
}

namespace {

// Object lists with two texts, a balloon, a picture and a filter.
void fillLists(FrameObjs& objs)
{
    addRecording(objs, FrameObjList::Text, "t1", 1, 2)->tag = 1;
    addRecording(objs, FrameObjList::Text, "t2", 3, 4)->tag = 2;
    addRecording(objs, FrameObjList::Balloon, "b", 5, 6)->tag = 3;
    auto p = std::make_unique<BmpFrameObj>();
    p->picture = Bitmap32(2, 2, color32(10, 20, 30, 40));
    // A negative left edge and a non-zero appear kind make the saved picture record differ from
    // default values, so the round trip checks them too.
    p->rect = {-1, 2, 30, 40};
    p->appearKind = 2;
    objs.AddObject(FrameObjList::Picture, std::move(p));
    addRecording(objs, FrameObjList::Filter, "f", 7, 8)->tag = 4;
}

// Serializes a whole FrameObjs into memory so two sets of lists can be compared by bytes.
std::vector<uint8_t> saved(const FrameObjs& objs)
{
    MemoryStream s;
    objs.SaveToStream(s);
    return s.data();
}

}  // namespace

TEST_F(FrameObjTest, ListsRecordRoundTripsByteForByte)
{
    RecordingKinds kinds;
    FrameObjs objs;
    fillLists(objs);
    const std::vector<uint8_t> bytes = saved(objs);

    MemoryStream s(bytes);
    FrameObjs read;
    g_calls.clear();
    read.LoadFromStream(s, kFormatVersion1010);
    // Nothing may remain: reading must consume exactly what saving wrote.
    EXPECT_EQ(s.remaining(), 0);
    // Every object read is prepared, filters included.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Prepare read1", "Prepare read2", "Prepare read3", "Prepare read4"}));
    EXPECT_EQ(read.texts().size(), 2u);
    EXPECT_EQ(read.balloons().size(), 1u);
    EXPECT_EQ(read.pictures().size(), 1u);
    EXPECT_EQ(read.filters().size(), 1u);
    EXPECT_EQ(saved(read), bytes);
}

TEST_F(FrameObjTest, EmptyListsWriteFourZeroCounts)
{
    FrameObjs objs;
    // Each of the four lists writes only its int32 count when empty: 4 × 4 = 16 zero bytes.
    EXPECT_EQ(saved(objs), std::vector<uint8_t>(16, 0));
}

TEST_F(FrameObjTest, OldFormatReadsTwoListsOnly)
{
    RecordingKinds kinds;
    MemoryStream s;
    // A text count of one, then one RecordingObj record of 44 bytes, then a zero count for the
    // second list.
    s.writeI32(1);
    RecordingObj t;
    t.tag = 5;
    t.SaveToStream(s);
    s.writeI32(0);
    s.writeI32(0x7EADBEEF);  // the next record of the file
    s.seek(0);
    FrameObjs objs;
    // With the older version only two counts are read, so the following int32 must still be there
    // afterwards.
    objs.LoadFromStream(s, kFormatVersion1000);
    ASSERT_EQ(objs.texts().size(), 1u);
    EXPECT_EQ(static_cast<RecordingObj*>(objs.texts()[0].get())->tag, 5);
    EXPECT_EQ(s.readI32(), 0x7EADBEEF);
}

TEST_F(FrameObjTest, ObjectsReadAreAppendedAndNegativeCountsReadNothing)
{
    RecordingKinds kinds;
    FrameObjs objs;
    addRecording(objs, FrameObjList::Text, "existing");
    MemoryStream s;
    s.writeI32(1);
    RecordingObj t;
    t.SaveToStream(s);
    // After one text, the remaining three counts are -5, 0 and the smallest int32; negative counts
    // are treated as zero, so no further bytes are expected.
    s.writeI32(-5);
    s.writeI32(0);
    s.writeI32(std::numeric_limits<int32_t>::min());
    s.seek(0);
    objs.LoadFromStream(s, kFormatVersion1010);
    EXPECT_EQ(s.remaining(), 0);
    ASSERT_EQ(objs.texts().size(), 2u);
    // The object read is appended after the one already present, not put in its place.
    EXPECT_EQ(static_cast<RecordingObj*>(objs.texts()[0].get())->name, "existing");
}

TEST_F(FrameObjTest, DamagedListsRecordFailsWholeAndChangesNothing)
{
    RecordingKinds kinds;
    FrameObjs good;
    fillLists(good);
    const std::vector<uint8_t> bytes = saved(good);

    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    // Every prefix of a valid record, field boundaries included.
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)});
    // Counts that the data cannot hold.
    for (int32_t count : {1, 2, 1000, std::numeric_limits<int32_t>::max()}) {
        MemoryStream s;
        s.writeI32(count);
        // 44 zero bytes hold exactly one RecordingObj record; with count 1 the next list count is
        // missing, and larger counts run out of objects.
        s.writeBytes(std::vector<uint8_t>(44, 0));
        cases.push_back({"text count " + std::to_string(count), s.data()});
    }
    {
        MemoryStream s;
        s.writeI32(0);
        s.writeI32(0);
        // Two zero counts, then a picture count far beyond the data that follows it.
        s.writeI32(0x10000000);
        cases.push_back({"picture count", s.data()});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameObjs objs;
        addRecording(objs, FrameObjList::Text, "kept");
        MemoryStream s(c.data);
        EXPECT_THROW(objs.LoadFromStream(s, kFormatVersion1010), StreamError);
        // Every failure leaves the single "kept" object: nothing read before the error is added.
        EXPECT_EQ(objs.count(), 1u);
    }
}

TEST_F(FrameObjTest, ListWithoutAKnownClassIsAnError)
{
    // With no text factory, a record holding a text cannot be turned into an object.
    KindGuard noText(FrameObjList::Text, nullptr);
    MemoryStream s;
    s.writeI32(1);
    FrameObj().SaveToStream(s);
    s.writeI32(0);
    s.seek(0);
    FrameObjs objs;
    try {
        objs.LoadFromStream(s, kFormatVersion1000);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        // The error message names the list it could not read.
        EXPECT_NE(std::string(e.what()).find("text"), std::string::npos);
    }
    // The failed read adds nothing, so the lists stay empty.
    EXPECT_TRUE(objs.empty());
}
