/*
 * Shows a frameless updater window and drives one update run for the product named by the first
 * argument. On its first show it queues CheckForUpdates, which finds the product's program,
 * creates an UpdateSession, repairs what an earlier run left behind, and checks for an update on a
 * worker thread. runStep starts each worker step, and stepEnded, queued back to the window's
 * thread, joins the worker and runs the step's continuation, so at most one step runs at a time.
 * The worker shares cancel_ with the window and reports through Reporter, whose calls are queued
 * onto the window's thread. Every path ends in PostStartAndClose or CloseUpdater, and finish
 * tidies up exactly once.
 */
#include "updater/frm_main.h"

#include "platform/codepage.h"
#include "platform/process.h"
#include "updater/core/util.h"
#include "updater/tidewell_skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <cstdio>

namespace zib {

namespace {

// The window's size, and the width shared by the gauge and the overall progress bar.
constexpr int kWidth = 483;
constexpr int kHeight = 344;
constexpr int kBarWidth = 185;

// UTF-8 texts for the status label, tool tips and messages; each goes through u8 before it is
// shown.
const char* const kChecking = "업데이트를 점검하는 중입니다. ";
const char* const kStarting = "프로그램을 실행하는 중입니다.";
const char* const kCancelHint = "업데이트를 종료 합니다.";
const char* const kNoCancelHint = "설치중에는 종료할 수 없습니다.";
const char* const kQuitHint = "강제종료 (Alt + F4)";
const char* const kFailed = "업데이트를 하지 못했습니다. 프로그램은 이전 상태 그대로 실행됩니다.";
const char* const kNoProductList = " 프로그램의 설치 정보를 읽지 못했습니다.";

// The bytes are read as UTF-8, so the texts above must be stored in that encoding.
QString u8(const char* s) { return QString::fromUtf8(s); }

// The size is set in pixels, so it does not follow the screen's point size.
QFont dotum(int pixels)
{
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(pixels);
    return f;
}

// One stem names four images: "min" loads "min_up", "min_down", "min_hover" and "min_disable".
ImageButton* pictureButton(QWidget* parent, const char* name, const char* stem)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    const QByteArray s(stem);
    b->setImageUp(tidewellImage((s + "_up").constData()));
    b->setImageDown(tidewellImage((s + "_down").constData()));
    b->setImageActive(tidewellImage((s + "_hover").constData()));
    b->setImageDisable(tidewellImage((s + "_disable").constData()));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A message box grows with its longest word, up to the width of the screen,
// and cuts off what does not fit: a long path gets places where its line
// may break (an invisible zero-width space), after each "/" and in a long
// part of it every so many characters.
QString breakablePaths(const QString& text)
{
    // Words of up to 40 characters are left alone. In a longer word a break follows each '/', and
    // one follows every 24 characters since the last break. "/opt/" followed by 50 x's becomes
    // "/", "opt/", 24 x's, 24 x's and 2 x's, each part but the last followed by a break.
    constexpr int kLongWord = 40;
    constexpr int kLongPart = 24;
    const QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int wordStart = 0;
    // Runs one step past the end so the last word is handled too; the separator that ended a word
    // is copied after it.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QString word = text.mid(wordStart, i - wordStart);
        if (word.size() <= kLongWord) {
            out += word;
        } else {
            int part = 0;
            for (const QChar c : word) {
                out += c;
                ++part;
                // No break is placed between the halves of a surrogate pair; part stays at or
                // above the limit, so the break falls after the low half.
                if ((c == QLatin1Char('/') || part >= kLongPart) && !c.isHighSurrogate()) {
                    out += kBreak;
                    part = 0;
                }
            }
        }
        if (i < text.size())
            out += text[i];
        wordStart = i + 1;
    }
    return out;
}

QLabel* label(QWidget* parent, const char* name, const QRect& r)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

}  // namespace

// --- the gauge ----------------------------------------------------------------

void Gauge::setRange(qint64 maximum)
{
    maximum_ = maximum;
    update();
}

void Gauge::setProgress(qint64 progress)
{
    progress_ = progress;
    update();
}

