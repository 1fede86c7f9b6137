// The picture formats of a V4L2 camera, listed through a stand-in device
// that answers the enumeration calls.
#include "capture/session/v4l2_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/videodev2.h>

using namespace zib::capture;

namespace {

struct Interval {
    unsigned num, den;
};

struct Size {
    unsigned w, h;
    std::vector<Interval> intervals;  // discrete frame intervals
    bool stepwiseRate = false;        // one stepwise range instead, from intervals[0]
};

struct Format {
    unsigned fourcc;
    std::vector<Size> sizes;  // discrete sizes
    bool stepwise = false;    // a range of sizes from sizes[0] to sizes[1]
};

class FakeCamera : public V4l2Port {
public:
    explicit FakeCamera(std::vector<Format> formats) : formats_(std::move(formats)) {}

    // Answers only the three enumeration requests, filling the caller's struct as a driver would.
    // Any index past the end, or an unknown format or buffer type, fails with EINVAL, which is how
    // an enumeration loop learns the list has ended.
    int ioctl(unsigned long request, void* arg) const override
    {
        switch (request) {
        case VIDIOC_ENUM_FMT: {
            auto* d = static_cast<v4l2_fmtdesc*>(arg);
            if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= formats_.size())
                return fail();
            d->pixelformat = formats_[d->index].fourcc;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            const Format* f = find(s->pixel_format);
            if (!f)
                return fail();
            if (f->stepwise) {
                if (s->index > 0)
                    return fail();
                s->type = V4L2_FRMSIZE_TYPE_STEPWISE;
                // The range runs from sizes[0] to sizes[1] in steps of 16 on both axes: for MJPEG
                // that is 320 x 240 to 800 x 600, so the listing may pick usual sizes such as 640
                // x 480 from inside it.
                s->stepwise = {f->sizes[0].w, f->sizes[1].w, 16, f->sizes[0].h, f->sizes[1].h, 16};
                return 0;
            }
            if (s->index >= f->sizes.size())
                return fail();
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete = {f->sizes[s->index].w, f->sizes[s->index].h};
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* iv = static_cast<v4l2_frmivalenum*>(arg);
            const Format* f = find(iv->pixel_format);
            if (!f)
                return fail();
            // A size range takes its rates from sizes[0], whatever size is asked. A discrete size
            // is matched exactly; an unknown size gets the empty Size, whose first interval
            // request already fails.
            const Size& s = f->stepwise ? f->sizes[0] : sizeOf(*f, iv->width, iv->height);
            if (s.stepwiseRate) {
                if (iv->index > 0)
                    return fail();
                iv->type = V4L2_FRMIVAL_TYPE_STEPWISE;
                iv->stepwise.min = {s.intervals[0].num, s.intervals[0].den};
                // A stepwise range's shortest interval is the one from intervals[0] (1/25 for
                // MJPEG, the fastest rate, giving 25 fps); the longest is fixed at one second per
                // frame.
                iv->stepwise.max = {1, 1};
                iv->stepwise.step = {1, 1};
                return 0;
            }
            if (iv->index >= s.intervals.size())
                return fail();
            iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            // The interval is seconds per frame, so 1001/30000 becomes 30000/1001 frames per
            // second, listed as 29.97 fps.
            iv->discrete = {s.intervals[iv->index].num, s.intervals[iv->index].den};
            return 0;
        }
        default:
            return fail();
        }
    }

private:
    // Sets errno before returning -1, matching the ioctl convention of -1 with the reason in
    // errno.
    static int fail()
    {
        errno = EINVAL;
        return -1;
    }
    // Returns the first format with this fourcc, or null so that the request fails.
    const Format* find(unsigned fourcc) const
    {
        for (const Format& f : formats_)
            if (f.fourcc == fourcc)
                return &f;
        return nullptr;
    }
    static const Size& sizeOf(const Format& f, unsigned w, unsigned h)
    {
        for (const Size& s : f.sizes)
            if (s.w == w && s.h == h)
                return s;
        // A static empty Size, so the returned reference outlives the call. With no intervals it
        // gives no rates, so the size is listed without fps.
        static const Size none{};
        return none;
    }
    std::vector<Format> formats_;
};

std::vector<std::string> textsOf(const std::vector<VideoFormat>& formats)
{
    std::vector<std::string> out;
    for (const VideoFormat& f : formats)
        out.push_back(f.text());
    return out;
}

}  // namespace

TEST(V4l2Formats, ListedInTheDevicesOrderWithTheirRates)
{
    const FakeCamera camera({
        // Discrete sizes: each rate of each size; a size without rates once.
        {V4L2_PIX_FMT_YUYV, {{640, 480, {{1, 30}, {1, 15}}}, {320, 240, {}}}},
        // A format FFmpeg cannot read is left out.
        {v4l2_fourcc('X', 'X', 'X', 'X'), {{640, 480, {{1, 30}}}}},
        // A range of sizes: the usual sizes inside it, at the fastest rate of
        // a range of rates.
        {V4L2_PIX_FMT_MJPEG, {{320, 240, {{1, 25}}, true}, {800, 600, {}}}, true},
        // A rate that is no whole number.
        {V4L2_PIX_FMT_NV12, {{1280, 720, {{1001, 30000}}}}},
    });
    const std::vector<VideoFormat> formats = listV4l2Formats(camera);
    // Order follows the device: formats by index, then sizes, then each size's rates. The
    // unreadable XXXX format leaves no entry.
    EXPECT_EQ(textsOf(formats), (std::vector<std::string>{
                                    "YUYV 640 x 480, 30 fps",
                                    "YUYV 640 x 480, 15 fps",
                                    "YUYV 320 x 240",
                                    "MJPG 320 x 240, 25 fps",
                                    "MJPG 640 x 480, 25 fps",
                                    "MJPG 800 x 600, 25 fps",
                                    "NV12 1280 x 720, 29.97 fps",
                                }));
    // Checked before the indexed lookups below, so a short list stops the test instead of reading
    // past the end.
    ASSERT_EQ(formats.size(), 7u);
    EXPECT_EQ(formats[0].inputFormat, "yuyv422");
    EXPECT_EQ(formats[0].rateNum, 30);
    EXPECT_EQ(formats[0].rateDen, 1);
    // A size without rates reports rateNum 0.
    EXPECT_EQ(formats[2].rateNum, 0);
    EXPECT_EQ(formats[3].inputFormat, "mjpeg");
    EXPECT_EQ(formats[6].inputFormat, "nv12");
    EXPECT_EQ(formats[6].rateNum, 30000);
    EXPECT_EQ(formats[6].rateDen, 1001);
}

TEST(V4l2Formats, ADeviceThatListsNothingGivesNoFormats)
{
    EXPECT_TRUE(listV4l2Formats(FakeCamera({})).empty());
    // A device path that cannot be opened yields an empty list, like a device that lists nothing.
    EXPECT_TRUE(listV4l2Formats(std::string("/nonexistent/video9")).empty());
}
