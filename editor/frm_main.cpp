#include "editor/frm_main.h"

#include "controls/hint.h"
#include "controls/image_button.h"
#include "controls/window_placement.h"
#include "editor/dlg_tip.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/frm_service.h"
#include "editor/frm_veditor.h"
#include "editor/hand_over.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/ui/pictures.h"
#include "editor/plugin_host.h"
#include "editor/url_opener.h"
#include "engine/util_common.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

namespace zib {

namespace {

constexpr int kDesignWidth = 722, kDesignHeight = 534;
constexpr int kEditorWidth = 1100, kEditorHeight = 800;
// The frame buttons at the right of the caption strip with the room before
// them, and the least room between the title picture and the links.
constexpr int kFrameButtonsWidth = 57 + 14;
constexpr int kCaptionGap = 12;

const char* const kLabelHint = "|이 프로그램의 사용설명서를 제공하는 인터넷 사이트 페이지입니다.";
const char* const kServiceHint =
    "|All-in-One, 멀티미디어 콘텐츠 편집프로그램 서비스(ASP), \"룸브룩(Lumbrook)\"입니다.  룸브룩은 약 10여 종의 "
    "다양한 멀티미디어 콘텐츠 관리 & 편집프로그램을 제공합니다. ";

QLabel* stripLabel(QWidget* parent, const char* name, const QString& text, bool link, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(9);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, link ? QColor(0xFF, 0xC8, 0x6E) : QColor(0xC9, 0xCD, 0xD6));
    l->setPalette(p);
    l->adjustSize();
    if (link)
        l->setCursor(Qt::PointingHandCursor);
    return l;
}

}  // namespace

FrmMain::FrmMain(QWidget* parent) : FrmBase(parent)
{
    setObjectName("FrmMain");
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setMainForm(this);

    pnlEditor_ = new QWidget(body());
    pnlEditor_->setObjectName("pnlEditor");
    fillBackground(pnlEditor_, QColor(0xC0, 0xC0, 0xC0));  // silver
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(pnlEditor_);
    auto* editorLayout = new QVBoxLayout(pnlEditor_);
    editorLayout->setContentsMargins(0, 0, 0, 0);

    lblHelp_ = stripLabel(this, "lblHelp", QStringLiteral("사용법"), true, false);
    lblFAQ_ = stripLabel(this, "lblFAQ", QStringLiteral("FAQ"), true, false);
    lblNotice_ = stripLabel(this, "lblNotice", QStringLiteral("?"), true, true);
    lblVer_ = stripLabel(this, "lblVer", QStringLiteral("Ver1.0"), false, false);
    for (QLabel* l : {lblHelp_, lblFAQ_, lblNotice_})
        setHint(l, QString::fromUtf8(kLabelHint));
    onClick(lblHelp_, [this] { lblHelpClick(); });
    onClick(lblFAQ_, [this] { lblFAQClick(); });
    onClick(lblNotice_, [this] { lblNoticeClick(); });
    ImageButton1_ = new ImageButton(this);
    ImageButton1_->setObjectName("ImageButton1");
    ImageButton1_->setImageUp(servicePicture(false));
    ImageButton1_->setImageDown(servicePicture(true));
    ImageButton1_->setImageActive(servicePicture(true));
    ImageButton1_->setOffsetX(0);
    ImageButton1_->setOffsetY(0);
    ImageButton1_->setCursor(Qt::PointingHandCursor);
    setHint(ImageButton1_, QString::fromUtf8(kServiceHint));
    connect(ImageButton1_, &ImageButton::clicked, this, &FrmMain::ImageButton1Click);

    setBodySize(kDesignWidth, kDesignHeight);
    layoutCaptionStrip();
}

FrmMain::~FrmMain()
{
    // The editor window goes first, while the window that hosts it exists.
    delete editor_;
    editor_ = nullptr;
    if (mainForm() == this)
        setMainForm(nullptr);
}

bool FrmMain::FormCreate(const QStringList& arguments)
{
    userId_.clear();
    const QString login = arguments.size() > 2 ? arguments[2] : QString();
    if (!ParseLoginArgument(login)) {
        std::string id;
        if (RunLoginPlugin(id) != LoginOutcome::Accepted)
            return false;
        userId_ = QString::fromStdString(id);
    }
    CreateEditor();

    handOver_ = new HandOverServer(this);
    handOver_->setMessageHandler([this](uint32_t tag, const QByteArray& data) { WMCopyData(tag, data); });
    handOver_->listen();

    const std::string name = arguments.size() > 3 ? QFile::encodeName(arguments[3]).toStdString() : std::string();
    NotifyMediaManager(name);
    return true;
}