// Fills black, then draws width × progress / maximum in cyan, capped at the full width: width 185,
// progress 50 and maximum 200 give 46 pixels. Nothing is drawn when either value is 0 or less.
void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (maximum_ <= 0 || progress_ <= 0)
        return;
    const int w = int(std::min<qint64>(width(), qint64(width()) * progress_ / maximum_));
    p.fillRect(QRect(0, 0, w, height()), QColor(0, 255, 255));
}

// --- progress from the worker ----------------------------------------------------

// Hands the steps' reports to the window's thread.
class FrmMain::Reporter : public updater::Observer {
public:
    // Every report is posted with w_ as the context, so it runs on the window's thread; the
    // destructor joins the worker before the window goes away.
    explicit Reporter(FrmMain* w) : w_(w) {}
    void showCount(int n, int total) override
    {
        post([w = w_, n, total] { w->ShowCount(QStringLiteral("%1/%2").arg(n).arg(total)); });
    }
    void selectFile(const std::string& name) override
    {
        post([w = w_, name] { w->SelectTreeNode(QString::fromStdString(name)); });
    }
    void showDescription(const std::string& ansi) override
    {
        // The description arrives in the ANSI code page and is converted before it crosses
        // threads.
        post([w = w_, text = QString::fromStdString(fromAnsi(ansi))] { w->ShowDescription(text); });
    }
    void gauge(int64_t done, int64_t total) override
    {
        post([w = w_, done, total] {
            // A total of 0 or less keeps the previous range and moves only the progress.
            if (total > 0)
                w->gauge_->setRange(total);
            w->gauge_->setProgress(done);
            // repaint paints at once, because the queued reports may follow each other faster than
            // update would show them.
            w->gauge_->repaint();
        });
    }
    void overall(int done, int total) override
    {
        post([w = w_, done, total] {
            // done_ and total_ are written only here, on the window's thread, and are read by
            // paintOverall.
            w->done_ = done;
            w->total_ = total;
            w->paintOverall();
        });
    }
    // From here the installation runs to its end, so cancelling is switched off and the file gauge
    // is emptied.
    void downloadsEnded() override
    {
        post([w = w_] {
            w->SetCancelEnabled(false);
            w->gauge_->setProgress(0);
        });
    }

private:
    void post(std::function<void()> f) { QMetaObject::invokeMethod(w_, std::move(f), Qt::QueuedConnection); }
    FrmMain* w_;
};

// --- the window ----------------------------------------------------------------

FrmMain::FrmMain(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), options_(std::move(options))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tidewell"));
    // Every message is shown as a modal box whose long paths may wrap.
    messages_ = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QStringLiteral("Tidewell"), breakablePaths(text), QMessageBox::Ok, this);
        box.exec();
    };
    buildControls();
    // The background image decides the window's size, since imgBack_ has been resized to it.
    setFixedSize(imgBack_->size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    SetCancelEnabled(true);
    lblTimeInfo_->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd  hh.mm.ss")));
}

// cancel_ shortens the worker's pauses and stops a download; the worker is joined before finish,
// so the session is never destroyed under it. finish does nothing if closeEvent has already run
// it.
FrmMain::~FrmMain()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    finish();
}

