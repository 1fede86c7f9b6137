// What the capture program tells the user about a failure, and what it logs.
//
// Message boxes say in Korean, in the program's own words, what went wrong;
// the system's and FFmpeg's own texts (English) and the technical details go
// to the log, the program's standard error, only.
#pragma once

#include <string>

namespace zib::capture {

// The reason given when the disk is full.
constexpr const char* kDiskFullText = "디스크 공간이 부족합니다.";
// The reason given when a file cannot grow any further.
constexpr const char* kFileTooLargeText = "파일이 너무 커서 더 기록할 수 없습니다.";

// What is said when the end of a recording went to make room for its index.
std::string droppedRecordingText(double seconds);

// The user's words for a system error number (errno).
std::string systemErrorText(int err);
// The user's words for an FFmpeg error code; system errors as above.
std::string mediaErrorText(int averror);

// Writes one line to the log: "grabbet: " + what.
void logError(const std::string& what);
// Logs what failed with the system's own text for err, and answers the
// user's words for it.
std::string systemFailure(int err, const std::string& what);

}  // namespace zib::capture