bool FrmMain::ParseLoginArgument(const QString& text)
{
    if (text.isEmpty())
        return false;
    std::string rest = text.toStdString();
    const std::string id = NextToken(rest, kListSeparator);
    if (id.empty())
        return false;
    userId_ = QString::fromStdString(id);
    return true;
}

void FrmMain::CreateEditor()
{
    if (editor_)
        return;
    editor_ = new FrmVEditor(pnlEditor_);
    setBodySize(kEditorWidth, kEditorHeight);
    pnlEditor_->layout()->addWidget(editor_);
    editor_->show();
    // The controls' sizes as they will show, for the minimum.
    ensurePolished();
    updateMinimumSize();
    // Restored (and shown where no window manager maximises it), the window
    // lies within the screen's available area, above a task bar, centred.
    const QRect area = availableArea(screen());
    QSize normal = size();
    if (!area.isEmpty())
        normal = normal.boundedTo(area.size()).expandedTo(minimumSize());
    setGeometry(QRect(area.isEmpty() ? pos() : placedTopLeft(normal, area, area), normal));
    setWindowState(windowState() | Qt::WindowMaximized);
}

QSize FrmMain::minimumWindowSize() const
{
    // The editor's controls side by side, and the caption strip's links and
    // buttons right of the title picture.
    const QSize body = this->body()->minimumSizeHint().expandedTo(QSize(0, 0));
    int strip = imgCaption()->width() + kCaptionGap + kFrameButtonsWidth;
    for (const auto& [w, gap] : captionStripItems())
        strip += w->width() + gap;
    return {std::max(body.width() + frameWidth(), strip), body.height() + frameHeight()};
}

void FrmMain::updateMinimumSize()
{
    if (editor_)
        setMinimumSize(minimumWindowSize());
}

bool FrmMain::event(QEvent* event)
{
    // The editor's layout asks for room anew (a font, a style).
    if (event->type() == QEvent::LayoutRequest)
        updateMinimumSize();
    return FrmBase::event(event);
}

void FrmMain::NotifyMediaManager(const std::string& name)
{
    if (!handOver_)
        return;
    NotifyMediaManagerPeer(name, handOver_->serverPath());
}

void FrmMain::WMCopyData(uint32_t tag, const QByteArray& data)
{
    if (tag != kFileListTag || data.isEmpty())
        return;
    const QList<QByteArray> paths = ParseFileList(data);
    if (!paths.isEmpty() && editor_)
        editor_->AddHandedOverFiles(paths);
}

void FrmMain::btnCloseClick() { close(); }

void FrmMain::lblHelpClick() { openUrl(serviceUrl(QString::fromUtf8(kHelpPath))); }

void FrmMain::lblFAQClick() { openUrl(serviceUrl(QString::fromUtf8(kFaqPath))); }

void FrmMain::ImageButton1Click()
{
    FrmService dlg(this);
    execModal(dlg);
}

void FrmMain::lblNoticeClick()
{
    DlgTip dlg(this);
    execModal(dlg);
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (editor_)
        editor_->FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
}

void FrmMain::reject()
{
    // A dialog's Escape: a key that no control of the editor took must not
    // end the whole edit.  The main window closes only through its close
    // button and the window system (closeEvent), both with the close query.
}

void FrmMain::keyPressEvent(QKeyEvent* event)
{
    // A dialog clicks its default button here, which would be the first
    // button of the editor window (열기).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    FrmBase::keyPressEvent(event);
}

void FrmMain::resizeEvent(QResizeEvent* event)
{
    FrmBase::resizeEvent(event);
    layoutCaptionStrip();
}

std::vector<std::pair<QWidget*, int>> FrmMain::captionStripItems() const
{
    // Right to left, ahead of the frame buttons: version, service button,
    // "?", FAQ, help, each with the gap left of it.
    return {{lblVer_, 14}, {ImageButton1_, 14}, {lblNotice_, 12}, {lblFAQ_, 12}, {lblHelp_, 0}};
}

void FrmMain::layoutCaptionStrip()
{
    constexpr int kStrip = 31;
    int x = width() - kFrameButtonsWidth;
    for (const auto& [w, gap] : captionStripItems()) {
        x -= w->width();
        w->move(x, (kStrip - w->height()) / 2);
        w->raise();
        x -= gap;
    }
}

}  // namespace zib