void FrmMain::buildControls()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    imgBack_ = label(this, "imgBack", QRect(0, 0, kWidth, kHeight));
    imgBack_->setPixmap(QPixmap::fromImage(tidewellImage("back")));
    imgBack_->resize(tidewellImage("back").size());

    // A bare strip along the top edge; the event filter drags the window by it.
    imgMove_ = new QWidget(this);
    imgMove_->setObjectName(QStringLiteral("imgMove"));
    imgMove_->setGeometry(0, 0, 235, 25);
    imgMove_->setCursor(Qt::SizeAllCursor);
    imgMove_->installEventFilter(this);

    imgMinimize_ = pictureButton(this, "imgMinimize", "min");
    imgMinimize_->move(248, 6);
    connect(imgMinimize_, &ImageButton::clicked, this, [this] {
        showMinimized();
        QApplication::processEvents();
    });
    btnQuit_ = pictureButton(this, "btnQuit", "quit");
    btnQuit_->move(230, 6);
    btnQuit_->hide();

    lblInfo_ = label(this, "lblInfo", QRect(12, 33, 248, 17));
    lblInfo_->setAlignment(Qt::AlignCenter);
    lblInfo_->setFont(dotum(12));
    lblInfo_->setStyleSheet(QStringLiteral("color: #373737;"));
    lblInfo_->setText(u8(kChecking));

    tvUpdateList_ = new QTreeWidget(this);
    tvUpdateList_->setObjectName(QStringLiteral("tvUpdateList"));
    tvUpdateList_->setGeometry(12, 57, 234, 133);
    tvUpdateList_->setHeaderHidden(true);
    tvUpdateList_->setFrameShape(QFrame::NoFrame);
    tvUpdateList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvUpdateList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvUpdateList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvUpdateList_->setFont(dotum(12));
    tvUpdateList_->setIconSize(QSize(16, 16));
    tvUpdateList_->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: white; color: #202630; }"
        "QTreeWidget::item:selected { background: #D5F4F8; color: #0E6E7D; }"));
    tvUpdateList_->hide();

    imgVertScrollBar_ = new ImageScrollBar(this);
    imgVertScrollBar_->setObjectName(QStringLiteral("imgVertScrollBar"));
    imgVertScrollBar_->setKind(ImageScrollBar::Vertical);
    imgVertScrollBar_->setGeometry(246, 56, 14, 135);
    imgVertScrollBar_->setButtonLeftBmp(tidewellImage("sb_up"));
    imgVertScrollBar_->setButtonRightBmp(tidewellImage("sb_down"));
    imgVertScrollBar_->setButtonBarBmp(tidewellImage("sb_thumb"));
    imgVertScrollBar_->setBackGroundBmp(tidewellImage("sb_track"));
    imgVertScrollBar_->setBGBevel(3);
    imgVertScrollBar_->hide();
    // The custom bar and the tree's hidden bar are kept in step in both directions: moving the
    // custom bar scrolls the tree, and the tree's range and value are copied back to it.
    connect(imgVertScrollBar_, &ImageScrollBar::change, this,
            [this] { tvUpdateList_->verticalScrollBar()->setValue(imgVertScrollBar_->position()); });
    QScrollBar* treeBar = tvUpdateList_->verticalScrollBar();
    connect(treeBar, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        imgVertScrollBar_->setMinValue(min);
        imgVertScrollBar_->setMaxValue(max);
    });
    connect(treeBar, &QScrollBar::valueChanged, imgVertScrollBar_, &ImageScrollBar::SetPosition);

    memoDescription_ = new QPlainTextEdit(this);
    memoDescription_->setObjectName(QStringLiteral("memoDescription"));
    memoDescription_->setGeometry(12, 199, 226, 62);
    memoDescription_->setReadOnly(true);
    memoDescription_->setFrameShape(QFrame::NoFrame);
    memoDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoDescription_->setFont(dotum(12));
    memoDescription_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #C9CED8; color: #1A202B; }"));

    btnMomoUp_ = pictureButton(this, "btnMomoUp", "memo_up");
    btnMomoUp_->move(242, 197);
    btnMomoDown_ = pictureButton(this, "btnMomoDown", "memo_down");
    btnMomoDown_->move(242, 232);
    // Tag 0 pages the description up, tag 1 pages it down.
    for (auto [button, tag] : {std::pair{btnMomoUp_, 0}, std::pair{btnMomoDown_, 1}}) {
        connect(button, &ImageButton::clicked, this, [this, tag = tag] {
            memoDescription_->verticalScrollBar()->triggerAction(tag == 0 ? QAbstractSlider::SliderPageStepSub
                                                                           : QAbstractSlider::SliderPageStepAdd);
        });
    }

    gauge_ = new Gauge(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setGeometry(12, 272, kBarWidth, 4);

    pbxProgress_ = label(this, "pbxProgress", QRect(12, 282, kBarWidth, 6));
    // The overall bar is drawn once so the label has a picture before the first report.
    paintOverall();

    lblUpdateInfo_ = label(this, "lblUpdateInfo", QRect(202, 269, 58, 22));
    lblUpdateInfo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUpdateInfo_->setFont(dotum(12));
    lblUpdateInfo_->setStyleSheet(QStringLiteral("color: white;"));
    lblUpdateInfo_->setText(QStringLiteral("0/0"));

    lblTimeInfo_ = label(this, "lblTimeInfo", QRect(12, 302, 248, 16));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    lblTimeInfo_->setFont(tahoma);
    lblTimeInfo_->setStyleSheet(QStringLiteral("color: #8A93A3;"));

    btnCancel_ = pictureButton(this, "btnCancel", "quit");
    btnCancel_->move(244, 301);
    btnCancel_->hide();
    // Both buttons only set cancel_; the worker reads it, and processEvents lets the click's own
    // painting finish.
    for (ImageButton* b : {btnCancel_, btnQuit_})
        connect(b, &ImageButton::clicked, this, [this] {
            cancel_ = true;
            QApplication::processEvents();
        });

    // In place of the service's side page: a picture of our own.
    pnlRightAD_ = label(this, "pnlRightAD", QRect(272, 0, 211, kHeight));
    pnlRightAD_->setPixmap(QPixmap::fromImage(tidewellImage("side")));
}

