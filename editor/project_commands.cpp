#include "editor/project_commands.h"

#include "editor/content_export.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "platform/codepage.h"
#include "platform/font.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace zib {

const char* const kProjectFilter = "LB Video Editor Projet Files|*.vprj";

namespace {

const char* const kProjectExtension = ".vprj";

const char* const kNothingToSave = "먼저, 편집할 동영상을 선택하고 잘라\r\n\r\n편집 바구니에 넣은 후 편집하십시오.";
const char* const kSaveFirst =
    "프로젝트(PRJ) 파일을 열면 작업 중인 내용이 삭제됩니다.\r\n\r\n현재 작업 중인 내용을 저장하시겠습니까?";

const char* const kPathsLost =
    "다음 파일의 경로에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n%1\r\n\r\n"
    "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열 때 이 파일들을 찾을 수 없습니다.";
const char* const kTextsLost =
    "다음 글에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n%1\r\n\r\n"
    "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열면 글이 달라집니다.";
const char* const kFontNamesCut =
    "다음 글꼴은 이름이 너무 길어 프로젝트 파일에 다 저장할 수 없습니다. 글꼴 이름은 %1바이트까지 저장됩니다.\r\n\r\n"
    "%2\r\n\r\n"
    "그대로 저장하면 이름이 잘려, 프로젝트를 다시 열면 다른 글꼴로 보일 수 있습니다.";
const char* const kSaveAnyway = "그래도 저장하시겠습니까?";
// Paths and texts named in the question itself, each; the rest are counted
// there and listed in its details.
constexpr size_t kPathsNamed = 10;
// Characters of a text shown in the question; the whole text is in the
// details.
constexpr qsizetype kTextShown = 30;

// Characters of a text shown before the first one that would be lost.
constexpr qsizetype kTextLead = 10;

// One line of the question for a text: where it is, the characters that
// would be lost and, in the question, a piece of the text around the first
// of them; in the details the whole text.
QString textLine(const TextOutsideCodePage& t, bool whole)
{
    // Lines as the user typed them; a final break is no line of its own.
    QStringList lines = QString::fromStdString(t.text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    if (whole) {
        text = lines.join(QStringLiteral(" / "));
    } else {
        // The first line that loses a character, from a little before it.
        qsizetype line = 0, at = -1;
        for (; line < lines.size() && at < 0; ++line)
            for (const QString& c : t.lost)
                if (const qsizetype i = lines[line].indexOf(c); i >= 0 && (at < 0 || i < at))
                    at = i;
        line = at < 0 ? 0 : line - 1;
        qsizetype from = std::max<qsizetype>(0, at - kTextLead);
        if (from > 0 && lines[line].at(from).isLowSurrogate())
            --from;
        qsizetype length = std::min(kTextShown, lines[line].size() - from);
        if (from + length < lines[line].size() && lines[line].at(from + length - 1).isHighSurrogate())
            --length;
        text = lines[line].mid(from, length);
        if (from > 0 || line > 0)
            text.prepend(QStringLiteral("..."));
        if (from + length < lines[line].size() || line + 1 < lines.size())
            text += QStringLiteral("...");
    }
    return QStringLiteral("%1: \"%2\" (%3)").arg(t.place, text, t.lost.join(QLatin1Char(' ')));
}

// The lines of one part of the question: at most kPathsNamed, then how many
// more.
QString namedLines(const QStringList& lines)
{
    QStringList named = lines.mid(0, qsizetype(kPathsNamed));
    if (size_t(lines.size()) > kPathsNamed)
        named << QStringLiteral("(그 밖에 %1개)").arg(size_t(lines.size()) - kPathsNamed);
    return named.join(QStringLiteral("\r\n"));
}

// One line of the question for a font name: where it is, the name, its
// length and what the file keeps of it.
QString fontLine(const FontNameCut& f)
{
    return QStringLiteral("%1: \"%2\" (%3바이트) → \"%4\"")
        .arg(f.place, QString::fromStdString(f.name))
        .arg(toAnsi(f.name).size())
        .arg(QString::fromStdString(f.kept));
}

// Names the paths, texts and font names that the file cannot hold and asks
// whether to save all the same; true for yes.  No is the default.
bool saveDespiteLosses(QWidget* parent, const std::vector<std::string>& paths,
                       const std::vector<TextOutsideCodePage>& texts, const std::vector<FontNameCut>& fonts)
{
    QStringList pathLines, textLines, textDetails, fontLines;
    for (const std::string& p : paths)
        pathLines << QString::fromStdString(p);
    for (const TextOutsideCodePage& t : texts) {
        textLines << textLine(t, false);
        textDetails << textLine(t, true);
    }
    for (const FontNameCut& f : fonts)
        fontLines << fontLine(f);
    QStringList parts;
    if (!pathLines.isEmpty())
        parts << QString::fromUtf8(kPathsLost).arg(namedLines(pathLines));
    if (!textLines.isEmpty())
        parts << QString::fromUtf8(kTextsLost).arg(namedLines(textLines));
    if (!fontLines.isEmpty())
        parts << QString::fromUtf8(kFontNamesCut).arg(LogFontA::kMaxFaceBytes).arg(namedLines(fontLines));
    parts << QString::fromUtf8(kSaveAnyway);
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Question;
    r.text = parts.join(QStringLiteral("\r\n\r\n"));
    // Whatever the question could not show in full.
    if (paths.size() > kPathsNamed || texts.size() > kPathsNamed || fonts.size() > kPathsNamed ||
        textLines != textDetails)
        r.details = (pathLines + textDetails + fontLines).join(QLatin1Char('\n'));
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::No;
    return showMessage(r) == QMessageBox::Yes;
}

}  // namespace

ProjectCommandResult actPrjSaveExecute(QWidget* parent, EditModel& model)
{
    if (model.basket.empty()) {
        showError(parent, QString::fromUtf8(kNothingToSave), {});
        return ProjectCommandResult::Refused;
    }
    const std::vector<std::string> lostPaths = PathsOutsideCodePage(model);
    const std::vector<TextOutsideCodePage> lostTexts = TextsOutsideCodePage(model);
    const std::vector<FontNameCut> cutFonts = FontNamesCut(model);
    const bool lossy = !lostPaths.empty() || !lostTexts.empty() || !cutFonts.empty();
    if (lossy && !saveDespiteLosses(parent, lostPaths, lostTexts, cutFonts)) return ProjectCommandResult::Cancelled;
    QString path = askSaveFileName(parent, QStringLiteral("프로젝트 파일저장"), QString::fromUtf8(kProjectFilter),
                                   QString::fromUtf8(kProjectExtension).mid(1));
    if (path.isEmpty()) return ProjectCommandResult::Cancelled;
    // The open dialog shows project files only: a name typed without the
    // extension gets it.
    if (!path.endsWith(QString::fromUtf8(kProjectExtension), Qt::CaseInsensitive))
        path += QString::fromUtf8(kProjectExtension);
    if (QFileInfo::exists(path) &&
        !askYesNo(parent, QStringLiteral("%1 파일이 이미 있습니다.\r\n\r\n바꾸시겠습니까?").arg(path)))
        return ProjectCommandResult::Cancelled;
    QString error, details;
    if (!WriteProjectFile(path, model, &error, &details)) {
        showError(parent, error, details);
        return ProjectCommandResult::Failed;
    }
    return lossy ? ProjectCommandResult::SavedLossy : ProjectCommandResult::Done;
}

ProjectCommandResult actPrjOpenExecute(QWidget* parent, EditModel& model, const std::function<void()>& beforeReplace)
{
    if (!model.basket.empty() && askYesNo(parent, QString::fromUtf8(kSaveFirst))) actPrjSaveExecute(parent, model);
    const QString path =
        askOpenFileName(parent, QStringLiteral("프로젝트 파일열기"), QString::fromUtf8(kProjectFilter));
    if (path.isEmpty()) return ProjectCommandResult::Cancelled;

    EditModel loaded;
    QString error, details, notice;
    if (!ReadProjectFile(path, loaded, &error, &details, &notice)) {
        showError(parent, error, details);
        return ProjectCommandResult::Failed;
    }
    // A built-in balloon is where this user's content is, not where the
    // saving user's was.
    FindBuiltInBalloons(loaded, GetContentFolder());
    if (beforeReplace) beforeReplace();
    model.TakeProject(loaded);
    // Opened without something (a border picture that could not be read).
    if (!notice.isEmpty()) showInfo(parent, notice);
    return ProjectCommandResult::Done;
}

}  // namespace zib
