// The log-in plugin: asks for the user id in a small dialog and hands it to
// the program.  It works on this machine only: nothing is sent to the web
// service, and no password is asked for or kept.
#include "platform/codepage.h"
#include "plugins/zib_plugins.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <string>

namespace {

// The id as the program takes it: the ANSI bytes, short enough for the
// buffer with its terminating NUL.
constexpr int kMaxIdCharacters = 64;

bool askUserId(std::string& id)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName("DlgLogin");
    dlg.setWindowTitle(QStringLiteral("로그인"));
    dlg.setModal(true);
    auto* v = new QVBoxLayout(&dlg);
    v->setContentsMargins(18, 16, 18, 14);
    v->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("사용자 아이디를 입력하십시오."), &dlg);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto* note = new QLabel(QStringLiteral("이 로그인은 웹 서비스에 연결하지 않고 이 컴퓨터에서만 동작합니다. "
                                           "아이디는 편집기에만 넘겨지며 어디에도 보내거나 저장하지 않습니다."),
                            &dlg);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    note->setMinimumWidth(360);
    v->addWidget(note);
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName("edtUserId");
    edit->setMaxLength(kMaxIdCharacters);
    edit->setPlaceholderText(QStringLiteral("아이디"));
    v->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    for (QAbstractButton* b : buttons->buttons())
        b->setIcon(QIcon());
    v->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    QObject::connect(edit, &QLineEdit::textChanged, &dlg, [buttons](const QString& t) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!t.trimmed().isEmpty());
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return false;
    id = zib::toAnsi(text.toStdString());
    return !id.empty() && id.size() < ZIB_LOGIN_BUFFER_SIZE;
}

}  // namespace

extern "C" ZIB_PLUGIN_EXPORT unsigned char ShowLoginEx(const char* appKey, char* userId, char* extra,
                                                       unsigned char* flag)
{
    (void)appKey;
    (void)flag;
    if (!userId || !qApp)
        return 0;
    userId[0] = '\0';
    if (extra)
        extra[0] = '\0';
    std::string id;
    if (!askUserId(id))
        return 0;
    std::memcpy(userId, id.data(), id.size());
    userId[id.size()] = '\0';
    return 1;
}