void FrmMain::SetCancelEnabled(bool enabled)
{
    const QString hint = u8(enabled ? kCancelHint : kNoCancelHint);
    for (ImageButton* b : {btnCancel_, btnQuit_}) {
        b->setToolTip(hint);
        b->setEnabled(enabled);
    }
    // When enabled, the quit button's tool tip gets an extra line with the shortcut hint.
    if (enabled)
        btnQuit_->setToolTip(hint + QStringLiteral("\n") + u8(kQuitHint));
}

// The second and third arguments, skipping empty ones, are passed on to the product when it
// starts.
QStringList FrmMain::extraArguments() const
{
    QStringList out;
    for (const QString& a : {argument2_, argument3_})
        if (!a.isEmpty())
            out << a;
    return out;
}

// --- the steps ----------------------------------------------------------------------

void FrmMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The check runs once per start, not on every activation.
    if (checkPosted_)
        return;
    checkPosted_ = true;
    const QStringList& args = options_.arguments;
    // The first argument is the product key; without one the updater closes without checking
    // anything.
    productKey_ = args.value(0).trimmed();
    argument2_ = args.value(1).trimmed();
    argument3_ = args.value(2).trimmed();
    if (productKey_.isEmpty()) {
        QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
        return;
    }
    // The window is painted before the queued check begins, so it shows the checking text while
    // the first steps run on this thread.
    repaint();
    QMetaObject::invokeMethod(this, &FrmMain::CheckForUpdates, Qt::QueuedConnection);
}

// worker_ must not hold a joinable thread, because assigning over one terminates the program;
// callers test stepRunning first. The continuation is stored before the thread starts, so
// stepEnded always finds it.
void FrmMain::runStep(std::function<void()> work, std::function<void()> done)
{
    workerDone_ = std::move(done);
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(this, [this] { stepEnded(); }, Qt::QueuedConnection);
    });
}

void FrmMain::stepEnded()
{
    if (worker_.joinable())
        worker_.join();
    // The continuation is moved out and cleared before it runs, so it can start the next step
    // through runStep without its own slot being overwritten.
    auto done = std::move(workerDone_);
    workerDone_ = nullptr;
    if (done)
        done();
}

