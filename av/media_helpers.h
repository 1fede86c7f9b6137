// Thumbnail grab and the HTTP proxy of the upload.
#pragma once

#include "av/zibav.h"

#include <cstdint>
#include <string>

namespace zib {

// One frame of a video file as a picture.  timeMs is in milliseconds; a
// negative value asks for the middle of the file, cut down to a whole second.
// width and height give the size of the picture (the frame is stretched to
// it); when either is 0 the video's own size is used.  The picture is empty
// afterwards when no frame could be taken; nothing is reported otherwise.
void GrabFrameWithMediaDet(const std::string& path, int64_t timeMs, Bitmap32& picture, int32_t width,
                           int32_t height, av::Library& library = av::ffmpegLibrary());

// The proxy that the user set in the program's settings: the server text
// (one "host:port" for every protocol, or entries "protocol=host:port"
// separated by ";") and whether it is switched on.
struct ProxySettings {
    std::string server;
    bool enabled = false;
};

// Finds the HTTP proxy in a server text: the first entry without a protocol,
// or the first "http=" entry (protocol in any case).  The port is 80 when it
// is missing or not a number from 1 to 65535.  True with host and port set;
// false, leaving both untouched, when no entry names an HTTP proxy.
bool ParseProxyServer(const std::string& server, std::string& host, int32_t& port);

// The proxy to use: from the settings when given (false when switched off or
// empty), otherwise from the environment (http_proxy, then HTTP_PROXY, as
// "[http://][user:password@]host[:port][/]").
bool ReadProxy(std::string& host, int32_t& port, const ProxySettings* settings = nullptr);

// Gives the proxy that ReadProxy finds to a libcurl easy handle (CURLOPT_PROXY
// and CURLOPT_PROXYPORT); leaves the handle as it is when there is none.
// Returns whether a proxy was set.
bool ApplyProxy(void* curlEasyHandle, const ProxySettings* settings = nullptr);

}  // namespace zib
