#include "editor/model/project_file.h"

#include "editor/content_export.h"
#include "editor/model/edit_model.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_text.h"
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/codepage.h"
#include "platform/font.h"
#include "platform/stream.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_set>

#include <unistd.h>

namespace zib {

namespace {

// Fewest bytes any cut record takes: kind, effect, seconds, the smallest BMP
// image (file header and a 12-byte core header), start, end, an empty
// source file, the check byte, the ending count and the object counts; from
// 0x1010 on also rotation and the two flips and two more object counts.
int64_t minCutRecordSize(int32_t version)
{
    const int64_t common = 3 * 4 + (14 + 12) + 2 * 8 + 4 + 1 + 4 + 2 * 4;
    return version >= kFormatVersion1010 ? common + 4 + 1 + 1 + 2 * 4 : common;
}

constexpr int64_t kMinStreamString = 4;

const char* const kBorderLeftOut =
    "프로젝트 파일에 저장된 테두리 그림이 손상되어 읽을 수 없습니다.\r\n\r\n"
    "테두리를 뺀 나머지 내용을 열었습니다. 테두리가 필요하면 다시 넣어 주십시오.";

QString cutPart(int32_t index, int32_t count)
{
    return QStringLiteral("%1번째 컷 (모두 %2개)").arg(index + 1).arg(count);
}

// Runs one step of reading; any failure inside becomes a ProjectError that
// names the part.
template <class F>
void step(Stream& s, const QString& part, F&& f)
{
    const int64_t at = s.position();
    try {
        f();
    } catch (const ProjectError&) {
        throw;
    } catch (const StreamError& e) {
        throw ProjectError(part, e.what(), at);
    } catch (const std::length_error& e) {
        throw ProjectError(part, e.what(), at);
    } catch (const std::bad_alloc&) {
        throw ProjectError(part, "not enough memory", at);
    }
}

// A count read from the file, checked against the bytes left: each entry
// takes at least minEntry bytes.  Negative counts read nothing.
int32_t readCount(Stream& s, int64_t minEntry, const char* what)
{
    const int32_t n = s.readI32();
    if (n <= 0) return 0;
    if (int64_t(n) * minEntry > s.remaining())
        throw StreamError(std::string(what) + " count " + std::to_string(n) + " exceeds the data left");
    return n;
}

std::vector<std::string> readStrings(Stream& s, int32_t n)
{
    std::vector<std::string> out;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) out.push_back(ReadStreamString(s));
    return out;
}

// The length of the BMP file image at `at` as its file header states it, or
// -1 when there is no file header or the length does not fit the stream.
int64_t statedImageLength(Stream& s, int64_t at)
{
    constexpr int64_t kFileHeader = 14;
    s.seek(at);
    uint8_t header[kFileHeader];
    if (s.remaining() < kFileHeader || s.read(header, sizeof header) != sizeof header) return -1;
    if (header[0] != 'B' || header[1] != 'M') return -1;
    const int64_t length = int64_t(header[2]) | int64_t(header[3]) << 8 | int64_t(header[4]) << 16 |
                           int64_t(header[5]) << 24;
    if (length < kFileHeader || length > s.size() - at) return -1;
    return length;
}

// The file being saved, as a stream: records are gathered in a buffer of
// its own and go to the file a buffer at a time, so the whole project is
// never held in memory.  Only writing is possible.
class SaveFileStream : public Stream {
public:
    explicit SaveFileStream(QSaveFile& file) : file_(file) { buffer_.reserve(kBuffer); }

    size_t read(void*, size_t) override { return 0; }
    void write(const void* src, size_t n) override
    {
        if (buffer_.size() + n > kBuffer)
            flush();
        const auto* p = static_cast<const char*>(src);
        if (n >= kBuffer)
            put(p, n);
        else
            buffer_.insert(buffer_.end(), p, p + n);
        written_ += int64_t(n);
    }
    int64_t position() const override { return written_; }
    void seek(int64_t) override { throw StreamError("a file being saved cannot seek"); }
    int64_t size() const override { return written_; }

