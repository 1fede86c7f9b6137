// The movie a production writes, pinned: the same basket gives the same
// frames at the same times in every format, and each decoded frame matches
// the frame that was composed for it within the codec's error.  Whatever
// the production does to be fast (threads, buffers, conversions), these
// figures stay.
#include "engine/writer/production.h"

#include "engine/cut_info.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_text.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zib {
namespace {

bool runFfmpeg(const QStringList& args)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        return false;
    QProcess p;
    p.start(ffmpeg, QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Peak signal to noise ratio of two pictures of one size over red, green
// and blue, in dB (99 for identical pictures).
double psnr(const Bitmap32& a, const Bitmap32& b)
{
    double sum = 0;
    const int64_t n = int64_t(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.pixel(x, y), q = b.pixel(x, y);
            for (int s : {0, 8, 16}) {
                const int d = int((p >> s) & 0xFF) - int((q >> s) & 0xFF);
                sum += d * d;
            }
        }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * 3 * double(n) / sum);
}

class ProductionMovie : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        made_ = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-q:v", "2", "-g",
                           "15", "-c:a", "pcm_s16le", "-ac", "2", dir_->filePath("a.mkv")}) &&
                runFfmpeg({"-f", "lavfi", "-i", "smptebars=size=320x240:rate=30:duration=2", "-c:v", "mpeg4",
                           "-q:v", "2", "-g", "15", "-an", dir_->filePath("b.avi")});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "no ffmpeg program";
    }

    // A clip with a sticker and a subtitle, a part of a clip without sound
    // that enters with a crossfade, and a picture cut.
    static std::vector<std::unique_ptr<CutInfo>> basket()
    {
        std::vector<std::unique_ptr<CutInfo>> cuts;
        auto a = std::make_unique<CutInfo>();
        a->kind = CutKind::Video;
        a->sourceFile = dir_->filePath("a.mkv").toStdString();
        a->end = 20'000'000;
        auto sticker = std::make_unique<BmpFrameObj>();
        sticker->picture = Bitmap32(40, 30, 0xA0FFFF00);
        sticker->picture.setDrawMode(DrawMode::Blend);
        sticker->rect = {20, 20, 100, 80};
        sticker->duration = 20'000'000;
        a->objects.AddObject(FrameObjList::Picture, std::move(sticker));
        auto text = std::make_unique<TextFrameObj>();
        text->text = "Subtitle";
        text->font.color = 0x00FFFFFF;
        text->rect = {20, 190, 300, 230};
        text->duration = 20'000'000;
        a->objects.AddText(std::move(text));
        cuts.push_back(std::move(a));

        auto b = std::make_unique<CutInfo>();
        b->kind = CutKind::Video;
        b->sourceFile = dir_->filePath("b.avi").toStdString();
        b->start = 5'000'000;
        b->end = 15'000'000;
        b->transitionEffect = 1;
        b->transitionSeconds = 1;
        cuts.push_back(std::move(b));

        auto still = std::make_unique<CutInfo>();
        still->kind = CutKind::Picture;
        still->picture = Bitmap32(160, 120, 0xFF2040C0);
        still->picture.fillRect(QRect(0, 0, 160, 40), 0xFFE0E020);
        still->end = 10'000'000;
        cuts.push_back(std::move(still));
        return cuts;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(ProductionMovie, SameFramesAtTheSameTimesWithinTheCodecsError)
{
    // The quality each format reached with the single-threaded production
    // (worst frame 32.5, 32.5, 32.5, 31.4, 32.4 dB; mean 36.3, 36.4, 36.4,
    // 36.4, 36.8 dB), less a margin for the codecs' own variation.
    struct Row {
        int format;
        double minPsnr;  // the worst frame may not be worse than this
        double meanPsnr;
    };
    const Row rows[] = {{0, 31.5, 35.8}, {1, 31.5, 35.8}, {2, 31.5, 35.8}, {3, 30.4, 35.9}, {4, 31.4, 36.3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        auto cuts = basket();
        std::vector<CutInfo*> raw;
        for (auto& c : cuts)
            raw.push_back(c.get());
        ProductionSettings s;
        s.outputPath = dir_->filePath(QString("movie") + av::formatExtension(row.format)).toStdString();
        s.format = row.format;
        s.width = 320;
        s.height = 240;
        s.bitRate = 1500;
        s.tempDir = dir_->path().toStdString();
        Production p;
        std::map<int64_t, Bitmap32> composed;  // by frame number
        std::vector<int64_t> times;
        p.onWritePosition = [&](WriteManager&, Bitmap32& frame, int64_t t) {
            times.push_back(t);
            composed[av::frameNumberOfTicks(t)] = frame;
        };
        const ProductionResult r = p.run(raw, s);
        ASSERT_TRUE(r.ok()) << r.message;

        // 60 frames of a, 30 of b, 30 of the picture, one per frame number
        // at 30 per second.
        ASSERT_EQ(times.size(), 120u);
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_EQ(av::frameNumberOfTicks(times[k]), int64_t(k)) << k;

        auto reader = av::ffmpegLibrary().openReader(s.outputPath);
        ASSERT_TRUE(reader);
        std::vector<int64_t> decodedTimes;
        double worst = 99, sum = 0;
        reader->copy(0, av::kMaxTicks,
                     [&](int64_t t, const Bitmap32& f) {
                         decodedTimes.push_back(t);
                         auto it = composed.find(av::frameNumberOfTicks(t));
                         if (it != composed.end() && f.width() == 320 && f.height() == 240) {
                             const double q = psnr(f, it->second);
                             worst = std::min(worst, q);
                             sum += q;
                         }
                         return 0;
                     },
                     nullptr);
        ASSERT_EQ(decodedTimes.size(), 120u);
        for (size_t k = 0; k < decodedTimes.size(); ++k)
            EXPECT_EQ(av::frameNumberOfTicks(decodedTimes[k]), int64_t(k)) << k;
        const double mean = sum / double(decodedTimes.size());
        EXPECT_GE(worst, row.minPsnr);
        EXPECT_GE(mean, row.meanPsnr);
    }
}

}  // namespace
}  // namespace zib