void FrmMain::CheckForUpdates()
{
    // Guards against a second check: while a step runs, once a session exists, or after finish.
    if (stepRunning() || session_ || finished_)
        return;
    const std::string key = productKey_.toStdString();
    // A products file named in the settings takes the place of the default path.
    std::string products = options_.settings.productsFile;
    if (products.empty()) {
        FolderRefusal why;
        products = updater::ProductsFilePath(&why);
        if (products.empty()) {
            // Without its list the product cannot be found: the user is told
            // which folder is refused and why, not that the product is gone.
            const QString reason = QString::fromStdString(updater::FolderReasonText(why));
            writeLog(reason + QStringLiteral(" (") + QString::fromStdString(why.describe()) + ")");
            message(QMessageBox::Critical, productKey_ + u8(kNoProductList) + QStringLiteral("\n") + reason);
            QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
            return;
        }
    }
    // The product list is read without regard to case: its locks, journal
    // and folders are named after the key as the list spells it, so that
    // "KINEMARK" and "Kinemark" are one product.
    std::string listedKey;
    productProgram_ = QString::fromStdString(updater::GetProductExePath(key, products, &listedKey));
    const std::string program = productProgram_.toStdString();
    // A product that is not there gets nothing made for it: no lock, no
    // folder.
    if (listedKey.empty() || !updater::FileExists(program)) {
        message(QMessageBox::Critical, productKey_ + u8(" 프로그램이 \"삭제\"되었거나 \"설치\"되어 있지 않습니다.") +
                                           QStringLiteral("\n") + u8("프로그램을 설치하여 주십시오."));
        QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
        return;
    }
    // Before anything else: what an earlier run left half done is put right.
    session_ = std::make_unique<updater::UpdateSession>(options_.settings, listedKey, program);
    // Busy means another updater is running for this product; the failure is logged but not told.
    if (!session_->recover() && session_->failure() == updater::Failure::Busy) {
        // The other updater starts the product when it is done.
        failed(false);
        QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
        return;
    }
    logRecovery();
    // A running product cannot be updated, so the user is asked to close it and start again.
    if (updater::IsProgramRunning(program)) {
        message(QMessageBox::Information, QString::fromStdString(updater::FileNameOf(program)) +
                                              u8(" (이)가 실행중입니다. 종료 후 다시 실행하여 주십시오."));
        QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
        return;
    }
    // Shared by both lambdas: the worker writes it, and the continuation reads it only after
    // stepEnded has joined the worker.
    auto result = std::make_shared<updater::UpdateSession::Check>();
    runStep(
        [this, result] {
            *result = session_->check(&cancel_);
            // Runs on the worker, only when an update was found and nothing was cancelled.
            if (*result == updater::UpdateSession::Check::Update && !cancel_)
                closeLauncher();
        },
        [this, result] { checked(*result); });
}

void FrmMain::logRecovery()
{
    using Recovery = updater::Installer::Recovery;
    switch (session_->recovery()) {
    case Recovery::Nothing:
    case Recovery::InUse:  // another updater's, which keeps this one out
        return;
    case Recovery::RolledBack:
        writeLog(QStringLiteral("an interrupted installation was rolled back; the old files are in place"));
        return;
    case Recovery::Finished:
        writeLog(QStringLiteral("an interrupted installation was finished; the new files are in place"));
        return;
    case Recovery::Failed:
        writeLog(QString::fromStdString(session_->recoveryError()));
        return;
    }
}

void FrmMain::closeLauncher()
{
    // On the worker: the launcher, when it is among the files and runs, is
    // asked to end and waited for.
    if (!session_->launcherListed())
        return;
    const std::vector<long> pids = updater::FindProgramProcesses(session_->launcherPath());
    if (pids.empty())
        return;
    // Written on the worker and read by restartLauncher on the window's thread after the worker
    // has been joined.
    launcherWasRunning_ = true;
    updater::EndProcesses(pids, options_.launcherWaitMs);
}

void FrmMain::checked(updater::UpdateSession::Check result)
{
    // A close arrived during the check: nothing is installed, a failure is only logged, and the
    // product starts as it is.
    if (closeRequested_) {
        // Closed while the description was on its way: the product starts
        // as it is.
        if (result == updater::UpdateSession::Check::Failed)
            failed(false);
        PostStartAndClose();
        return;
    }
    switch (result) {
    case updater::UpdateSession::Check::Failed:
        failed(true);
        PostStartAndClose();
        return;
    case updater::UpdateSession::Check::NoUpdate:
        lblInfo_->setText(u8(kStarting));
        lblInfo_->repaint();
        // With nothing to update the window hides before the product starts.
        hide();
        PostStartAndClose();
        return;
    case updater::UpdateSession::Check::Update:
        tvUpdateList_->show();
        tvUpdateList_->repaint();
        FillTree();
        // Queued, so the tree is painted before the download begins.
        QMetaObject::invokeMethod(this, &FrmMain::RunUpdate, Qt::QueuedConnection);
        return;
    }
}

