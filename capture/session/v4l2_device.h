// What the capture program asks of a V4L2 camera directly: its picture
// formats and its adjustable controls.  Reading pictures goes through
// libavdevice.
#pragma once

#include "capture/session/capture_session.h"

#include <string>
#include <vector>

namespace zib::capture {

struct VideoFormat {
    std::string inputFormat;  // FFmpeg's name of the pixel or codec format ("yuyv422", "mjpeg")
    std::string fourcc;       // as the device names it ("YUYV")
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 1;  // frames per second as a fraction
    // "YUYV 640 x 480, 30 fps": the same text for the same format every time.
    std::string text() const;
};

// The ioctl(2) calls made of a device, so that a stand-in can answer them.
class V4l2Port {
public:
    virtual ~V4l2Port() = default;
    // 0 or -1 with errno, as ioctl(2).
    virtual int ioctl(unsigned long request, void* arg) const = 0;
};

// Formats of the device's capture queue in the device's order (formats
// FFmpeg cannot read are left out).
std::vector<VideoFormat> listV4l2Formats(const std::string& device);
std::vector<VideoFormat> listV4l2Formats(const V4l2Port& device);
// The format the device is set to now (empty inputFormat when unknown).
VideoFormat currentV4l2Format(const std::string& device);

std::vector<VideoControl> listV4l2Controls(const std::string& device);
bool setV4l2Control(const std::string& device, unsigned id, int value);

// FFmpeg's name for a V4L2 four-character code ("" when it has none).
std::string inputFormatOfFourcc(unsigned fourcc);

}  // namespace zib::capture
