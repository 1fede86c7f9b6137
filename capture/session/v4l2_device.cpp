/*
 * Answers a V4L2 camera's questions directly: which capture formats, sizes and frame rates it
 * offers, what it is set to now, and which controls it has. Each public function opens the device
 * node for itself through Fd and closes it on return, so no state is shared between calls. Listing
 * walks three nested enumerations (formats, then frame sizes, then frame intervals) and turns each
 * combination FFmpeg can read into one VideoFormat. Enumeration runs against a V4l2Port, so the
 * same walk can answer from any port.
 */
#include "capture/session/v4l2_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zib::capture {

namespace {

class Fd : public V4l2Port {
public:
    // fd_ is -1 when open fails; callers check ok() before any ioctl.
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Retries only when a signal interrupts the call; any other failure comes back as -1 with
    // errno set, as from ioctl(2).
    int ioctl(unsigned long req, void* arg) const override
    {
        int r;
        do {
            r = ::ioctl(fd_, req, arg);
        } while (r < 0 && errno == EINTR);
        return r;
    }

private:
    int fd_;
};

// Reads the four bytes low byte first, so a code whose bytes are 'Y','U','Y','V' gives "YUYV";
// spaces and NULs are dropped and other unprintable bytes become '?'.
std::string fourccText(unsigned f)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = char((f >> (8 * i)) & 0xFF);
        if (c != ' ' && c != 0)
            s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Frame intervals are seconds per frame, so numerator and denominator swap into a rate: an
// interval of 1/30 gives rateNum 30, rateDen 1. When the driver reports no usable discrete
// interval, one entry with rate 0/1 is added, which text() prints without fps. A range whose
// minimum has a zero numerator adds nothing at all.
void addRates(const V4l2Port& fd, unsigned pixfmt, int w, int h, const std::string& name, const std::string& cc,
              std::vector<VideoFormat>& out)
{
    v4l2_frmivalenum iv{};
    iv.pixel_format = pixfmt;
    iv.width = unsigned(w);
    iv.height = unsigned(h);
    bool any = false;
    // The index rises until the ioctl fails, which ends the list.
    for (iv.index = 0; fd.ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
        // The first entry of a stepwise or continuous range already describes the whole range, so
        // the loop stops there.
        if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A range: offer its fastest rate.
            if (iv.stepwise.min.numerator > 0)
                out.push_back({name, cc, w, h, int(iv.stepwise.min.denominator), int(iv.stepwise.min.numerator)});
            any = true;
            break;
        }
        if (iv.discrete.numerator == 0)
            continue;
        out.push_back({name, cc, w, h, int(iv.discrete.denominator), int(iv.discrete.numerator)});
        any = true;
    }
    if (!any)
        out.push_back({name, cc, w, h, 0, 1});
}

}  // namespace

// The rate is rounded to three decimals and %g drops trailing zeros: 30000/1001 is 29.97002…, plus
// rounding gives 29970, printed as 29.97.
std::string VideoFormat::text() const
{
    char buf[128];
    if (rateNum > 0 && rateDen > 0) {
        const double fps = double(rateNum) / rateDen;
        std::snprintf(buf, sizeof buf, "%s %d x %d, %g fps", fourcc.c_str(), width, height,
                      double(int(fps * 1000 + 0.5)) / 1000);
    } else {
        std::snprintf(buf, sizeof buf, "%s %d x %d", fourcc.c_str(), width, height);
    }
    return buf;
}

// An empty result is what listV4l2Formats uses to leave a format out.
std::string inputFormatOfFourcc(unsigned f)
{
    switch (f) {
    case V4L2_PIX_FMT_YUYV: return "yuyv422";
    case V4L2_PIX_FMT_UYVY: return "uyvy422";
    case V4L2_PIX_FMT_YUV420: return "yuv420p";
    case V4L2_PIX_FMT_YUV422P: return "yuv422p";
    case V4L2_PIX_FMT_NV12: return "nv12";
    case V4L2_PIX_FMT_RGB24: return "rgb24";
    case V4L2_PIX_FMT_BGR24: return "bgr24";
    case V4L2_PIX_FMT_GREY: return "gray";
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return "mjpeg";
    case V4L2_PIX_FMT_H264: return "h264";
    default: return {};
    }
}

// A device that cannot be opened gives the same empty list as one with no formats.
std::vector<VideoFormat> listV4l2Formats(const std::string& device)
{
    Fd fd(device);
    if (!fd.ok())
        return {};
    return listV4l2Formats(fd);
}

