/*
 * Maps system error numbers and FFmpeg codes to the Korean sentences the user sees, and writes the
 * English technical text to standard error only. Unknown system errors still show their number,
 * and unknown FFmpeg codes get a general sentence.
 */
#include "capture/session/error_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace zib::capture {

std::string systemErrorText(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return kDiskFullText;
    case EFBIG:
        return kFileTooLargeText;
    case EACCES:
    case EPERM:
        return "권한이 없어 파일이나 폴더에 접근할 수 없습니다.";
    case EROFS:
        return "읽기 전용 디스크라서 기록할 수 없습니다.";
    case ENOENT:
        return "파일이나 폴더가 없습니다.";
    case ENOTDIR:
        return "폴더가 아닌 것이 경로에 있습니다.";
    case EISDIR:
        return "같은 이름의 폴더가 있습니다.";
    case EEXIST:
        return "같은 이름의 파일이 이미 있습니다.";
    case ENAMETOOLONG:
        return "파일 이름이 너무 깁니다.";
    case ELOOP:
        return "링크로 된 파일은 열지 않습니다.";
    case EIO:
        return "디스크를 읽거나 쓰는 중에 오류가 났습니다.";
    case EMFILE:
    case ENFILE:
        return "열린 파일이 너무 많습니다.";
    case ENOMEM:
        return "메모리가 부족합니다.";
    case ENODEV:
    case ENXIO:
        return "장치를 찾을 수 없습니다.";
    case EBUSY:
        return "다른 프로그램이 장치를 쓰고 있습니다.";
    default:
        return "알 수 없는 오류가 났습니다. (오류 번호 " + std::to_string(err) + ")";
    }
}

std::string mediaErrorText(int averror)
{
    // FFmpeg gives system errors as negative errno values.
    if (averror < 0 && averror > -4096)
        return systemErrorText(-averror);
    // FFmpeg's own codes such as AVERROR_EOF are tag-built negatives far below -4096, so they pass
    // the errno test above and are handled here.
    switch (averror) {
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
        return "이 압축 형식은 쓸 수 없습니다.";
    case AVERROR_EOF:
        return "장치에서 더 이상 받을 것이 없습니다.";
    case AVERROR_INVALIDDATA:
        return "영상이나 소리의 자료가 올바르지 않습니다.";
    default:
        return "영상이나 소리를 처리하지 못했습니다.";
    }
}

std::string droppedRecordingText(double seconds)
{
    char amount[32];
    // Rounds up to a tenth so the message never understates the loss: 2.31 s gives ceil(23.1)/10 =
    // 2.4.
    std::snprintf(amount, sizeof amount, "%.1f", std::ceil(seconds * 10) / 10);
    return std::string("녹화 파일을 마무리할 공간이 모자라 마지막 ") + amount + "초 분량을 지웠습니다.";
}

void logError(const std::string& what) { std::fprintf(stderr, "grabbet: %s\n", what.c_str()); }

std::string systemFailure(int err, const std::string& what)
{
    // The English text from strerror goes to the log only; the caller gets the user's words for
    // the same number.
    logError(what + ": " + std::strerror(err));
    return systemErrorText(err);
}

}  // namespace zib::capture
