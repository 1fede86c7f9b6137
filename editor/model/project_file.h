// The project file (".vprj"): a whole edit kept so that it can be opened and
// edited again.  Little-endian fields, one after the other:
//
//   version      int32   0x1010 when written; 0x1000 marks the older layout
//   width, height, bit rate, codec                 int32 each
//   path count n, then n stream strings            the file list
//   cut count m, then m cut records                the basket, in the cut
//                                                  record layout of the version
//   logo record
//   border flag  int32, then (flag != 0) a 32-bit BMP file image
//   music        0x1010: int32 count k and k stream strings;
//                0x1000: exactly one stream string
//   music volume, clip volume                      float32 each
//
// Any first int32 other than 0x1000 is read with the 0x1010 layout.  The
// format has no length or checksum, so the readers check every count and
// length against the bytes left before they allocate anything, and read
// into a model of their own: a damaged or truncated file fails whole with a
// ProjectError that says which part is damaged, and the edit on screen is
// not touched.  The one exception is a border picture that cannot be
// decoded but whose file header says where it ends: the edit opens without
// a border, and the reader says so.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zib {

class Stream;
struct EditModel;

constexpr int32_t kProjectVersion = 0x1010;
constexpr int32_t kProjectVersionOld = 0x1000;

class ProjectError : public std::runtime_error {
public:
    ProjectError(const QString& part, const std::string& reason, int64_t offset)
        : std::runtime_error(reason), part_(part), offset_(offset)
    {
    }
    // The part of the file that is damaged, in words for the user (Korean).
    const QString& part() const { return part_; }
    // Where in the file reading stopped.
    int64_t offset() const { return offset_; }

private:
    QString part_;
    int64_t offset_;
};

// What a reader left out of an edit that it read all the same.
struct ProjectReadNotes {
    // The border picture could not be decoded; the edit has no border.
    bool borderDropped = false;
};

// Writes the edit as a version 0x1010 frame.  Sets the border picture's draw
// mode to blend (the only change to the model).
void SaveProject(Stream& s, EditModel& model);

// The paths of the edit that the file cannot hold, because the ANSI code
// page has no place for some of their characters (they would be written as
// '?' and the files not found again): the file list, the cuts' source files,
// the balloons' content files and the music, each path once, in file order.
std::vector<std::string> PathsOutsideCodePage(const EditModel& model);

// A text of the edit that the file cannot hold in full, for the same reason.
struct TextOutsideCodePage {
    // Where it is, in words for the user (Korean): "2번째 컷, 자막 1",
    // "2번째 컷, 말풍선 1의 글꼴", "로고 글자 1".
    QString place;
    std::string text;  // the text as the edit holds it (UTF-8)
    // Its characters that would be written as '?', each once, in order.
    QStringList lost;
};

// Every other text of the edit that the file cannot hold: the cuts' ending
// records (titles, contents and their fonts' names), subtitles and balloons
// (texts and font names), then the logo's texts and font names, in file
// order.
std::vector<TextOutsideCodePage> TextsOutsideCodePage(const EditModel& model);

// A font whose name the file keeps only in part: a font record holds at
// most LogFontA::kMaxFaceBytes bytes of its face name in the ANSI code page,
// so the edit reopens with the name cut (and the face may not be found).
struct FontNameCut {
    // Where it is, in words for the user (Korean): "2번째 컷, 자막 1의 글꼴",
    // "1번째 컷, 엔딩 1의 제목 글꼴".
    QString place;
    std::string name;  // the name as the edit holds it (UTF-8)
    std::string kept;  // what the file keeps of it
};

// The fonts kept in font records (the subtitles' and the ending records'
// fonts) whose names are too long for them, in file order.  Balloons and
// logo texts keep their font names whole.
std::vector<FontNameCut> FontNamesCut(const EditModel& model);

// Balloons whose content file cannot be found (it lay in another account's
// folder, or the folder is gone) but whose file name is that of a built-in
// balloon take the built-in balloon of contentFolder instead, when it is
// there, and are prepared again.  Returns how many were taken.
int FindBuiltInBalloons(EditModel& model, const std::string& contentFolder);

// Read a frame into a FRESH model (every list empty): settings, file list
// (a path already in it is skipped), cuts, logo, border picture (draw mode
// blend), music and volumes.  Volumes outside 0.0 to 2.0 are taken to the
// nearest end of that range, a volume that is no number as 1.0.  A border
// picture that cannot be decoded is left out when its file header gives its
// length (reading goes on after it) and the notes say so.  Throws
// ProjectError.
ProjectReadNotes LoadProject(Stream& s, EditModel& into);     // the 0x1010 layout
ProjectReadNotes LoadProjectOld(Stream& s, EditModel& into);  // the 0x1000 layout
// Reads the version at the stream's position and then the frame in its layout.
ProjectReadNotes ReadProject(Stream& s, EditModel& into);

// Whole files.  The reader reads into `into` (a fresh model); on failure it
// returns false with a message for the user in *error.  When it read the
// file but left something out, *notice tells the user what (else it is
// emptied).  The writer writes a temporary file beside the target, flushes
// it and renames it over the target, so a failed save leaves an earlier file
// whole.
bool ReadProjectFile(const QString& path, EditModel& into, QString* error = nullptr,
                     QString* details = nullptr, QString* notice = nullptr);
bool WriteProjectFile(const QString& path, EditModel& model, QString* error = nullptr,
                      QString* details = nullptr);

}  // namespace zib
