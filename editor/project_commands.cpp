#include "editor/project_commands.h"

#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"

#include <QFileInfo>

namespace zib {

const char* const kProjectFilter = "LB Video Editor Projet Files|*.vprj";

namespace {

const char* const kNothingToSave = "먼저, 편집할 동영상을 선택하고 잘라\r\n\r\n편집 바구니에 넣은 후 편집하십시오.";
const char* const kSaveFirst =
    "프로젝트(PRJ) 파일을 열면 작업 중인 내용이 삭제됩니다.\r\n\r\n현재 작업 중인 내용을 저장하시겠습니까?";

void showError(QWidget* parent, const QString& text, const QString& details)
{
    MessageRequest r;
    r.parent = parent;
    r.kind = MessageKind::Error;
    r.text = text;
    r.details = details;
    showMessage(r);
}

}  // namespace

ProjectCommandResult actPrjSaveExecute(QWidget* parent, EditModel& model)
{
    if (model.basket.empty()) {
        showError(parent, QString::fromUtf8(kNothingToSave), {});
        return ProjectCommandResult::Refused;
    }
    const QString path =
        askSaveFileName(parent, QStringLiteral("프로젝트 파일저장"), QString::fromUtf8(kProjectFilter));
    if (path.isEmpty()) return ProjectCommandResult::Cancelled;
    if (QFileInfo::exists(path) &&
        !askYesNo(parent, QStringLiteral("%1 파일이 이미 있습니다.\r\n\r\n바꾸시겠습니까?").arg(path)))
        return ProjectCommandResult::Cancelled;
    QString error, details;
    if (!WriteProjectFile(path, model, &error, &details)) {
        showError(parent, error, details);
        return ProjectCommandResult::Failed;
    }
    return ProjectCommandResult::Done;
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
    if (beforeReplace) beforeReplace();
    model.TakeProject(loaded);
    // Opened without something (a border picture that could not be read).
    if (!notice.isEmpty()) showInfo(parent, notice);
    return ProjectCommandResult::Done;
}

}  // namespace zib
