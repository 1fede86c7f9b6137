/*
 * Builds the usage-tip dialog: a tall picture of numbered step cards and a closing note, painted
 * once per process, shown in a scroll area, with a painted link badge below it that opens the
 * service's home page, and an OK button that accepts. The constructor places every control at
 * fixed coordinates derived from the body size, then FormCreate scrolls the picture back to its
 * top left corner.
 */
#include "editor/dlg_tip.h"

#include "controls/skin_button.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/pictures.h"
#include "editor/url_opener.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace zib {

using namespace palette;

namespace {

// The body size feeds setBodySize and the placement of the scroll box, link and OK button along
// the bottom; the tip picture is 652 wide, narrower than the scroll box's 673.
constexpr int kBodyWidth = 693, kBodyHeight = 626;
constexpr int kTipWidth = 652;

struct Step {
    const char* title;
    const char* text;
};

// Cards are painted in array order and numbered 1, 2, … by position, so adding an entry adds a
// card and lengthens the picture.
const Step kSteps[] = {
    {"동영상 불러오기",
     "\"열기\" 버튼으로 편집할 동영상을 목록에 넣습니다. 목록의 동영상을 누르면 오른쪽 플레이어에서 "
     "재생됩니다. 목록에서 지워도 PC에 있는 원본은 그대로 남습니다."},
    {"설정",
     "\"설정\" 버튼에서 만들 동영상의 화면크기, 품질, 저장형식을 먼저 고릅니다. 편집하는 중에 화면크기를 "
     "바꾸면 편집 바구니가 비워지므로 처음에 정해 두십시오."},
    {"자르기",
     "플레이어에서 시작과 끝을 표시하고 자르기 버튼을 누르면 그 구간이 아래의 편집 바구니에 담깁니다. "
     "바구니의 체크박스에 표시한 장면만 동영상에 들어갑니다."},
    {"꾸미기",
     "\"자막\", \"말풍선\", \"꾸미기\", \"효과\" 버튼으로 바구니의 장면 위에 글자와 그림을 올립니다. 장면이 "
     "바뀔 때의 전환효과는 각 장면의 \"E\"를 눌러 고릅니다."},
    {"표지, 엔딩, 로고",
     "표지는 맨 앞에, 엔딩크레딧은 맨 뒤에 놓입니다. \"로고\"와 \"스킨\"(테두리 그림)은 동영상 전체에 "
     "들어갑니다. \"사진\"으로 사진 장면을 더할 수 있습니다."},
    {"음악과 저장",
     "\"음악\"으로 배경음악을 넣고 \"저장\"을 누르면 체크한 장면이 한 편의 동영상으로 만들어집니다. "
     "\"PRJ저장\"으로 작업을 저장해 두면 나중에 다시 열어 고칠 수 있습니다."},
};

QImage paintTip()
{
    const int w = kTipWidth;
    // The canvas is a scratch height: everything must fit within these 1400 rows, since the image
    // is cropped to the height actually used at the end.
    QImage img(w, 1400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Title band.
    QLinearGradient g(0, 0, 0, 86);
    g.setColorAt(0, QColor(0x4A, 0x50, 0x5E));
    g.setColorAt(1, kSlateDark);
    p.fillRect(QRect(0, 0, w, 86), g);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(24, 24, 38, 38), 6, 6);
    p.setBrush(kSlateDark);
    QPainterPath tri;
    tri.moveTo(37, 33);
    tri.lineTo(52, 43);
    tri.lineTo(37, 53);
    tri.closeSubpath();
    p.drawPath(tri);
    p.setPen(QColor(0xF2, 0xF3, 0xF6));
    p.setFont(koreanFont(22, true));
    p.drawText(QRect(78, 18, w - 90, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("사용팁"));
    p.setPen(QColor(0xC9, 0xCD, 0xD6));
    p.setFont(koreanFont(13));
    p.drawText(QRect(78, 48, w - 90, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("동영상 한 편을 만드는 순서를 따라 해 보십시오."));

    int y = 110;
    const QFont headFont = koreanFont(15, true);
    const QFont textFont = koreanFont(13);
    // Text starts right of the number circle (x 36 to 68); with w = 652 the text column is 652 -
    // 84 - 28 = 540 wide.
    const int textLeft = 84, textWidth = w - textLeft - 28;
    int number = 1;
    for (const Step& s : kSteps) {
        const QString text = QString::fromUtf8(s.text);
        // Measured with the same font, width and wrapping as the drawText below, so the card is as
        // tall as the wrapped text; 1000 only bounds the measurement.
        const QRect textRect =
            QFontMetrics(textFont).boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text);
        // 40 rows cover the heading (y+14) down to where the text starts (y+42), plus 16 below; a
        // text 60 rows tall gives a card of 116, and the next card starts 130 rows lower.
        const int cardH = 40 + textRect.height() + 16;
        // Card.
        p.setPen(QPen(QColor(0xE1, 0xE4, 0xEA), 1));
        p.setBrush(QColor(0xF7, 0xF8, 0xFA));
        p.drawRoundedRect(QRectF(20.5, y + 0.5, w - 41, cardH), 8, 8);
        // Number.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(36, y + 14, 32, 32));
        p.setPen(kSlateDark);
        p.setFont(koreanFont(16, true));
        p.drawText(QRectF(36, y + 14, 32, 32), Qt::AlignCenter, QString::number(number++));
        // Heading and text.
        p.setPen(kSlateDark);
        p.setFont(headFont);
        p.drawText(QRect(textLeft, y + 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(s.title));
        p.setPen(kText);
        p.setFont(textFont);
        p.drawText(QRect(textLeft, y + 42, textWidth, textRect.height() + 4), Qt::TextWordWrap, text);
        y += cardH + 14;
    }

    // A note at the end.
    const QString note = QStringLiteral(
        "동영상의 화면크기와 품질이 클수록 압축 시간이 오래 걸리고 고성능 PC가 필요합니다. 편집하기 전에 "
        "동영상 원본이 손상되지 않았는지 플레이어에서 먼저 확인하십시오.");
    // Wrapped at w - 96 = 556, the same width the note is drawn with below, so the measured height
    // matches.
    const QRect noteRect =
        QFontMetrics(textFont).boundingRect(QRect(0, 0, w - 96, 1000), Qt::TextWordWrap, note);
    const int noteH = noteRect.height() + 48;
    p.setPen(QPen(kAccent, 1));
    p.setBrush(QColor(0xFF, 0xF6, 0xE8));
    p.drawRoundedRect(QRectF(20.5, y + 0.5, w - 41, noteH), 8, 8);
    p.setPen(kAccentDark);
    p.setFont(koreanFont(14, true));
    p.drawText(QRect(40, y + 12, w - 80, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("알아두기"));
    p.setPen(kText);
    p.setFont(textFont);
    p.drawText(QRect(40, y + 36, w - 96, noteRect.height() + 4), Qt::TextWordWrap, note);
    y += noteH + 24;
    p.end();
    // y now ends 24 rows below the note, so the returned picture is exactly the painted content,
    // with no blank tail.
    return img.copy(0, 0, w, y);
}

// A 232×30 rounded badge with an accent dot and the link text; its size sets the clickable label's
// size through adjustSize.
QImage paintLink()
{
    QImage img(232, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC4, 0xC8, 0xD0), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 231, 29), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(8, 6, 18, 18));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawEllipse(QRectF(12, 10, 10, 10));
    p.drawLine(QPointF(12, 15), QPointF(22, 15));
    p.setPen(kSlateDark);
    p.setFont(koreanFont(12, true));
    p.drawText(QRect(34, 0, 190, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("서비스 홈페이지 바로가기  ›"));
    return img;
}

}  // namespace

QImage DlgTip::TipPicture()
{
    // A function-local static is initialised once, on the first call; later calls return it
    // without painting again.
    static const QImage picture = paintTip();
    return picture;
}

DlgTip::DlgTip(QWidget* parent) : FrmBase(parent)
{
    setObjectName("DlgTip");
    setWindowTitle(QStringLiteral("사용팁"));
    setModal(true);
    btnMinimize()->hide();
    btnMaximize()->hide();
    setBodySize(kBodyWidth, kBodyHeight);
    fillBackground(body(), kPaper);

    ScrollBox_ = new QScrollArea(body());
    ScrollBox_->setObjectName("ScrollBox");
    // Leaves the bottom 56 rows of the body for the link (y 582) and the OK button (y 580).
    ScrollBox_->setGeometry(10, 10, kBodyWidth - 20, kBodyHeight - 66);
    ScrollBox_->setFrameShape(QFrame::Box);
    ScrollBox_->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: 1px solid #c4c8d0; }"));
    ScrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    imgTip_ = new QLabel;
    imgTip_->setObjectName("imgTip");
    imgTip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgTip_->setPixmap(QPixmap::fromImage(TipPicture()));
    // With resizing off, the label keeps its picture's size and the area scrolls it rather than
    // stretching it to the viewport.
    ScrollBox_->setWidgetResizable(false);
    ScrollBox_->setWidget(imgTip_);
    // Sized to its picture (a widget without parent would be held to the
    // screen's size).
    imgTip_->resize(imgTip_->pixmap().size());
    // The viewport is white where the picture does not cover it, matching the picture's own
    // background.
    ScrollBox_->viewport()->setAutoFillBackground(true);
    ScrollBox_->viewport()->setStyleSheet(QStringLiteral("background: white;"));

    imgURL_ = new QLabel(body());
    imgURL_->setObjectName("imgURL");
    imgURL_->setPixmap(QPixmap::fromImage(paintLink()));
    imgURL_->adjustSize();
    imgURL_->move(12, kBodyHeight - 44);
    imgURL_->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the handler is attached through onClick.
    onClick(imgURL_, [this] { imgURLClick(); });

    btnOk_ = makeSkinButton(body(), "btnOk", QStringLiteral("확인"));
    btnOk_->setGeometry(kBodyWidth - 10 - 96, kBodyHeight - 46, 96, 32);
    // As the default button, OK is pressed by Enter.
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &DlgTip::btnOkClick);

    FormCreate();
}

void DlgTip::FormCreate()
{
    // The tip starts at the top left corner of the scroll box.
    imgTip_->move(0, 0);
    // Both bars go back to 0 so the first step card is in view.
    ScrollBox_->verticalScrollBar()->setValue(0);
    ScrollBox_->horizontalScrollBar()->setValue(0);
}

void DlgTip::btnOkClick() { accept(); }

void DlgTip::imgURLClick() { openUrl(serviceUrl(QStringLiteral("/"))); }

}  // namespace zib
