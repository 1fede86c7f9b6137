// Takes pictures of the editor's start-up windows:
//
//   zib_shot_editor_windows MODE OUT.png [FILE...]
//
// MODE: login (the log-in plugin's dialog), main (the main window with the docked editor window; FILEs go into
// the file list, the picture waits for their thumbnails and shows the first
// file playing after a click on it in the icon view), edit (as main,
// then the editor's commands make an edit: settings, a cover, a cut of each
// file, a transition, credits, music, and every cut checked), tip (the usage
// tip), setup (the settings dialog), service (the service panel), ad (the
// upload notice), lostpaths (as main, with a cut in the basket that holds a
// subtitle and a balloon, and a logo text; the question that "PRJ저장" asks
// about FILEs whose paths and the texts that the project file cannot hold),
// question (the close question, a message box with Qt's Yes, No and Cancel
// buttons), open (the file dialog of the open button), handover (the notice
// that names the FILEs handed over by another program that the file list
// did not take).  Qt's texts come in Korean, as in the program.
//
// MODE laptop takes pictures of the whole screen (run it on a screen whose
// work area leaves room for a task bar): OUT.png the main window restored by
// its restore button; OUT-least.png made as small as it goes; OUT-ending.png
// the ending dialog opened by "엔딩" over the restored window, its list empty;
// OUT-ending-rows.png the same with five credits added.
#include "controls/qt_translation.h"
#include "editor/application.h"
#include "editor/basket_strip.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_make_cover.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_setup.h"
#include "editor/dlg_tip.h"
#include "editor/frm_ad.h"
#include "editor/frm_main.h"
#include "editor/frm_service.h"
#include "editor/plugin_host.h"
#include "editor/frm_veditor.h"
#include "editor/hand_over.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/preview_player.h"
#include "editor/video_file_list.h"
#include "engine/cut_info.h"
#include "engine/logo.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_text.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QScreen>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace zib;

namespace {

bool save(QWidget& w, const char* out)
{
    QApplication::processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "cannot save %s\n", out);
        return false;
    }
    return true;
}

// Shows the window, waits a moment for it to settle and saves it.
int shoot(QWidget& w, const char* out, int waitMs = 300)
{
    w.show();
    bool ok = false;
    QTimer::singleShot(waitMs, [&] {
        ok = save(w, out);
        QApplication::quit();
    });
    QApplication::exec();
    return ok ? 0 : 1;
}

// Clicks the file's item in the file list, in whichever view it shows, as
// a user does.
void clickFile(FrmVEditor& editor, int row)
{
    auto* view = qobject_cast<QAbstractItemView*>(editor.lvVideoFile()->currentWidget());
    if (!view)
        return;
    const QModelIndex item = view->model()->index(row, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
}

// Saves the next modal window that shows (a message box or a file dialog
// inside its own loop) and closes it with Escape.
void shootNextModal(const char* out, bool& ok)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, out, &ok] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // A moment for the file dialog to list its folder.
        QTimer::singleShot(500, w, [w, out, &ok] {
            ok = save(*w, out);
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
    });
    poll->start(20);
}

// Works the editor as a user would, answering its dialogs: the settings, a
// cover, a cut of each file played, a transition, credits, music, and the
// select-all button.
void makeEdit(FrmVEditor& editor, const QStringList& files)
{
    auto press = [&](const char* name) {
        if (auto* b = editor.findChild<QPushButton*>(name))
            b->click();
    };
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            dlg.sizeButton(5)->click();
            dlg.btnOkClick();
            return dlg.result();
        });
        press("btnSetup");
    }
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgMakeCover&>(d);
            dlg.pnCommonColorClick(qRgb(0x2A, 0x4B, 0x7C));
            dlg.delayEdit()->setValue(3);
            return 1;
        });
        press("btnCover");
    }
    for (int i = 0; i < files.size() && i < 4; ++i) {
        clickFile(editor, i);
        // Let the player show a picture, then cut its whole file.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        editor.basketStrip()->AddCutFromPlayer();
    }
    if (editor.model().basket.count() > 2)
        editor.model().basket.at(2)->transitionEffect = 5;
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgMakeEnding&>(d);
            dlg.findChild<QLineEdit*>("edtSubject")->setText(QStringLiteral("감독"));
            dlg.findChild<QPlainTextEdit*>("memoContent")->setPlainText(QStringLiteral("홍길동"));
            dlg.btnAddClick();
            dlg.edtDur()->setValue(8);
            dlg.btnOkClick();
            return dlg.result();
        });
        press("btnEnding");
    }
    if (files.size() > 0) {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgBGM&>(d);
            dlg.fileName()->setText(files.first());
            dlg.btnAddClick();
            dlg.btnOkClick();
            return dlg.result();
        });
        press("btnBGM");
    }
    press("btnSelAllBasket");
    editor.basketStrip()->DrawCutPanels();
}