void FrmMain::RunUpdate()
{
    // mayRunUpdate_ lets the update run at most once.
    if (!mayRunUpdate_ || !session_ || stepRunning())
        return;
    mayRunUpdate_ = false;
    auto ok = std::make_shared<bool>(false);
    auto reporter = std::make_shared<Reporter>(this);
    runStep(
        [this, ok, reporter] {
            // The pauses only pace the display: a close ends them.  The
            // installation itself, once begun, runs to its end.
            const updater::Pacer pacer(options_.pace, &cancel_);
            pacer.pause(1000);
            *ok = session_->download(*reporter, pacer, cancel_) && session_->install(*reporter, pacer);
            session_->deleteDownloads();
            pacer.pause(1000);
        },
        [this, ok] { updated(*ok); });
}

void FrmMain::updated(bool ok)
{
    SetCancelEnabled(false);
    if (!ok)
        failed(!closeRequested_);
    PostStartAndClose();
}

void FrmMain::PostStartAndClose()
{
    // Queued in this order, so the product is started before the window closes.
    QMetaObject::invokeMethod(this, &FrmMain::StartProduct, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &FrmMain::CloseUpdater, Qt::QueuedConnection);
}

void FrmMain::StartProduct()
{
    const std::string program = productProgram_.toStdString();
    // A program that is gone is not started; it is started in its own folder with the extra
    // arguments.
    if (!updater::FileExists(program))
        return;
    std::vector<std::string> args;
    for (const QString& a : extraArguments())
        args.push_back(a.toStdString());
    updater::StartProgramIn(program, args, updater::FolderOf(program));
}

void FrmMain::CloseUpdater()
{
    cancel_ = true;
    close();
}

// While a step runs, the close is refused and remembered. The step's continuation then reaches
// PostStartAndClose, whose queued CloseUpdater closes the window once no step runs.
void FrmMain::closeEvent(QCloseEvent* e)
{
    if (stepRunning()) {
        // The step ends first (a download stops at once; an installation
        // runs to its end); then the window closes.
        cancel_ = true;
        closeRequested_ = true;
        e->ignore();
        return;
    }
    e->accept();
    finish();
}

void FrmMain::finish()
{
    // Runs once, whether from closeEvent or from the destructor.
    if (finished_)
        return;
    finished_ = true;
    // The launcher is restarted before the session is reset, because it needs the session's paths.
    restartLauncher();
    tvUpdateList_->clear();
    if (session_)
        session_->deleteDownloads();
    // Lets the next updater of this product in.
    session_.reset();
    emit finished();
}

void FrmMain::restartLauncher()
{
    if (!session_ || !session_->launcherListed())
        return;
    const std::string launcher = session_->launcherPath();
    // A launcher running now is ended too, so the one started below is a fresh process.
    if (const std::vector<long> pids = updater::FindProgramProcesses(launcher); !pids.empty()) {
        launcherWasRunning_ = true;
        updater::EndProcesses(pids, options_.launcherWaitMs);
    }
    // It is started only when it exists and was found running either here or during the check.
    if (!updater::FileExists(launcher) || !launcherWasRunning_)
        return;
    if (!session_->sharedFolderInPlace()) {
        // What its path names now is not the folder that was checked.
        writeLog(QStringLiteral("the shared folder was replaced after it was checked; the launcher is not started"));
        return;
    }
    updater::StartProgramIn(launcher, {}, updater::FolderOf(launcher));
}

void FrmMain::failed(bool mayTell)
{
    const updater::Failure failure = session_->failure();
    const std::string& subject = session_->failureSubject();
    // The reason is taken from a refused folder first, then from an obstacle, then from the
    // failure itself, converting its subject from ANSI when that subject came from the
    // description.
    const QString reason = QString::fromStdString(
        session_->failureFolder()     ? updater::FolderReasonText(session_->failureFolder())
        : session_->failureObstacle() ? updater::ObstacleText(session_->failureObstacle())
                                      : updater::ReasonText(failure, updater::SubjectIsFromDescription(failure)
                                                                         ? fromAnsi(subject)
                                                                         : subject));
    // Every failure is logged; only failures that IsToldToUser accepts, with mayTell set, are also
    // shown.
    writeLog(reason + QStringLiteral(" (") + QString::fromStdString(session_->error()) + ")");
    if (mayTell && updater::IsToldToUser(failure))
        message(QMessageBox::Warning, u8(kFailed) + QStringLiteral("\n") + reason);
}