    // Hands what is buffered to the file; throws StreamError when it fails.
    void flush()
    {
        put(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr size_t kBuffer = size_t(1) << 20;

    void put(const char* p, size_t n)
    {
        while (n > 0) {
            const qint64 done = file_.write(p, qint64(n));
            if (done <= 0)
                throw StreamError(file_.errorString().toStdString());
            p += done;
            n -= size_t(done);
        }
    }

    QSaveFile& file_;
    std::vector<char> buffer_;
    int64_t written_ = 0;
};

float saneVolume(float v)
{
    if (std::isnan(v)) return 1.0f;
    return std::clamp(v, 0.0f, 2.0f);
}

ProjectReadNotes readFrame(Stream& s, EditModel& m, int32_t version)
{
    ProjectReadNotes notes;
    step(s, QStringLiteral("파일 머리 (출력 설정)"), [&] {
        s.readI32();  // the version; the caller chose the layout
        m.settings.width = s.readI32();
        m.settings.height = s.readI32();
        m.settings.bitRate = s.readI32();
        m.settings.codec = s.readI32();
    });

    step(s, QStringLiteral("동영상 파일 목록"), [&] {
        const int32_t n = readCount(s, kMinStreamString, "path");
        // Each path once, at its first place; a set keeps this linear for
        // lists of tens of thousands of files.
        std::unordered_set<std::string> seen(m.videoPaths.begin(), m.videoPaths.end());
        seen.reserve(seen.size() + size_t(n));
        for (std::string& p : readStrings(s, n))
            if (seen.insert(p).second)
                m.videoPaths.push_back(std::move(p));
    });

    int32_t cuts = 0;
    step(s, QStringLiteral("컷의 수"), [&] { cuts = readCount(s, minCutRecordSize(version), "cut"); });
    for (int32_t i = 0; i < cuts; ++i) {
        step(s, cutPart(i, cuts), [&] {
            auto cut = std::make_unique<CutInfo>();
            cut->LoadFromStream(s, version);
            m.basket.Append(std::move(cut));
        });
    }

    step(s, QStringLiteral("로고"), [&] { m.logo.LoadFromStream(s); });

    step(s, QStringLiteral("테두리 그림"), [&] {
        if (s.readI32() == 0) return;
        const int64_t at = s.position();
        try {
            m.border = readBitmapStream(s, nullptr, &m.borderAsRead);
            m.border.setDrawMode(DrawMode::Blend);
        } catch (const StreamError&) {
            // A picture that cannot be decoded is left out; its file header
            // says where it ends, and the rest of the edit follows there.
            // Without that length the rest cannot be found: the file fails.
            const int64_t length = statedImageLength(s, at);
            if (length < 0) throw;
            s.seek(at + length);
            m.border = Bitmap32();
            notes.borderDropped = true;
        }
    });

    step(s, QStringLiteral("배경음악 목록"), [&] {
        if (version >= kFormatVersion1010) {
            const int32_t k = readCount(s, kMinStreamString, "music");
            m.musicFiles = readStrings(s, k);
        } else {
            m.musicFiles.push_back(ReadStreamString(s));
        }
    });

    step(s, QStringLiteral("음량"), [&] {
        const float music = s.readF32();
        const float clip = s.readF32();
        m.musicVolume = saneVolume(music);
        m.clipVolume = saneVolume(clip);
    });
    m.settings.chosen = true;
    return notes;
}

}  // namespace

void SaveProject(Stream& s, EditModel& model)
{
    auto count = [](size_t n, const char* what) {
        if (n > size_t(std::numeric_limits<int32_t>::max())) throw StreamError(std::string("too many ") + what);
        return int32_t(n);
    };
    s.writeI32(kProjectVersion);
    s.writeI32(model.settings.width);
    s.writeI32(model.settings.height);
    s.writeI32(model.settings.bitRate);
    s.writeI32(model.settings.codec);

    s.writeI32(count(model.videoPaths.size(), "paths"));
    for (const std::string& p : model.videoPaths) WriteStreamString(s, p);

    s.writeI32(count(size_t(model.basket.count()), "cuts"));
    for (const CutInfo* cut : model.basket.list()) cut->SaveToStream(s);

    model.logo.SaveToStream(s);

    const bool border = !model.border.empty();
    s.writeI32(border ? 1 : 0);
    model.border.setDrawMode(DrawMode::Blend);
    if (border) writeBitmapStream(s, model.border, 32, &model.borderAsRead);

    s.writeI32(count(model.musicFiles.size(), "music paths"));
    for (const std::string& p : model.musicFiles) WriteStreamString(s, p);

    s.writeF32(model.musicVolume);
    s.writeF32(model.clipVolume);
}

std::vector<std::string> PathsOutsideCodePage(const EditModel& model)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> named;
    auto check = [&](const std::string& path) {
        if (!fitsAnsi(path) && named.insert(path).second)
            out.push_back(path);
    };
    for (const std::string& p : model.videoPaths) check(p);
    for (const CutInfo* cut : model.basket.list()) {
        check(cut->sourceFile);
        for (const FrameObjPtr& obj : cut->objects.balloons())
            if (const auto* balloon = dynamic_cast<const BalloonFrameObj*>(obj.get()))
                check(balloon->contentPath);
    }
    for (const std::string& p : model.musicFiles) check(p);
    return out;
}

namespace {

// The characters of a text that the code page cannot hold, each once.  The
// text is walked as it is held, so that a byte kept from the file (which a
// QString would show as U+FFFD) counts as held.
QStringList charactersOutsideCodePage(const std::string& text)
{
    QStringList lost;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = std::min(text.size() - i, size_t(lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4));
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = k;
        const std::string ch = text.substr(i, length);
        i += length;
        if (fitsAnsi(ch))
            continue;
        const QString shown = QString::fromStdString(ch);
        if (!lost.contains(shown))
            lost << shown;
    }
    return lost;
}

// The file name at the end of a path written here or on Windows.
std::string lastPathPart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFile(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile(); }

}  // namespace

