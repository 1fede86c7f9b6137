/*
 * Builds the text of notices that list file names, and finds the entries of a folder whose byte
 * names are not valid UTF-8. addList adds a heading to the text with at most kNoticeNames names,
 * each possibly shortened, while a separate details string keeps every full name. It also records
 * whether anything was cut, so details() can be empty otherwise. unreadableEntries reads the
 * folder with POSIX calls, working on the raw name bytes.
 */
#include "editor/ui/name_notice.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace zib {

namespace {

const char* const kUnreadableNames =
    "다음 파일은 이름의 글자를 읽을 수 없어서 열 수 없습니다. 파일(또는 폴더)의 이름을 바꾸면 목록에 넣을 수 "
    "있습니다:";
const char* const kMoreNames = "    … 외 %1개";
const char* const kAllInDetails = " (모든 이름은 자세한 정보에 있습니다)";

// A name as the notice lists it: one that would make the box wider than the
// screen keeps its start and its end.
QString shownName(const QString& name)
{
    // Names longer than 72 characters keep 35 characters from each end around an ellipsis; a
    // 100-character name becomes its first 35, "…", and its last 35.
    constexpr qsizetype kMost = 72;
    if (name.size() <= kMost)
        return name;
    QString head = name.left(kMost / 2 - 1), tail = name.right(kMost / 2 - 1);
    // No character is cut in two.
    if (head.back().isHighSurrogate())
        head.chop(1);
    if (tail.front().isLowSurrogate())
        tail.remove(0, 1);
    return head + QStringLiteral("…") + tail;
}

bool isUtf8(const QByteArray& bytes)
{
    // Stateless, so each call judges only these bytes; the decoded text is thrown away and only
    // the error flag matters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(bytes));
    return !utf8.hasError();
}

}  // namespace

QString unreadableNamesHeading() { return QString::fromUtf8(kUnreadableNames); }

void NameNotice::addList(const QString& heading, const QStringList& names)
{
    if (!text_.isEmpty())
        text_ += QStringLiteral("\n\n");
    if (!details_.isEmpty())
        details_ += QStringLiteral("\n\n");
    text_ += heading;
    details_ += heading;
    for (qsizetype i = 0; i < names.size(); ++i) {
        details_ += QStringLiteral("\n    ") + names[i];
        if (i < kNoticeNames)
            text_ += QStringLiteral("\n    ") + shownName(names[i]);
        // Set once any name is past the shown count or was shortened, and never cleared, so one
        // cut list keeps the details for the whole notice.
        leftOut_ = leftOut_ || i >= kNoticeNames || shownName(names[i]) != names[i];
    }
    // For example, 11 names show the first 8 plus a line counting 3 more.
    if (names.size() > kNoticeNames)
        text_ += QStringLiteral("\n") + QString::fromUtf8(kMoreNames).arg(names.size() - kNoticeNames) +
                 (moreInDetails_ ? QString::fromUtf8(kAllInDetails) : QString());
}

void NameNotice::addParagraph(const QString& paragraph)
{
    if (!text_.isEmpty())
        text_ += QStringLiteral("\n\n");
    text_ += paragraph;
}

QStringList unreadableEntries(const QByteArray& folder, const QStringList& patterns)
{
    std::vector<QByteArray> folders, files;
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return {};
    // A slash is added only when missing, so each entry's path for stat is joined correctly.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        // Skips ".", "..", every hidden name and every valid UTF-8 name, since the dialog already
        // shows the readable ones.
        if (name.startsWith('.') || isUtf8(name))
            continue;
        struct stat st {};
        // stat follows links, so a link counts as its target; an entry that stat cannot read is
        // left out.
        if (::stat((prefix + name).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(name);
        else if (S_ISREG(st.st_mode) && QDir::match(patterns, QFile::decodeName(name)))
            files.push_back(name);
    }
    ::closedir(d);
    // Sorted by raw bytes, before decoding.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    QStringList names;
    for (const QByteArray& n : folders)
        names << QFile::decodeName(n) + QLatin1Char('/');
    for (const QByteArray& n : files)
        names << QFile::decodeName(n);
    return names;
}

}  // namespace zib