void FrmMain::writeLog(const QString& line) const
{
    // Each line carries the product key and is flushed at once, so lines written just before an
    // exit are not lost.
    std::fprintf(stderr, "tidewell: %s: %s\n", qUtf8Printable(productKey_), qUtf8Printable(line));
    std::fflush(stderr);
}

void FrmMain::message(QMessageBox::Icon icon, const QString& text)
{
    if (messages_)
        messages_(icon, text);
}

// --- the display -------------------------------------------------------------------

void FrmMain::FillTree()
{
    // One root named after the product key, with one child per file of the session; the file icon
    // has its own picture for the selected state.
    tvUpdateList_->clear();
    auto* root = new QTreeWidgetItem(tvUpdateList_, QStringList{productKey_});
    root->setIcon(0, QIcon(QPixmap::fromImage(tidewellImage("tree_root"))));
    QIcon fileIcon(QPixmap::fromImage(tidewellImage("tree_file")));
    fileIcon.addPixmap(QPixmap::fromImage(tidewellImage("tree_file_selected")), QIcon::Selected);
    if (session_) {
        for (const updater::UpdateFiles& f : session_->files()) {
            auto* item = new QTreeWidgetItem(root, QStringList{QString::fromStdString(f.fileName)});
            item->setIcon(0, fileIcon);
        }
    }
    tvUpdateList_->expandAll();
    // The custom bar is synced after expandAll, when the tree's scroll range is known.
    QScrollBar* bar = tvUpdateList_->verticalScrollBar();
    imgVertScrollBar_->setMinValue(bar->minimum());
    imgVertScrollBar_->setMaxValue(bar->maximum());
    imgVertScrollBar_->setPosition(bar->value());
    imgVertScrollBar_->show();
}

void FrmMain::SelectTreeNode(const QString& text)
{
    QTreeWidgetItemIterator it(tvUpdateList_);
    // Only the first item whose text matches is selected, then the tree takes focus so the
    // selection is drawn in its focused colours.
    for (; *it; ++it) {
        if ((*it)->text(0) == text) {
            tvUpdateList_->setCurrentItem(*it);
            tvUpdateList_->repaint();
            break;
        }
    }
    tvUpdateList_->setFocus();
}

void FrmMain::ShowDescription(const QString& text)
{
    memoDescription_->clear();
    std::string rest = text.toStdString();
    // The literal "/nn" separates lines: "A/nnB" shows as two lines, A and B.
    while (!rest.empty())
        memoDescription_->appendPlainText(QString::fromStdString(updater::SplitFirst(rest, "/nn")));
}

void FrmMain::ShowCount(const QString& text)
{
    lblUpdateInfo_->setText(text);
    lblUpdateInfo_->repaint();
}

int FrmMain::overallWidth() const { return updater::OverallBarWidth(kBarWidth, done_, total_); }

void FrmMain::paintOverall()
{
    QImage img(kBarWidth, 6, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const int w = overallWidth();
    if (w > 0) {
        QPainter p(&img);
        p.setBrush(QColor(231, 138, 131));
        p.setPen(QColor(190, 26, 12));
        // With a one-pixel pen, a rectangle w - 1 wide and 5 high covers w × 6 pixels: w = 185
        // fills the whole 185 × 6 image.
        p.drawRect(QRect(0, 0, w - 1, 5));
    }
    pbxProgress_->setPixmap(QPixmap::fromImage(img));
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgMove_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                dragging_ = true;
                // The press records where the cursor sits relative to the window's corner, and
                // each move keeps that offset; press and move are consumed, and a release ends the
                // drag.
                dragFrom_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragFrom_);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zib