namespace {

// A text of the edit with where it is, and whether it is the name of a font
// kept in a font record.
struct PlacedText {
    QString place;
    std::string text;
    bool recordFontName = false;
};

// Every text and font name of the edit, in file order: the cuts' ending
// records, subtitles and balloons, then the logo's texts.
std::vector<PlacedText> placedTexts(const EditModel& model)
{
    std::vector<PlacedText> out;
    const QString ofFont = QStringLiteral("%1의 글꼴");
    int c = 0;
    for (const CutInfo* cut : model.basket.list()) {
        const QString atCut = QStringLiteral("%1번째 컷, ").arg(++c);
        int n = 0;
        for (const EndingObjPtr& e : cut->endings) {
            const QString ending = atCut + QStringLiteral("엔딩 %1의 ").arg(++n);
            out.push_back({ending + QStringLiteral("제목"), e->title});
            out.push_back({ending + QStringLiteral("내용"), e->content});
            out.push_back({ending + QStringLiteral("제목 글꼴"), e->titleFont.name, true});
            out.push_back({ending + QStringLiteral("내용 글꼴"), e->contentFont.name, true});
        }
        n = 0;
        for (const FrameObjPtr& obj : cut->objects.texts()) {
            const QString subtitle = atCut + QStringLiteral("자막 %1").arg(++n);
            if (const auto* t = dynamic_cast<const TextFrameObj*>(obj.get())) {
                out.push_back({subtitle, t->text});
                out.push_back({ofFont.arg(subtitle), t->font.name, true});
            }
        }
        n = 0;
        for (const FrameObjPtr& obj : cut->objects.balloons()) {
            const QString balloon = atCut + QStringLiteral("말풍선 %1").arg(++n);
            if (const auto* b = dynamic_cast<const BalloonFrameObj*>(obj.get())) {
                out.push_back({balloon, b->GetText()});
                out.push_back({ofFont.arg(balloon), b->fontName});
            }
        }
    }
    int n = 0;
    for (const LogoItemPtr& item : model.logo.items) {
        ++n;
        if (const auto* t = dynamic_cast<const TextLogo*>(item.get())) {
            const QString logo = QStringLiteral("로고 글자 %1").arg(n);
            out.push_back({logo, t->text});
            out.push_back({ofFont.arg(logo), t->fontName});
        }
    }
    return out;
}

}  // namespace

std::vector<TextOutsideCodePage> TextsOutsideCodePage(const EditModel& model)
{
    std::vector<TextOutsideCodePage> out;
    for (const PlacedText& t : placedTexts(model))
        if (!fitsAnsi(t.text))
            out.push_back({t.place, t.text, charactersOutsideCodePage(t.text)});
    return out;
}

