/*
 * Builds a fixed-size modal panel whose whole background is one image, painted once at
 * construction: a header, a four-column grid of program cards and a band for a service still to
 * come. Picture buttons are then laid over that image at positions worked out from the same layout
 * constants as the painting, so the painting and the buttons line up. Buttons 1 to 16 map their
 * number through ButtonPath to a path on the service's site and open it in the browser. Button 17
 * is caught by the event filter on a left mouse press and shows a notice instead. The buttons_
 * array is indexed by button number minus one.
 */
#include "editor/frm_service.h"

#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "editor/ui/pictures.h"
#include "editor/url_opener.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zib {

using namespace palette;

namespace {

// The background's size; FormCreate sizes the window to it, and the header links and the band are
// measured from its width and height.
constexpr int kBackWidth = 948, kBackHeight = 645;
constexpr int kHeaderHeight = 112;
// Grid geometry: four columns of 213 px with 16 px gaps and 24 px margins fill exactly 24 + 4·213
// + 3·16 + 24 = 948 px, the background's width.
constexpr int kColumns = 4, kCardW = 213, kCardH = 130, kGap = 16, kMargin = 24, kGridTop = 130;
// The install button sits in each card's bottom-right corner.
constexpr int kInstallW = 84, kInstallH = 24;

// The service's other programs, in the order of their set-up buttons
// (ImageButton3 ... ImageButton13, then ImageButton16).
struct Program {
    // Also the button's number in its object name and, minus one, its slot in buttons_.
    int button;
    const char* name;
    const char* text;
    // Shown as the card's second line and used to build the download path in ButtonPath.
    const char* setup;
    // Fill colour of the card's icon tile.
    QColor colour;
};

// The order fixes each card's place: entry i is drawn in cardRect(i) and gets its install button
// at installPos(i), so the twelve entries fill rows 0 to 2 and kSoonRect starts below row 2.
const Program kPrograms[] = {
    {3, "사진 편집기", "사진의 밝기, 색, 크기를 고치고 글자를 넣습니다.", "LBPhotoEditor", QColor(0x3D, 0x8B, 0xD9)},
    {4, "포토 앨범", "사진을 모아 책장처럼 넘겨 보는 앨범을 만듭니다.", "LBPhotoAlbum", QColor(0x4C, 0xAF, 0x50)},
    {5, "슬라이드쇼", "사진과 음악으로 움직이는 슬라이드쇼를 만듭니다.", "LBSlideShow", QColor(0xE9, 0x6A, 0x3C)},
    {6, "음악 편집기", "음악을 자르고 잇고 크기를 맞춥니다.", "LBMusicEditor", QColor(0x9C, 0x5B, 0xC9)},
    {7, "동영상 변환기", "동영상을 편집에 알맞은 형식으로 바꿉니다.", "LBVideoConverter", QColor(0x2E, 0xA3, 0x9A)},
    {8, "화면 녹화기", "PC 화면을 동영상으로 녹화합니다.", "LBScreenRecorder", QColor(0xD9, 0x4B, 0x6A)},
    {9, "동영상 캡쳐", "카메라 영상을 녹화하고 사진을 찍습니다.", "Grabbet", QColor(0x5B, 0x6B, 0xD6)},
    {10, "음성 녹음기", "마이크로 목소리를 녹음해 파일로 저장합니다.", "LBVoiceRecoder", QColor(0xC7, 0x8B, 0x1E)},
    {11, "자막 편집기", "동영상 자막을 시간에 맞춰 만듭니다.", "LBSubtitleEditor", QColor(0x46, 0x8F, 0xC0)},
    {12, "웹 앨범", "사진과 동영상을 웹 앨범으로 꾸밉니다.", "LBWebAlbum", QColor(0x7A, 0xA8, 0x3A)},
    {13, "미디어 관리자", "사진, 음악, 동영상을 한곳에서 관리합니다.", "LBMediaManager", QColor(0xB5, 0x55, 0x3D)},
    {16, "홈페이지 꾸미기", "블로그와 홈페이지에 올릴 그림을 만듭니다.", "LBHomepageDeco", QColor(0x8A, 0x5C, 0xA8)},
};

// Linear search over the twelve entries; numbers with no program (1, 2, 14, 15, 17) give nullptr,
// and ButtonPath then returns an empty path.
const Program* programOf(int button)
{
    for (const Program& p : kPrograms)
        if (p.button == button)
            return &p;
    return nullptr;
}

QRect cardRect(int index)
{
    // Example: index 5 is column 1, row 1, so the card starts at x = 24 + 229 = 253 and y = 130 +
    // 146 = 276.
    const int col = index % kColumns, row = index / kColumns;
    return {kMargin + col * (kCardW + kGap), kGridTop + row * (kCardH + kGap), kCardW, kCardH};
}

QPoint installPos(int index)
{
    const QRect c = cardRect(index);
    // QRect::right() and bottom() are one less than the far edge, hence the +1. For index 0: x =
    // 24 + 212 − 12 − 84 + 1 = 141, and y = 259 − 12 − 24 + 1 = 224, which leaves 12 px between
    // the button and the card's right and bottom edges.
    return {c.right() - 12 - kInstallW + 1, c.bottom() - 12 - kInstallH + 1};
}

// The header's link buttons: (button, caption, x).
struct HeaderLink {
    int button;
    const char* caption;
};
// Index 0 is drawn leftmost; each entry's button number decides which path it opens.
const HeaderLink kHeaderLinks[] = {{15, "서비스 안내"}, {14, "콘텐츠"}, {2, "회사 소개"}};
constexpr int kHeaderLinkW = 96, kHeaderLinkH = 28;

QPoint headerLinkPos(int i)
{
    // Right-aligned with 10 px between buttons: i = 0 gives x = 948 − 24 − 318 + 10 = 616, and i =
    // 2 gives 828, whose right edge 828 + 96 = 924 meets the right margin.
    return {kBackWidth - kMargin - (3 - i) * (kHeaderLinkW + 10) + 10, 78};
}

// The band starts where a fourth row would: y = 130 + 3·146 = 568, with height 645 − 568 − 14 = 63
// and width 948 − 48 = 900.
const QRect kSoonRect(kMargin, kGridTop + 3 * (kCardH + kGap), kBackWidth - 2 * kMargin,
                      kBackHeight - (kGridTop + 3 * (kCardH + kGap)) - 14);

// Paints, in order, the header gradient and its three lines, each program card and the dashed
// band. Everything is placed from the constants above, so a change to them moves the painting and
// the buttons together.
QImage paintBackground()
{
    QImage img(kBackWidth, kBackHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xF3, 0xF4, 0xF7));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient g(0, 0, 0, kHeaderHeight);
    g.setColorAt(0, QColor(0x4A, 0x50, 0x5E));
    g.setColorAt(1, kSlateDark);
    p.fillRect(QRect(0, 0, kBackWidth, kHeaderHeight), g);
    p.setPen(kAccent);
    p.setFont(koreanFont(26, true));
    p.drawText(QRect(kMargin, 16, 400, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("룸브룩 Lumbrook"));
    p.setPen(QColor(0xF2, 0xF3, 0xF6));
    p.setFont(koreanFont(15, true));
    p.drawText(QRect(kMargin, 54, 520, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("멀티미디어 편집 프로그램 임대서비스"));
    p.setPen(QColor(0xC9, 0xCD, 0xD6));
    p.setFont(koreanFont(12));
    p.drawText(QRect(kMargin, 80, 560, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("콘텐츠 관리와 편집에 필요한 프로그램을 한곳에서 내려받아 쓰십시오."));

    for (int i = 0; i < int(std::size(kPrograms)); ++i) {
        const Program& prog = kPrograms[i];
        const QRect c = cardRect(i);
        p.setPen(QPen(QColor(0xDD, 0xE0, 0xE6), 1));
        p.setBrush(Qt::white);
        // The half-pixel inset puts the 1 px pen on pixel centres inside the card, so the border
        // is neither blurred nor clipped.
        p.drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Icon: a coloured tile with the program's first letter.
        const QRectF icon(c.left() + 14, c.top() + 14, 38, 38);
        p.setPen(Qt::NoPen);
        p.setBrush(prog.colour);
        p.drawRoundedRect(icon, 9, 9);
        p.setPen(Qt::white);
        p.setFont(koreanFont(18, true));
        // The tile shows the first UTF-16 unit of the program's name.
        p.drawText(icon, Qt::AlignCenter, QString::fromUtf8(prog.name).left(1));
        p.setPen(kSlateDark);
        p.setFont(koreanFont(14, true));
        p.drawText(QRect(c.left() + 62, c.top() + 14, c.width() - 70, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(prog.name));
        p.setPen(QColor(0x8A, 0x8E, 0x97));
        p.setFont(koreanFont(11));
        p.drawText(QRect(c.left() + 62, c.top() + 34, c.width() - 70, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(prog.setup));
        p.setPen(kText);
        p.setFont(koreanFont(12));
        p.drawText(QRect(c.left() + 14, c.top() + 60, c.width() - 28, 34), Qt::TextWordWrap,
                   QString::fromUtf8(prog.text));
    }

    // The service still to come.
    p.setPen(QPen(kAccent, 1, Qt::DashLine));
    p.setBrush(QColor(0xFF, 0xF6, 0xE8));
    p.drawRoundedRect(QRectF(kSoonRect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(kAccentDark);
    p.setFont(koreanFont(14, true));
    // 140 px are kept free on the right for button 17, which is 110 px wide and sits 18 px inside
    // the band.
    p.drawText(kSoonRect.adjusted(18, 0, -140, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("모바일 편집 서비스  —  휴대전화에서 찍은 동영상을 바로 편집합니다."));
    return img;
}

// A 70×70 transparent badge; the constructor places it at the header's top right.
QImage paintOverlay()
{
    QImage img(70, 70, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(2, 2, 66, 66));
    // A translucent white inner disc over the accent disc gives the badge a lighter centre.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(7, 7, 56, 56));
    p.setPen(kSlateDark);
    p.setFont(koreanFont(18, true));
    p.drawText(QRectF(2, 14, 66, 24), Qt::AlignCenter, QStringLiteral("ASP"));
    p.setFont(koreanFont(10, true));
    p.drawText(QRectF(2, 38, 66, 16), Qt::AlignCenter, QStringLiteral("임대서비스"));
    return img;
}

// The pictures for states 0, 1 and 2 are set as the up, down and active images; the object name
// follows the ImageButton<n> pattern used by the hidden button, the header links and the install
// buttons.
ImageButton* pictureButton(QWidget* parent, int n, const QString& caption, int w, int h)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(QStringLiteral("ImageButton%1").arg(n));
    b->setImageUp(roundedButtonPicture(caption, w, h, 0));
    b->setImageDown(roundedButtonPicture(caption, w, h, 1));
    b->setImageActive(roundedButtonPicture(caption, w, h, 2));
    b->setOffsetX(0);
    b->setOffsetY(0);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Fixed pages for 1, 2, 14 and 15 (1 and 15 share one); any program's button gives "/setup/" + its
// setup name + "Setup.exe"; any other number, 17 included, gives an empty string.
QString FrmService::ButtonPath(int n)
{
    switch (n) {
    case 1:
    case 15:
        return QStringLiteral("/lumbrook.jsp");
    case 2:
        return QStringLiteral("/company.jsp");
    case 14:
        return QStringLiteral("/contents.jsp");
    default:
        break;
    }
    if (const Program* prog = programOf(n))
        return QStringLiteral("/setup/%1Setup.exe").arg(QString::fromUtf8(prog->setup));
    return {};
}

FrmService::FrmService(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmService");
    setWindowTitle(QStringLiteral("  멀티미디어 편집 프로그램 임대서비스"));
    // Title bar with only a close button: no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    imgBack_ = new QLabel(this);
    imgBack_->setObjectName("imgBack");
    imgBack_->setPixmap(QPixmap::fromImage(paintBackground()));
    // adjustSize makes the label exactly the size of its pixmap, which FormCreate then reads.
    imgBack_->adjustSize();

    Image1_ = new QLabel(this);
    Image1_->setObjectName("Image1");
    Image1_->setPixmap(QPixmap::fromImage(paintOverlay()));
    Image1_->adjustSize();
    // Right-aligned to the same margin as the header links, 5 px from the top.
    Image1_->move(kBackWidth - kMargin - Image1_->width(), 5);

    // ImageButton1 duplicates the service page and stays hidden.
    buttons_[0] = pictureButton(this, 1, QStringLiteral("서비스 안내"), kHeaderLinkW, kHeaderLinkH);
    buttons_[0]->hide();
    for (int i = 0; i < int(std::size(kHeaderLinks)); ++i) {
        const HeaderLink& l = kHeaderLinks[i];
        ImageButton* b = pictureButton(this, l.button, QString::fromUtf8(l.caption), kHeaderLinkW, kHeaderLinkH);
        b->move(headerLinkPos(i));
        // Stored by number, not by loop order, so buttons_[1] is button 2 although it is the third
        // header link.
        buttons_[size_t(l.button - 1)] = b;
    }
    for (int i = 0; i < int(std::size(kPrograms)); ++i) {
        const int n = kPrograms[i].button;
        ImageButton* b = pictureButton(this, n, QStringLiteral("설치하기"), kInstallW, kInstallH);
        b->move(installPos(i));
        // Button 3 goes to buttons_[2] and so on; button 16 goes to buttons_[15].
        buttons_[size_t(n - 1)] = b;
    }
    // Button 17 (index 16) is placed at the band's right, vertically centred since its height is
    // 28; it is not in the click loop below.
    buttons_[16] = pictureButton(this, 17, QStringLiteral("알림 받기"), 110, 28);
    buttons_[16]->move(kSoonRect.right() - 18 - 110 + 1, kSoonRect.center().y() - 14);
    // Button 17 is driven by this filter on mouse press, not by its clicked signal.
    buttons_[16]->installEventFilter(this);

    // By now buttons_ holds all of 1 to 16: button 1 is made above, 2, 14 and 15 are the header
    // links, and 3 to 13 and 16 are the programs. n is captured by value, so each lambda keeps its
    // own number.
    for (int n = 1; n <= 16; ++n)
        connect(buttons_[size_t(n - 1)], &ImageButton::clicked, this, [this, n] { ImageButtonClick(n); });

    // Must run after imgBack_ has its pixmap, because the window size is taken from it.
    FormCreate();
}

void FrmService::FormCreate()
{
    // The window is exactly as large as its background picture.
    setFixedSize(imgBack_->pixmap().size());
}

void FrmService::ImageButtonClick(int n)
{
    const QString path = ButtonPath(n);
    // An empty path (any number without a page) opens nothing; the dialog stays open while the
    // browser opens the page.
    if (!path.isEmpty())
        openUrl(serviceUrl(path));
}

void FrmService::ImageButton17MouseDown()
{
    showInfo(this, QStringLiteral("향후 서비스 예정입니다."));
}

bool FrmService::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left press on button 17 is handled. Returning true keeps the press from the button
    // itself; every other event goes to the base filter.
    if (watched == buttons_[16] && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ImageButton17MouseDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zib
