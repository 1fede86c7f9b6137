#include "editor/project_commands.h"

#include "editor/content_export.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"

#include <QFileInfo>
#include <QStringList>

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
    "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열 때 이 파일들을 찾을 수 없습니다.\r\n\r\n"
    "그래도 저장하시겠습니까?";
// Paths named in the question itself; the rest are counted there and listed
// in its details.
constexpr size_t kPathsNamed = 10;

// Names the paths that the file cannot hold and asks whether to save all
// the same; true for yes.
bool saveDespiteLostPaths(QWidget* parent, const std::vector<std::string>& paths)
{
    QStringList named, all;
    for (const std::string& p : paths) {
        all << QString::fromStdString(p);
        if (size_t(named.size()) < kPathsNamed) named << all.last();
    }
    if (paths.size() > kPathsNamed) named << QStringLiteral("(그 밖에 %1개)").arg(paths.size() - kPathsNamed);
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Question;
    r.text = QString::fromUtf8(kPathsLost).arg(named.join(QStringLiteral("\r\n")));
    if (paths.size() > kPathsNamed) r.details = all.join(QLatin1Char('\n'));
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
    const std::vector<std::string> lost = PathsOutsideCodePage(model);
    if (!lost.empty() && !saveDespiteLostPaths(parent, lost)) return ProjectCommandResult::Cancelled;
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
    return lost.empty() ? ProjectCommandResult::Done : ProjectCommandResult::SavedWithLostPaths;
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