std::vector<FontNameCut> FontNamesCut(const EditModel& model)
{
    std::vector<FontNameCut> out;
    for (const PlacedText& t : placedTexts(model)) {
        if (!t.recordFontName || toAnsi(t.text).size() <= LogFontA::kMaxFaceBytes)
            continue;
        // What the record keeps, as the reader gives it back.
        LogFontA kept;
        kept.setFaceUtf8(t.text);
        out.push_back({t.place, t.text, kept.faceUtf8()});
    }
    return out;
}

int FindBuiltInBalloons(EditModel& model, const std::string& contentFolder)
{
    if (contentFolder.empty())
        return 0;
    int found = 0;
    for (CutInfo* cut : model.basket.list()) {
        for (const FrameObjPtr& obj : cut->objects.balloons()) {
            auto* b = dynamic_cast<BalloonFrameObj*>(obj.get());
            if (!b || b->contentPath.empty() || isFile(b->contentPath))
                continue;
            const QString name = QString::fromStdString(lastPathPart(b->contentPath));
            for (const int number : kBuiltInBalloonNumbers) {
                const std::string builtIn = BuiltInBalloonName(number);
                const std::string here = contentFolder + "/" + builtIn;
                // Names from Windows may come in any case.
                if (name.compare(QString::fromStdString(builtIn), Qt::CaseInsensitive) != 0 || !isFile(here))
                    continue;
                b->contentPath = here;
                b->Prepare();
                ++found;
                break;
            }
        }
    }
    return found;
}

ProjectReadNotes LoadProject(Stream& s, EditModel& into) { return readFrame(s, into, kFormatVersion1010); }

ProjectReadNotes LoadProjectOld(Stream& s, EditModel& into) { return readFrame(s, into, kFormatVersion1000); }

ProjectReadNotes ReadProject(Stream& s, EditModel& into)
{
    const int64_t start = s.position();
    int32_t version = 0;
    step(s, QStringLiteral("파일 머리 (출력 설정)"), [&] { version = s.readI32(); });
    s.seek(start);
    return version == kProjectVersionOld ? LoadProjectOld(s, into) : LoadProject(s, into);
}

bool ReadProjectFile(const QString& path, EditModel& into, QString* error, QString* details, QString* notice)
{
    auto fail = [&](const QString& text, const QString& more) {
        if (error) *error = text;
        if (details) *details = more;
        return false;
    };
    std::unique_ptr<FileStream> file;
    try {
        file = std::make_unique<FileStream>(QFile::encodeName(path).toStdString(), FileStream::Mode::Read);
    } catch (const StreamError& e) {
        return fail(QStringLiteral("프로젝트 파일을 열 수 없습니다.\r\n\r\n%1").arg(path), QString::fromUtf8(e.what()));
    }
    try {
        const ProjectReadNotes notes = ReadProject(*file, into);
        if (notice)
            *notice = notes.borderDropped ? QString::fromUtf8(kBorderLeftOut) : QString();
    } catch (const ProjectError& e) {
        return fail(QStringLiteral("프로젝트 파일이 손상되었거나 중간에 잘려 열 수 없습니다.\r\n\r\n%1\r\n\r\n손상된 "
                                   "부분: %2")
                        .arg(path, e.part()),
                    QStringLiteral("%1 (byte %2)").arg(QString::fromUtf8(e.what())).arg(e.offset()));
    }
    return true;
}

bool WriteProjectFile(const QString& path, EditModel& model, QString* error, QString* details)
{
    auto fail = [&](const QString& more) {
        if (error) *error = QStringLiteral("프로젝트 파일을 저장하지 못했습니다.\r\n\r\n%1\r\n\r\n"
                                           "저장할 폴더에 쓸 수 있는지, 디스크에 빈 공간이 충분한지 확인해 주십시오.")
                                .arg(path);
        if (details) *details = more;
        return false;
    };
    // The records go straight into the file; the file written so far is
    // not yet in the target's place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    try {
        SaveFileStream out(file);
        SaveProject(out, model);
        out.flush();
    } catch (const std::exception& e) {
        file.cancelWriting();
        return fail(QString::fromUtf8(e.what()));
    }
    // On the disk before the rename, so a crash cannot leave an empty file.
    if (!file.flush() || (file.handle() >= 0 && ::fsync(file.handle()) != 0)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

}  // namespace zib
