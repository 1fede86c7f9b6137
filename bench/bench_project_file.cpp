// Opening and saving a large project: 200 cuts (197 video cuts with 320 x
// 240 thumbnails, a cover, a picture cut and an ending) with 1,000 overlay
// objects of all four kinds, a logo and a border.
//
//   bench_project_file FOLDER [RUNS]   writes FOLDER/bench.vprj, then times
//                                      RUNS saves and RUNS opens (median),
//                                      and how much of a save is building
//                                      the bytes (into no file at all)
//   bench_project_file FOLDER save|open  one save or one open (for outside
//                                      timing tools)
//   bench_project_file FOLDER paths [N]  FOLDER/paths.vprj: one cut, a file list that
//                                      holds N paths (every tenth one a
//                                      repeat, default 40,000); median of 5
//                                      opens
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "platform/stream.h"
#include "tools/project/sample_project.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace zib;

namespace {

void makeEdit(EditModel& m)
{
    sample::fillEdit(m, 197, 1, 320, 240);  // 788 objects
    int objects = 0;
    for (const CutInfo* c : m.basket.list()) objects += int(c->objects.count());
    for (int i = 0; objects < 1000; ++i, ++objects) {
        CutInfo* cut = m.basket.at(1 + i % 197);
        auto t = std::make_unique<TextFrameObj>();
        t->start = cut->start;
        t->duration = 10'000'000;
        t->text = "추가 자막 " + std::to_string(i);
        t->rect = {20, 20, 300, 60};
        cut->objects.AddText(std::move(t));
    }
}

// Takes the bytes and throws them away: saving into it times the building
// of the records alone, without the file.
class Discard : public Stream {
public:
    size_t read(void*, size_t) override { return 0; }
    void write(const void*, size_t n) override { size_ += int64_t(n); }
    int64_t position() const override { return size_; }
    void seek(int64_t) override { throw StreamError("cannot seek"); }
    int64_t size() const override { return size_; }

private:
    int64_t size_ = 0;
};

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

// Opening a project with a long file list: the repeated paths are dropped
// while it is read.
int benchPaths(const QString& path, int n)
{
    EditModel edit;
    sample::fillEdit(edit, 1, 0, 8, 6);
    edit.videoPaths.clear();
    for (int i = 0; i < n; ++i) {
        const int file = i % 10 == 9 ? i - 5 : i;
        edit.videoPaths.push_back("/home/user/동영상/촬영 " + std::to_string(file / 100) + "/clip" +
                                  std::to_string(file) + ".avi");
    }
    QString error;
    if (!WriteProjectFile(path, edit, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::vector<double> open;
    size_t kept = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t = std::chrono::steady_clock::now();
        EditModel loaded;
        if (!ReadProjectFile(path, loaded, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        open.push_back(seconds(t));
        kept = loaded.videoPaths.size();
    }
    std::sort(open.begin(), open.end());
    std::printf("project of %d paths (%zu different), %lld bytes: open %.3f s (median of 5)\n", n, kept,
                (long long)QFileInfo(path).size(), open[open.size() / 2]);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS|save|open|paths [N]]\n", argv[0]);
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath("bench.vprj");
    const std::string mode = argc > 2 ? argv[2] : "5";

    if (mode == "paths")
        return benchPaths(QDir(QString::fromLocal8Bit(argv[1])).filePath("paths.vprj"),
                          argc > 3 ? std::max(1, std::atoi(argv[3])) : 40000);

    EditModel edit;
    QString error;
    if (mode != "open") makeEdit(edit);
    if (mode == "save") return WriteProjectFile(path, edit, &error) ? 0 : 1;
    if (mode == "open") {
        EditModel loaded;
        return ReadProjectFile(path, loaded, &error) ? 0 : 1;
    }

    const int runs = std::max(1, std::atoi(mode.c_str()));
    std::vector<double> save, open, build;
    for (int i = 0; i < runs; ++i) {
        auto t = std::chrono::steady_clock::now();
        Discard bytes;
        SaveProject(bytes, edit);
        build.push_back(seconds(t));
        t = std::chrono::steady_clock::now();
        if (!WriteProjectFile(path, edit, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        save.push_back(seconds(t));
        t = std::chrono::steady_clock::now();
        EditModel loaded;
        if (!ReadProjectFile(path, loaded, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        open.push_back(seconds(t));
    }
    std::sort(save.begin(), save.end());
    std::sort(open.begin(), open.end());
    std::sort(build.begin(), build.end());
    int objects = 0;
    for (const CutInfo* c : edit.basket.list()) objects += int(c->objects.count());
    const double saved = save[save.size() / 2], built = build[build.size() / 2];
    std::printf("project of %d cuts, %d objects, %lld bytes: save %.3f s, open %.3f s (median of %d)\n",
                edit.basket.count(), objects, (long long)QFileInfo(path).size(), saved, open[open.size() / 2], runs);
    // The rest of a save is writing the file: write, flush to the disk, rename.
    std::printf("save: building the bytes %.3f s, writing them %.3f s (%.0f%% of the save)\n", built,
                std::max(0.0, saved - built), saved > 0 ? 100.0 * std::max(0.0, saved - built) / saved : 0.0);
    return 0;
}