// Results keep the device's order: formats, then their sizes, then the rates for each size.
std::vector<VideoFormat> listV4l2Formats(const V4l2Port& fd)
{
    std::vector<VideoFormat> out;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; fd.ioctl(VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        const std::string name = inputFormatOfFourcc(desc.pixelformat);
        if (name.empty())
            continue;
        const std::string cc = fourccText(desc.pixelformat);
        v4l2_frmsizeenum fs{};
        fs.pixel_format = desc.pixelformat;
        for (fs.index = 0; fd.ioctl(VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addRates(fd, desc.pixelformat, int(fs.discrete.width), int(fs.discrete.height), name, cc, out);
                continue;
            }
            // A range: offer the usual sizes inside it.
            static const int kSizes[][2] = {{160, 120}, {320, 240}, {640, 480}, {800, 600},
                                            {1024, 768}, {1280, 720}, {1920, 1080}};
            for (const auto& s : kSizes)
                if (unsigned(s[0]) >= fs.stepwise.min_width && unsigned(s[0]) <= fs.stepwise.max_width &&
                    unsigned(s[1]) >= fs.stepwise.min_height && unsigned(s[1]) <= fs.stepwise.max_height)
                    addRates(fd, desc.pixelformat, s[0], s[1], name, cc, out);
            break;
        }
    }
    return out;
}

// On open or G_FMT failure the default VideoFormat comes back (empty names, 0 x 0, rate 0/1). If
// G_PARM fails, the size is kept and the rate stays 0/1.
VideoFormat currentV4l2Format(const std::string& device)
{
    VideoFormat f;
    Fd fd(device);
    if (!fd.ok())
        return f;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (fd.ioctl(VIDIOC_G_FMT, &fmt) != 0)
        return f;
    f.inputFormat = inputFormatOfFourcc(fmt.fmt.pix.pixelformat);
    f.fourcc = fourccText(fmt.fmt.pix.pixelformat);
    f.width = int(fmt.fmt.pix.width);
    f.height = int(fmt.fmt.pix.height);
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (fd.ioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0) {
        f.rateNum = int(parm.parm.capture.timeperframe.denominator);
        f.rateDen = int(parm.parm.capture.timeperframe.numerator);
    }
    return f;
}

// Each query with the NEXT_CTRL flag returns the control after q.id, so the loop ends when the
// driver has none left. Disabled, read-only and non-integer, non-boolean, non-menu controls are
// skipped.
std::vector<VideoControl> listV4l2Controls(const std::string& device)
{
    std::vector<VideoControl> out;
    Fd fd(device);
    if (!fd.ok())
        return out;
    v4l2_queryctrl q{};
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (fd.ioctl(VIDIOC_QUERYCTRL, &q) == 0) {
        const unsigned id = q.id;
        // This must come before any continue; otherwise a skipped control would be queried again
        // forever.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        if (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY))
            continue;
        VideoControl c;
        c.id = id;
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(q.name),
                                   int(strnlen(reinterpret_cast<const char*>(q.name), sizeof q.name)));
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        c.step = int(q.step);
        c.defaultValue = q.default_value;
        if (q.type == V4L2_CTRL_TYPE_INTEGER) {
            c.kind = VideoControl::Kind::Integer;
        } else if (q.type == V4L2_CTRL_TYPE_BOOLEAN) {
            c.kind = VideoControl::Kind::Boolean;
        } else if (q.type == V4L2_CTRL_TYPE_MENU) {
            c.kind = VideoControl::Kind::Menu;
            // Each index from minimum to maximum gets one item, and an index the driver rejects
            // shows its number, so item positions line up with control values.
            for (int i = q.minimum; i <= q.maximum; ++i) {
                v4l2_querymenu m{};
                m.id = id;
                m.index = unsigned(i);
                if (fd.ioctl(VIDIOC_QUERYMENU, &m) == 0)
                    c.menuItems << QString::fromUtf8(reinterpret_cast<const char*>(m.name));
                else
                    c.menuItems << QString::number(i);
            }
        } else {
            continue;
        }
        v4l2_control v{};
        v.id = id;
        // If reading the current value fails, the default value is shown instead.
        c.value = fd.ioctl(VIDIOC_G_CTRL, &v) == 0 ? v.value : c.defaultValue;
        out.push_back(c);
    }
    return out;
}

// Opens the device for this one call; true only when S_CTRL succeeds.
bool setV4l2Control(const std::string& device, unsigned id, int value)
{
    Fd fd(device);
    if (!fd.ok())
        return false;
    v4l2_control v{};
    v.id = id;
    v.value = value;
    return fd.ioctl(VIDIOC_S_CTRL, &v) == 0;
}

}  // namespace zib::capture
