// Records the test camera (FFmpeg's lavfi colour pattern, paced in real time)
// at 640 x 480, 30 frames per second, to an AVI file with the MPEG-4 Part 2
// compressor, through the capture session, as the capture program does while
// its preview runs: the reading thread decodes and makes the preview
// picture, the recorder's writer thread encodes and writes.  The device ends
// after SECONDS, which ends the recording.  Compare with
//   ffmpeg -f lavfi -i "smptebars=size=640x480:rate=30/1:duration=SECONDS,format=yuyv422,realtime"
//          -c:v mpeg4 -q:v 4 -g 30 -y OUT.avi
// (bench_capture.sh runs both).
//
//   bench_capture OUT.avi [SECONDS]
#include "capture/session/codec_tables.h"
#include "capture/session/session_av.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace zib::capture;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.avi [SECONDS]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    AvCaptureSession session(true);
    session.setTestDeviceLifetime(seconds);
    session.selectVideoDevice(int(session.videoDeviceNames().size()) - 1);
    if (!session.setFormatByText("YUYV 640 x 480, 30 fps") || !session.setPreview(true)) {
        std::fprintf(stderr, "cannot open the test camera: %s\n", qPrintable(session.lastError()));
        return 1;
    }
    int previews = 0;
    QObject::connect(&session, &CaptureSession::frameReady, [&] {
        session.latestFrame();  // what the preview window takes
        ++previews;
    });
    ::unlink(argv[1]);
    RecordRequest r;
    r.path = argv[1];
    r.fd = ::open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    r.useAudio = false;
    int mpeg4 = -1;
    for (size_t i = 0; i < videoCompressors().size(); ++i)
        if (std::string(videoCompressors()[i].encoder) == "mpeg4")
            mpeg4 = int(i);
    r.videoCompressor = mpeg4;
    if (!session.startRecording(r)) {
        std::fprintf(stderr, "cannot record: %s\n", qPrintable(session.lastError()));
        return 1;
    }
    // The test camera ends after its lifetime, which ends the recording.
    QObject::connect(&session, &CaptureSession::recordingAborted, &app, &QCoreApplication::quit);
    QTimer::singleShot(int(seconds * 1000) + 5000, &app, &QCoreApplication::quit);
    app.exec();
    if (session.recording())
        session.stopRecording();
    std::printf("%lld frames written, %lld dropped, %d previews\n",
                static_cast<long long>(session.lastWrittenFrames()),
                static_cast<long long>(session.lastDroppedFrames()), previews);
    return 0;
}
