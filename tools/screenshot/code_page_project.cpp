// Writes a project file whose texts hold code page 949 as a file made on
// Windows holds it, for check_kinemark_code_page.sh: a video cut of CLIP with
// a subtitle "앞㉾뒤" over "?가" (the postal mark A2 E8, and a pair of the
// user-defined rows before a syllable), and an ending cut whose entry is
// titled "가㉾" with the same two lines for its content.
//
//   zib_code_page_project CLIP OUT.vprj
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "engine/objects/obj_text.h"
#include "engine/util_common.h"
#include "platform/stream.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

using namespace zib;

namespace {

// A text as the project reader takes it from a file holding these bytes.
std::string fromFile(const std::string& bytes)
{
    MemoryStream field;
    field.writeI32(int32_t(bytes.size()));
    field.write(bytes.data(), bytes.size());
    field.seek(0);
    return ReadStreamString(field);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLIP OUT.vprj\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    constexpr int64_t kSecond = 10'000'000;
    const std::string lines = "\xBE\xD5\xA2\xE8\xB5\xDA\r\n\xC9\xA1\xB0\xA1";  // 앞㉾뒤, then C9 A1 and 가

    EditModel m;
    m.settings = {0, 1000, 640, 480, true};
    m.videoPaths = {argv[1]};
    auto video = std::make_unique<CutInfo>();
    video->kind = CutKind::Video;
    video->sourceFile = argv[1];
    video->end = 3 * kSecond;
    video->checked = true;
    video->picture = Bitmap32(80, 60, color32(40, 80, 120));
    auto subtitle = std::make_unique<TextFrameObj>();
    subtitle->text = fromFile(lines);
    subtitle->rect = {120, 120, 520, 300};
    subtitle->duration = 3 * kSecond;
    subtitle->font.name = "굴림";
    subtitle->font.color = 0x000000;
    video->objects.AddText(std::move(subtitle));
    m.basket.Append(std::move(video));

    auto ending = std::make_unique<CutInfo>();
    ending->kind = CutKind::Ending;
    ending->end = 5 * kSecond;
    ending->checked = true;
    ending->picture = Bitmap32(640, 480, color32(20, 20, 60));
    auto entry = std::make_unique<EndingObj>();
    entry->title = fromFile("\xB0\xA1\xA2\xE8");  // 가㉾
    entry->content = fromFile("\xC9\xA1\xB0\xA1\r\n\xBE\xD5\xA2\xE8\xB5\xDA");
    entry->titleFont.name = entry->contentFont.name = "굴림";
    entry->titleFont.height = entry->contentFont.height = 28;
    entry->titleFont.color = 0x00FFFF;
    entry->contentFont.color = 0xFFFFFF;
    ending->AddEnding(std::move(entry));
    m.basket.Append(std::move(ending));

    QString error;
    if (!WriteProjectFile(QString::fromLocal8Bit(argv[2]), m, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