// Logs in to the main window and shows it over the whole screen.  The log-in
// is handed over, so no log-in dialog comes up.
bool showMain(FrmMain& main)
{
    if (!main.FormCreate({QStringLiteral("kinemark"), QString(), QStringLiteral("demo/nn")}))
        return false;
    if (QScreen* s = QGuiApplication::primaryScreen())
        main.setGeometry(s->geometry());
    main.show();
    return true;
}

// The files named on the command line after the mode and the picture.
QStringList filesNamed(int argc, char** argv)
{
    QStringList files;
    for (int i = 3; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    return files;
}

// A picture of the whole screen, named after OUT with a suffix.
bool saveScreen(const char* out, const char* suffix)
{
    QApplication::processEvents();
    QString path = QString::fromLocal8Bit(out);
    if (suffix[0])
        path.insert(path.lastIndexOf(QLatin1Char('.')), QLatin1String(suffix));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("saved %s\n", qPrintable(path));
    return true;
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void clickAt(QWidget* w)
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Where a window lies on the screen, against the available area.
void report(const char* what, const QRect& g, const QRect& area)
{
    std::printf("%s: %d,%d %dx%d, %s the available area\n", what, g.x(), g.y(), g.width(), g.height(),
                area.contains(g) ? "within" : "NOT within");
}

int shotLaptop(const char* out)
{
    FrmMain main;
    if (!main.FormCreate({QStringLiteral("kinemark"), QString(), QStringLiteral("demo/nn")}))
        return 1;
    main.show();
    waitMs(800);
    const QScreen* screen = main.screen();
    const QRect area = screen->availableGeometry();
    std::printf("screen %dx%d, available %d,%d %dx%d\n", screen->geometry().width(), screen->geometry().height(),
                area.x(), area.y(), area.width(), area.height());
    report(main.isMaximized() ? "shown maximised" : "shown", main.frameGeometry(), area);
    if (main.isMaximized())
        clickAt(main.btnMaximize());
    waitMs(500);
    report("restored", main.frameGeometry(), area);
    bool ok = saveScreen(out, "");

    const QRect normal = main.geometry();
    main.resize(1, 1);
    waitMs(500);
    report("least", main.frameGeometry(), area);
    ok = saveScreen(out, "-least") && ok;
    main.setGeometry(normal);
    waitMs(300);

    FrmVEditor& editor = *main.editor();
    editor.model().settings = {0, 1000, 640, 480, true};
    editor.WriteSettingCombos();
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* dlg = qobject_cast<DlgMakeEnding*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        poll->stop();
        waitMs(500);
        report("ending dialog", dlg->frameGeometry(), area);
        ok = saveScreen(out, "-ending") && ok;
        auto* title = dlg->findChild<QLineEdit*>("edtSubject");
        auto* content = dlg->findChild<QPlainTextEdit*>("memoContent");
        const char* credits[][2] = {{"연출", "김하늘"},
                                    {"출연", "아빠\n엄마"},
                                    {"촬영", "Kinemark 가족 여행단"},
                                    {"음악", "바다의 노래"},
                                    {"도움", "우리 강아지 콩이"}};
        for (const auto& c : credits) {
            title->setText(QString::fromUtf8(c[0]));
            content->setPlainText(QString::fromUtf8(c[1]));
            clickAt(dlg->findChild<QWidget*>("btnAdd"));
        }
        waitMs(300);
        ok = saveScreen(out, "-ending-rows") && ok;
        clickAt(dlg->findChild<QWidget*>("btnCancel"));
    });
    poll->start(50);
    clickAt(editor.findChild<QWidget*>("btnEnding"));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    EditorApplication app(argc, argv);
    installQtKorean();
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s main|edit|lostpaths|laptop|tip|setup|service|ad|question|open|handover OUT.png "
                     "[FILE...]\n",
                     argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const char* out = argv[2];
    // The editor's plugins, as beside its executable.
    setPluginFolder(ZIB_EDITOR_PLUGIN_DIR);

    if (mode == "laptop")
        return shotLaptop(out);
    if (mode == "main" || mode == "edit" || mode == "lostpaths") {
        FrmMain main;
        if (!showMain(main))
            return 1;
        const QStringList files = filesNamed(argc, argv);
        if (!files.isEmpty())
            main.editor()->AddVideoFiles(files);
        bool ok = false;
        auto finish = [&] {
            if (mode == "lostpaths") {
                // A cut of the first file with a subtitle (its font's name
                // too long for its record) and a balloon, a logo text, then
                // "PRJ저장": the question on the paths, texts and font
                // names the project file cannot hold.
                EditModel& m = main.editor()->model();
                m.basket.InsertCut(files.value(0).toStdString(), nullptr, 0, 10'000'000);
                CutInfo& cut = *m.basket.at(m.basket.count() - 1);
                auto subtitle = std::make_unique<TextFrameObj>();
                subtitle->text = "café — naïve \xF0\x9F\x98\x80 한글";
                subtitle->font.name = "Noto Sans Display ExtraCondensed ExtraLight";  // too long for its record
                cut.objects.AddText(std::move(subtitle));
                auto balloon = std::make_unique<BalloonFrameObj>();
                balloon->SetText("안녕하세요!\r\nDéjà vu? C’est la vie, mon ami, à bientôt");
                balloon->fontName = "굴림";
                cut.objects.AddBalloon(std::move(balloon));
                auto logo = std::make_unique<TextLogo>();
                logo->text = "Ciné Club";
                logo->fontName = "굴림";
                m.logo.Add(std::move(logo));
                QTimer::singleShot(500, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    ok = save(*box, out);
                    box->button(QMessageBox::No)->click();
                });
                auto* b = main.editor()->findChild<QPushButton*>("btnPrjSave");
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                QApplication::quit();
                return;
            }
            if (mode == "edit")
                makeEdit(*main.editor(), files);
            // A click on the first file in the icon view plays it.
            if (!files.isEmpty())
                clickFile(*main.editor(), 0);
            QTimer::singleShot(files.isEmpty() ? 300 : 1200, [&] {
                ok = save(main, out);
                QApplication::quit();
            });
        };
        if (files.isEmpty() || main.editor()->pendingThumbnails() == 0)
            finish();
        else
            QObject::connect(main.editor(), &FrmVEditor::thumbnailsIdle, finish);
        QTimer::singleShot(20000, [] { QApplication::exit(1); });
        QApplication::exec();
        return ok ? 0 : 1;
    }
    if (mode == "handover") {
        FrmMain main;
        if (!showMain(main))
            return 1;
        // The names as bytes, as another program hands them over.
        QList<QByteArray> files;
        for (int i = 3; i < argc; ++i)
            files << QByteArray(argv[i]);
        bool ok = false;
        shootNextModal(out, ok);
        main.WMCopyData(kFileListTag, JoinFileList(files));
        QTimer::singleShot(20000, [] { QApplication::exit(1); });
        auto* done = new QTimer(qApp);
        QObject::connect(done, &QTimer::timeout, [&] {
            if (ok)
                QApplication::quit();
        });
        done->start(50);
        QApplication::exec();
        return ok ? 0 : 1;
    }
    if (mode == "login") {
        // The log-in plugin's dialog, as the editor shows it without a
        // handed-over log-in.
        bool ok = false;
        QTimer::singleShot(300, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg)
                return;
            if (auto* edit = dlg->findChild<QLineEdit*>())
                edit->setText(QStringLiteral("kimjh"));
            ok = save(*dlg, out);
            if (auto* d = qobject_cast<QDialog*>(dlg))
                d->reject();
        });
        std::string id;
        RunLoginPlugin(id);
        return ok ? 0 : 1;
    }
    if (mode == "tip") {
        DlgTip dlg;
        return shoot(dlg, out);
    }
    if (mode == "setup") {
        DlgSetup dlg;
        return shoot(dlg, out);
    }
    if (mode == "service") {
        FrmService dlg;
        return shoot(dlg, out);
    }
    if (mode == "ad") {
        FrmAd dlg;
        return shoot(dlg, out);
    }
    if (mode == "question") {
        bool ok = false;
        shootNextModal(out, ok);
        MessageRequest r;
        r.kind = MessageKind::Question;
        r.text = QStringLiteral("작업내용을 프로젝트파일로 저장하겠습니까?\r\n\r\n프로젝트로 저장하면 재편집할 수 있습니다.");
        r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        showMessage(r);
        return ok ? 0 : 1;
    }
    if (mode == "open") {
        bool ok = false;
        shootNextModal(out, ok);
        askOpenFileName(nullptr, QStringLiteral("비디오 파일열기"),
                        QStringLiteral("All Video files|*.avi;*.wmv;*.mpg;*.mpeg;*.asf;*.mp4;*.mkv"));
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.constData());
    return 2;
}
