// Qt's own texts in Korean: a real message box shows its buttons in Korean
// once the translation is installed, and a missing translation file leaves
// them English without stopping anything.
#include "controls/message_route.h"
#include "controls/qt_translation.h"
#include "tests/common/next_modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <functional>

using namespace zib;

TEST(QtKorean, MessageBoxButtonsFollowTheTranslation)
{
    // Without the installed Korean file the first case cannot pass, so the test is skipped, not
    // failed.
    const bool installed = QFileInfo::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_ko.qm"));
    if (!installed)
        GTEST_SKIP() << "qtbase_ko.qm is not installed (scripts/install installs it)";
    // A fresh temporary folder holds no qtbase_ko.qm, so loading from it fails.
    QTemporaryDir empty;
    const struct {
        const char* name;
        QString folder;
        bool loads;
        QStringList texts;  // of Yes, No, Cancel
    } cases[] = {
        {"translation installed", qtTranslationsFolder(), true,
         {QStringLiteral("예(&Y)"), QStringLiteral("아니요(&N)"), QStringLiteral("취소")}},
        {"translation missing", empty.path(), false,
         {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null result means the translation loaded; the case's loads flag says which to
        // expect.
        QTranslator* translator = installQtKorean(c.folder);
        EXPECT_EQ(translator != nullptr, c.loads);
        QStringList shown;
        // The handler runs once the box is shown modally: it reads the three button texts, then
        // clicks No to end the box.
        test::onNextModal<QMessageBox>([&](QMessageBox& box) {
            for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                shown << box.button(b)->text();
            QAbstractButton* no = box.button(QMessageBox::No);
            QTest::mouseClick(no, Qt::LeftButton, {}, no->rect().center());
        });
        // Yes is the default button, so a No answer can only come from the click in the handler.
        const auto answer = execMessageBox(nullptr, QMessageBox::Question, QStringLiteral("LB Video Editor"),
                                           QStringLiteral("작업내용을 프로젝트파일로 저장하겠습니까?"), {},
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Yes);
        EXPECT_EQ(answer, QMessageBox::No);
        EXPECT_EQ(shown, c.texts);
        // The installed translator is removed before the next case, so the missing-file case sees
        // the English texts.
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}
