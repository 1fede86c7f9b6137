/*
 * Builds a small frameless notice dialog of fixed size 220×244: a painted title strip, a close
 * image button, a painted cloud illustration, notice lines between separators, and an OK button.
 * Every child sits at absolute coordinates within that size. OK accepts; the close button ends the
 * dialog with result 2.
 */
#include "editor/frm_ad.h"

#include "controls/hint.h"
#include "controls/image_button.h"
#include "controls/skin.h"
#include "controls/skin_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace zib {

using namespace palette;

namespace {

// All placements below are computed from these two numbers.
constexpr int kWidth = 220, kHeight = 244;

QImage titleStrip()
{
    // Drawn because the window has no system caption; the text stops 30 pixels short of the close
    // button placed at kWidth - 20.
    QImage img(kWidth, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, QColor(0x4A, 0x50, 0x5E));
    g.setColorAt(1, kSlateDark);
    p.fillRect(img.rect(), g);
    p.setPen(QColor(0xE8, 0xEA, 0xEF));
    p.setFont(koreanFont(12, true));
    p.drawText(QRect(10, 0, kWidth - 40, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("알림"));
    return img;
}

QImage illustration()
{
    QImage img(64, 52, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A cloud with an arrow going up, crossed out.
    QPainterPath cloud;
    cloud.addEllipse(QRectF(6, 18, 26, 22));
    cloud.addEllipse(QRectF(20, 8, 28, 28));
    cloud.addEllipse(QRectF(36, 18, 24, 22));
    cloud.addRoundedRect(QRectF(12, 26, 42, 16), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC4, 0xC8, 0xD0));
    // simplified() merges the overlapping ellipses and rectangle into one outline, so the cloud
    // fills as a single shape.
    p.drawPath(cloud.simplified());
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(33, 38), QPointF(33, 22));
    p.drawLine(QPointF(27, 28), QPointF(33, 22));
    p.drawLine(QPointF(39, 28), QPointF(33, 22));
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    // The accent stroke crosses the whole cloud and arrow diagonally.
    p.drawLine(QPointF(16, 46), QPointF(50, 12));
    return img;
}

QLabel* noticeLabel(QWidget* parent, const char* name, const QString& text, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(9);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(52, 52, 52));
    l->setPalette(p);
    // Translucent so the dialog's paper fill shows behind the text.
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setGeometry(14, y, kWidth - 28, 16);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
}

QFrame* line(QWidget* parent, const char* name, int y)
{
    // A 1-pixel separator 200 wide, inset 10 from each side.
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(10, y, kWidth - 20, 1);
    f->setStyleSheet(QStringLiteral("background: #c4c8d0;"));
    return f;
}

}  // namespace

FrmAd::FrmAd(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmAd");
    setWindowTitle(QStringLiteral("광고"));
    // Frameless: the painted strip and the close button stand in for the caption.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(kWidth, kHeight);
    fillBackground(this, kPaper);

    auto* Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, kWidth, 24);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(titleStrip()));

    auto* imgbtnSendClose = new ImageButton(this);
    imgbtnSendClose->setObjectName("imgbtnSendClose");
    imgbtnSendClose->setImageUp(skinImage("btn_close_up"));
    imgbtnSendClose->setImageDown(skinImage("btn_close_down"));
    imgbtnSendClose->setImageActive(skinImage("btn_close_down"));
    imgbtnSendClose->setCursor(Qt::PointingHandCursor);
    imgbtnSendClose->move(kWidth - 20, 6);
    setHint(imgbtnSendClose, QStringLiteral("닫기"));
    connect(imgbtnSendClose, &ImageButton::clicked, this, &FrmAd::imgbtnSendCloseClick);

    auto* Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setPixmap(QPixmap::fromImage(illustration()));
    Image2->adjustSize();
    // Centred: a 64-wide picture gives x = (220 - 64) / 2 = 78.
    Image2->move((kWidth - Image2->width()) / 2, 34);

    line(this, "Shape1", 94);
    noticeLabel(this, "Label4", QStringLiteral("서비스 제휴 업체를 모집합니다."), 102);
    noticeLabel(this, "Label1", QStringLiteral("현재 서버전송은 작동 안됩니다."), 122);
    line(this, "Shape2", 144);
    noticeLabel(this, "Label2", QStringLiteral("본 소프트웨어는 임대 또는 일괄"), 152);
    noticeLabel(this, "Label3", QStringLiteral("공급방식의 웹/UCC 서비스용으"), 168);
    noticeLabel(this, "Label6", QStringLiteral("로 저렴하게 공급될 수 있습니다."), 184);

    auto* btnOk = makeSkinButton(this, "btnOk", QStringLiteral("확인"));
    // Centred at x = (220 - 80) / 2 = 70, 10 rows above the bottom edge.
    btnOk->setGeometry((kWidth - 80) / 2, kHeight - 38, 80, 28);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &FrmAd::btnOkClick);
}

void FrmAd::btnOkClick() { accept(); }

void FrmAd::imgbtnSendCloseClick() { done(2); }  // the cancel result of every form

}  // namespace zib
