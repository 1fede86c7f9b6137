#include "editor/objects/dlg_balloon_obj.h"

#include "contentlib/ornalib.h"
#include "editor/content_export.h"
#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/objects/obj_dialog_controls.h"
#include "editor/ui/wnd_player_pictures.h"
#include "engine/cut_info.h"
#include "engine/layers/balloon_layer.h"
#include "engine/objects/obj_balloon.h"
#include "platform/codepage.h"
#include "platform/widgets/image_view.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace zib {

namespace {

constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 53;
constexpr int64_t kBeforeEnd = 1'000'000;  // 0.1 s: where the play position goes when past a span
const IntRect kNewRect{20, 20, 150, 150};

// A balloon picture and its text rectangle from a content file; false (both
// untouched) when the path names no regular file or no balloon.
bool loadBalloon(const QString& path, Bitmap32& picture, ContentRect& rect)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QByteArray name = QFile::encodeName(path);
    return BalloonContent(name.constData(), &picture, &rect) != 0 && !picture.empty();
}

// A button picture: the balloon fitted into the button, on a light card; the
// pressed one framed in the accent colour.  A missing balloon shows its
// number.
QImage buttonPicture(const Bitmap32* balloon, int number, bool pressed)
{
    QImage img(kButtonWidth, kButtonHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(QPen(pressed ? QColor(0xFF, 0x9D, 0x14) : QColor(0xB4, 0xB8, 0xC0), pressed ? 2.5 : 1));
    p.setBrush(pressed ? QColor(0xFF, 0xF1, 0xDC) : QColor(0xFA, 0xFA, 0xFA));
    p.drawRoundedRect(QRectF(1.5, 1.5, kButtonWidth - 3, kButtonHeight - 3), 5, 5);
    const QRect inner(6, 5, kButtonWidth - 12, kButtonHeight - 10);
    if (balloon && !balloon->empty()) {
        const QImage pic = balloon->toImage();
        const QSize s = pic.size().scaled(inner.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(inner.center().x() - s.width() / 2, inner.center().y() - s.height() / 2, s.width(),
                          s.height()),
                    pic);
    } else {
        p.setPen(QColor(0x90, 0x94, 0x9C));
        p.drawText(inner, Qt::AlignCenter, QStringLiteral("%1").arg(number));
    }
    return img;
}

// What a balloon whose picture is missing shows on the preview: a dashed box.
Bitmap32 missingPicture()
{
    Bitmap32 b(64, 64, 0);
    QImage img = b.view();
    QPainter p(&img);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::DashLine));
    p.setBrush(QColor(128, 128, 128, 90));
    p.drawRect(QRect(1, 1, 62, 62));
    p.setPen(QColor(255, 255, 255, 230));
    QFont f = p.font();
    f.setPixelSize(30);
    p.setFont(f);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("?"));
    b.setDrawMode(DrawMode::Blend);
    return b;
}

int styleIndex(bool bold, bool italic) { return bold && italic ? 3 : italic ? 1 : bold ? 2 : 0; }

}  // namespace

QStringList DlgBalloonObj::BalloonFilesOf(const QString& contentFolder)
{
    QStringList files;
    for (int n : kBalloonNumbers) {
        // Without a content folder there are no built-in balloons, not
        // balloons at the file system's root.
        files << (contentFolder.isEmpty()
                      ? QString()
                      : contentFolder + QLatin1Char('/') + QString::fromStdString(BuiltInBalloonName(n)));
    }
    return files;
}

DlgBalloonObj::DlgBalloonObj(QWidget* parent, std::unique_ptr<av::Playback> playback, const QString* contentFolder)
    : DlgObjBase(parent, std::move(playback)),
      contentFolder_(contentFolder ? *contentFolder : QString::fromStdString(GetContentFolder()))
{
    setObjectName("DlgBalloonObj");
    setWindowTitle(QStringLiteral("말풍선"));
    // The whole window, caption included, is as tall as the form's 723 rows,
    // so that it fits a 768-row screen with a task bar: the preview starts
    // right under the caption and the rows below sit closer together.
    setBodySize(478, 723 - frameHeight());
    arrangePreview(QRect(14, 31, 450, 300));
    buildControls();
    InitBalloonButtons();

    ImageView* view = imgView();
    connect(view, &ImageView::layerPressed, this, &DlgBalloonObj::LayerMouseDown);
    connect(view, &ImageView::layerMoved, this, &DlgBalloonObj::RubberBandResizing);
    connect(view, &ImageView::dragFinished, this, &DlgBalloonObj::RubberBandResizing);
}

DlgBalloonObj::~DlgBalloonObj()
{
    // FormDestroy: the layers go and the balloons forget them.
    SelectLayer(nullptr);
    ClearLayers();
    imgView()->layers().clear();
}

void DlgBalloonObj::buildControls()
{
    QWidget* b = body();
    auto* pnlBack = makePanel(b, "pnlBack", QRect(14, 398, 450, 118), QColor(232, 233, 236));
    for (int i = 0; i < 10; ++i) {
        auto* btn = new ImageButton(pnlBack);
        btn->setObjectName(QStringLiteral("btnBalloon%1").arg(i + 1));
        btn->setProperty("tag", i);
        btn->move(12 + (i % 5) * 86, 6 + (i / 5) * 58);
        btn->setCursor(Qt::PointingHandCursor);
        connect(btn, &ImageButton::clicked, this, [this, i] { btnBalloonClick(i); });
        btnBalloon_[size_t(i)] = btn;
    }

    makeLabel(b, "lblFont", QStringLiteral("글꼴"), QRect(14, 524, 36, 18));
    cbFont_ = makeFontList(b, "cbFont", defaultFontName());
    cbFont_->setGeometry(52, 520, 170, 24);
    makeLabel(b, "lblStyle", QStringLiteral("모양"), QRect(236, 524, 36, 18));
    cbStyle_ = makeStyleList(b, "cbStyle");
    cbStyle_->setGeometry(274, 520, 190, 24);
    cbStyle_->setCurrentIndex(2);

    makeLabel(b, "lblColor", QStringLiteral("색상"), QRect(14, 556, 36, 18));
    shpColor_ = makeColourPanel(b, "shpColor", QRect(52, 552, 40, 24), colour_);
    shpColor_->setFrameShape(QFrame::Box);
    auto* btnAdd = makePushButton(b, "btnAddBalloon", QStringLiteral("+추가"));
    btnAdd->move(272, 550);
    auto* btnDel = makePushButton(b, "btnDelBalloon", QStringLiteral("-삭제"));
    btnDel->move(370, 550);

    makeLabel(b, "lblText", QStringLiteral("내용"), QRect(14, 586, 36, 18));
    memoText_ = new QPlainTextEdit(b);
    memoText_->setObjectName("memoText");
    memoText_->setGeometry(52, 582, 170, 64);
    memoText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memoText_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memoText_->setLineWrapMode(QPlainTextEdit::NoWrap);

    lvBalloon_ = new QTreeWidget(b);
    lvBalloon_->setObjectName("lvBalloon");
    lvBalloon_->setGeometry(236, 582, 228, 64);
    lvBalloon_->setColumnCount(2);
    lvBalloon_->setHeaderLabels({QStringLiteral("번호"), QStringLiteral("말풍선")});
    lvBalloon_->setRootIsDecorated(false);
    lvBalloon_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBalloon_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBalloon_->header()->resizeSection(0, 44);
    lvBalloon_->header()->setStretchLastSection(true);

    pnlTip_ = makePanel(b, "pnlTip", QRect(237, 600, 226, 45), Qt::white);
    makeColourLabel(pnlTip_, "lblTip1", QStringLiteral("먼저, 말풍선을 선택하고"), QRect(10, 5, 210, 17), Qt::red);
    makeColourLabel(pnlTip_, "lblTip2", QStringLiteral("추가버튼을 누르세요."), QRect(10, 23, 210, 17), Qt::red);

    addInfoLines(QStringLiteral("1. 말풍선 선택 > 추가 > 글꼴 > 내용입력 > 삽입구간설정 > 미리보기 "),
                 QRect(14, 650, 350, 16),
                 QStringLiteral("2. 편집화면 > 대상선택 > 색상, 글꼴, 문자, 위치변경 > 삽입구간변경"),
                 QRect(14, 667, 350, 16));
    auto* ok = makePushButton(b, "spSkinXFormButton1", QStringLiteral("확인"));
    ok->move(478 - 14 - ok->width(), 652);

    connect(btnAdd, &ImageButton::clicked, this, &DlgBalloonObj::btnAddBalloonClick);
    connect(btnDel, &ImageButton::clicked, this, &DlgBalloonObj::btnDelBalloonClick);
    connect(ok, &ImageButton::clicked, this, &DlgBalloonObj::btnOkClick);
    connect(lvBalloon_, &QTreeWidget::itemSelectionChanged, this, &DlgBalloonObj::lvBalloonSelectItem);
    connect(cbFont_, &QComboBox::currentIndexChanged, this, &DlgBalloonObj::cbFontChange);
    connect(cbStyle_, &QComboBox::currentIndexChanged, this, &DlgBalloonObj::cbStyleChange);
    connect(shpColor_, &ColourPanel::clicked, this, &DlgBalloonObj::shpColorMouseDown);
    connect(memoText_, &QPlainTextEdit::textChanged, this, &DlgBalloonObj::memoTextChange);
    pnlTip_->setVisible(true);
}

void DlgBalloonObj::InitBalloonButtons()
{
    balloonFiles_ = BalloonFilesOf(contentFolder_);
    for (int i = 0; i < 10; ++i) {
        Bitmap32 pic;
        ContentRect r{};
        const bool ok = loadBalloon(balloonFiles_[i], pic, r);
        ilistUp_[size_t(i)] = buttonPicture(ok ? &pic : nullptr, kBalloonNumbers[size_t(i)], false);
        pressed_[size_t(i)] = buttonPicture(ok ? &pic : nullptr, kBalloonNumbers[size_t(i)], true);
        btnBalloon_[size_t(i)]->setImageUp(ilistUp_[size_t(i)]);
        btnBalloon_[size_t(i)]->setImageDown(pressed_[size_t(i)]);
    }
    btnBalloonClick(0);
}

void DlgBalloonObj::btnBalloonClick(int tag)
{
    if (tag < 0 || tag >= 10)
        return;
    balloonPath_ = balloonFiles_[tag];
    // Exactly one button looks pressed.
    for (int i = 0; i < 10; ++i) {
        btnBalloon_[size_t(i)]->setImageUp(i == tag ? pressed_[size_t(i)] : ilistUp_[size_t(i)]);
        btnBalloon_[size_t(i)]->update();
    }
}

// ---- layers and objects ------------------------------------------------------------

ZibBalloonLayer* DlgBalloonObj::layerOf(const FrameObj* obj) const
{
    return obj ? static_cast<ZibBalloonLayer*>(obj->layerLink) : nullptr;
}

BalloonFrameObj* DlgBalloonObj::objectOf(const Layer* layer) const
{
    const auto* b = dynamic_cast<const ZibBalloonLayer*>(layer);
    return b ? b->objectLink : nullptr;
}

void DlgBalloonObj::OpenCut(CutInfo* cut)
{
    nearest_ = {};
    DlgObjBase::OpenCut(cut);
    SelectLayer(nullptr);
    LoadBalloonLayers(cut ? &cut->objects.balloons() : nullptr);
}

void DlgBalloonObj::ClearLayers()
{
    listLoading_ = true;
    lvBalloon_->clear();
    listLoading_ = false;
    if (!balloonList_)
        return;
    for (const FrameObjPtr& o : *balloonList_) {
        if (auto* layer = layerOf(o.get())) {
            if (layer == selLayer_)
                SelectLayer(nullptr);
            imgView()->layers().remove(layer);
        }
        o->layerLink = nullptr;
    }
}

bool DlgBalloonObj::setUpLayer(ZibBalloonLayer* layer, BalloonFrameObj* obj)
{
    ContentRect r{};
    Bitmap32 pic;
    const bool found = loadBalloon(QString::fromStdString(obj->contentPath), pic, r);
    if (found) {
        layer->bitmap() = std::move(pic);
        layer->SetTextRect(r.left, r.top, r.right, r.bottom);
    } else {
        // A balloon whose picture is missing still gets a place to be
        // selected (and deleted) at: a marked box, without text.
        layer->bitmap() = missingPicture();
        layer->SetTextRect(0, 0, 0, 0);
    }
    layer->bitmap().setDrawMode(DrawMode::Blend);
    layer->bitmap().setMasterAlpha(255);
    layer->pictureWidth = found ? layer->bitmap().width() : 0;
    layer->pictureHeight = found ? layer->bitmap().height() : 0;
    layer->objectLink = obj;
    layer->contentName = obj->contentPath;
    layer->lines = obj->lines;
    layer->setScaled(true);
    layer->fontName = obj->fontName;
    layer->colour = obj->colour;
    layer->bold = obj->bold;
    layer->italic = obj->italic;
    layer->setLocation(QRectF(obj->rect.toQRect()));
    obj->layerLink = layer;
    return found;
}

void DlgBalloonObj::LoadBalloonLayers(FrameObjVector* list)
{
    ClearLayers();
    balloonList_ = list;
    listLoading_ = true;
    if (list) {
        int i = 0;
        for (const FrameObjPtr& o : *list) {
            auto* obj = static_cast<BalloonFrameObj*>(o.get());
            obj->Prepare();
            auto* layer = imgView()->layers().create<ZibBalloonLayer>();
            setUpLayer(layer, obj);
            layer->setVisible(showLayers_);
            QString text = QString::fromStdString(shownText(obj->GetText())).trimmed();
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            auto* row = new QTreeWidgetItem(lvBalloon_, {QString::number(i + 1), text});
            row->setData(0, Qt::UserRole, i);
            if (obj == curObject())
                lvBalloon_->setCurrentItem(row);
            ++i;
        }
    }
    listLoading_ = false;
    pnlTip_->setVisible(!list || list->empty());
}

void DlgBalloonObj::SelectLayer(ZibBalloonLayer* layer)
{
    if (layer == selLayer_)
        return;
    imgView()->setSelected(nullptr);
    selLayer_ = layer;
    if (!layer)
        return;
    imgView()->setSelected(layer);
    SelectObject(objectOf(layer));
    // The balloon's row gets the focus.
    if (balloonList_) {
        for (int i = 0; i < lvBalloon_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lvBalloon_->topLevelItem(i);
            const int k = row->data(0, Qt::UserRole).toInt();
            if (k >= 0 && k < int(balloonList_->size()) && (*balloonList_)[size_t(k)].get() == objectOf(layer)) {
                listLoading_ = true;
                lvBalloon_->setCurrentItem(row);
                listLoading_ = false;
                break;
            }
        }
    }
}

void DlgBalloonObj::SelectObject(FrameObj* obj)
{
    if (obj != nearest_.obj)
        nearest_ = {};
    DlgObjBase::SelectObject(obj);
    auto* b = dynamic_cast<BalloonFrameObj*>(obj);
    if (!b)
        return;
    memoLoading_ = true;
    QStringList lines;
    for (const std::string& l : b->lines)
        lines << QString::fromStdString(shownText(l));
    memoText_->setPlainText(lines.join(QLatin1Char('\n')));
    cbStyle_->setCurrentIndex(styleIndex(b->bold, b->italic));
    cbFont_->setCurrentIndex(cbFont_->findText(QString::fromStdString(b->fontName)));
    colour_ = b->colour;
    shpColor_->setColour(colour_);
    memoLoading_ = false;
    SeekIntoObject();
    UpdateLayerVisibility();
}

void DlgBalloonObj::SeekIntoObject()
{
    FrameObj* obj = curObject();
    if (!obj || !clipOpen())
        return;
    const int64_t p = playback().position();
    if (shownAt(obj, p)) {
        // Selecting put the marker on the span's start: back to the frame
        // shown.
        MovePlayMarker(std::clamp(p, clipStart(), clipEnd()));
        return;
    }
    // Only the part of the span inside the cut can be shown.  A span wholly
    // outside it (a project can hold one) is looked for at the cut's end
    // nearest to it: its start, or 0.1 s before its end.
    const bool after = obj->start >= clipEnd();
    const int64_t lo = after ? std::max(clipStart(), clipEnd() - kBeforeEnd)
                             : std::clamp(obj->start, clipStart(), clipEnd());
    const int64_t hi = after ? lo : std::clamp(obj->endTime(), lo, clipEnd());
    int64_t t = p < lo ? lo : std::max(lo, hi - kBeforeEnd);
    // The seek shows the first frame at or after t; where frames lie
    // further apart than 0.1 s that frame may lie after the span.  Its start
    // is then the place: the first frame at or after it lies inside whenever
    // the span holds one.  A frame passed on the way decides no selection.
    pulling_ = true;
    SeekAndGrab(t);
    if (playback().position() > hi && t != lo) {
        t = lo;
        SeekAndGrab(t);
    }
    const int64_t landed = playback().position();
    if (!obj->contains(landed)) {
        // A span that holds no frame of the cut (shorter than a frame,
        // beyond the clip's last one, or outside the cut): the frame nearest
        // to it shows the balloon, which stays shown and selected there.  A
        // frame before the start that lies no further from it than the frame
        // after the end lies from the end is taken instead of that one.
        int64_t nearest = landed;
        if (landed > obj->endTime() && obj->start > clipStart()) {
            SeekAndGrab(std::max(clipStart(), subTimeSaturated(obj->start, subTimeSaturated(landed, obj->endTime()))));
            if (playback().position() < obj->start)
                nearest = playback().position();
            else if (playback().position() != landed)
                SeekAndGrab(landed);
        }
        nearest_ = {obj, obj->start, obj->endTime(), nearest};
        t = nearest;
    }
    pulling_ = false;
    MovePlayMarker(std::clamp(t, clipStart(), clipEnd()));
}

bool DlgBalloonObj::shownAt(const FrameObj* obj, int64_t time) const
{
    if (obj->contains(time))
        return true;
    return obj == curObject() && obj == nearest_.obj && obj->start == nearest_.start &&
           obj->endTime() == nearest_.end && time == nearest_.time;
}

void DlgBalloonObj::UpdateLayerVisibility()
{
    if (!balloonList_)
        return;
    // The play position itself: the marker's pixel stands for a span of
    // time, and a balloon the position was just pulled into (to its start,
    // or 0.1 s before its end) must not vanish for a rounding.
    const int64_t t = clipOpen() ? playback().position() : XToTime(imgProgress()->x() + 3);
    for (const FrameObjPtr& o : *balloonList_) {
        ZibBalloonLayer* layer = layerOf(o.get());
        if (!layer)
            continue;
        if (!showLayers_) {
            layer->setVisible(false);
        } else if (shownAt(o.get(), t)) {
            layer->setVisible(true);
        } else {
            if (layer == selLayer_)
                SelectLayer(nullptr);
            layer->setVisible(false);
        }
    }
}

void DlgBalloonObj::DrawPreview(int64_t time, Bitmap32& bitmap)
{
    if (!curCut() || !balloonList_)
        return;
    for (const FrameObjPtr& o : *balloonList_) {
        ZibBalloonLayer* layer = layerOf(o.get());
        if (!showLayers_) {
            if (layer)
                layer->setVisible(false);
            o->DrawAt(bitmap, time);
        } else if (!pulling_ && !shownAt(o.get(), time) && layer && layer == selLayer_) {
            SelectLayer(nullptr);
        }
    }
}

// ---- adding and deleting ----------------------------------------------------------------

void DlgBalloonObj::btnAddBalloonClick()
{
    if (!curCut() || !balloonList_)
        return;
    auto obj = std::make_unique<BalloonFrameObj>();
    obj->contentPath = balloonPath_.toStdString();
    obj->rect = kNewRect;
    obj->start = rangeStart();
    obj->duration = rangeEnd() - rangeStart();
    obj->SetText("말풍선");
    obj->fontName = chosenFontName(cbFont_).toStdString();
    obj->colour = colour_;
    const int style = cbStyle_->currentIndex();
    obj->bold = style == 2 || style == 3;
    obj->italic = style == 1 || style == 3;
    obj->Prepare();
    BalloonFrameObj* added = static_cast<BalloonFrameObj*>(curCut()->objects.AddBalloon(std::move(obj)));
    SelectObject(added);
    SelectLayer(nullptr);
    LoadBalloonLayers(balloonList_);
    showLayers_ = true;
    if (ZibBalloonLayer* layer = layerOf(added)) {
        layer->setVisible(true);
        SelectLayer(layer);
    }
}

void DlgBalloonObj::btnDelBalloonClick()
{
    if (!selLayer_ || !balloonList_ || !curCut())
        return;
    BalloonFrameObj* obj = objectOf(selLayer_);
    ZibBalloonLayer* layer = selLayer_;
    SelectLayer(nullptr);
    // No current object: nothing may write to the balloon once it is gone.
    SelectObject(nullptr);
    if (obj)
        obj->layerLink = nullptr;
    imgView()->layers().remove(layer);
    if (obj)
        curCut()->objects.DeleteObject(FrameObjList::Balloon, obj);
    LoadBalloonLayers(balloonList_);
    RenderPreview(true);
}

void DlgBalloonObj::lvBalloonSelectItem()
{
    if (listLoading_ || !balloonList_)
        return;
    QTreeWidgetItem* row = lvBalloon_->currentItem();
    if (!row || !row->isSelected())
        return;
    const int k = row->data(0, Qt::UserRole).toInt();
    if (k < 0 || k >= int(balloonList_->size()))
        return;
    SelectLayer(layerOf((*balloonList_)[size_t(k)].get()));
}

// ---- the view --------------------------------------------------------------------------

void DlgBalloonObj::LayerMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton button)
{
    auto* b = dynamic_cast<ZibBalloonLayer*>(layer);
    if (button != Qt::LeftButton || !b)
        return;  // a press outside every balloon does nothing
    PausePreview();
    showLayers_ = true;
    RenderPreview(true);
    SelectLayer(b);
    // The band takes this press: a drag moves the balloon at once.
    imgView()->beginBandDrag(imgView()->pictureToControl(picturePt));
}

void DlgBalloonObj::RubberBandResizing(Layer* layer)
{
    if (BalloonFrameObj* obj = objectOf(layer))
        obj->rect = IntRect::fromQRect(roundRect(layer->location()));
}

// ---- editing the selected balloon ----------------------------------------------------------

void DlgBalloonObj::beginEdit()
{
    PausePreview();
    showLayers_ = true;
    RenderPreview(true);
}

void DlgBalloonObj::cbFontChange()
{
    if (memoLoading_ || !selLayer_)
        return;
    beginEdit();
    selLayer_->fontName = cbFont_->currentText().toStdString();
    selLayer_->update();
    if (BalloonFrameObj* obj = objectOf(selLayer_)) {
        obj->fontName = selLayer_->fontName;
        obj->Prepare();
    }
    RenderPreview(true);
}

void DlgBalloonObj::cbStyleChange()
{
    if (memoLoading_ || !selLayer_)
        return;
    beginEdit();
    const int i = cbStyle_->currentIndex();
    selLayer_->bold = i == 2 || i == 3;
    selLayer_->italic = i == 1 || i == 3;
    selLayer_->update();
    if (BalloonFrameObj* obj = objectOf(selLayer_)) {
        obj->bold = selLayer_->bold;
        obj->italic = selLayer_->italic;
        obj->Prepare();
    }
}

void DlgBalloonObj::shpColorMouseDown()
{
    QColorDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Set color"));
    dlg.setCurrentColor(QColor(winColorRgb(colour_)));
    if (execModal(dlg) != QDialog::Accepted)
        return;
    const QColor c = dlg.currentColor();
    colour_ = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    shpColor_->setColour(colour_);
    if (!selLayer_)
        return;
    beginEdit();
    selLayer_->colour = colour_;
    selLayer_->update();
    if (BalloonFrameObj* obj = objectOf(selLayer_)) {
        obj->colour = colour_;
        obj->Prepare();
    }
}

void DlgBalloonObj::memoTextChange()
{
    if (memoLoading_ || !selLayer_)
        return;
    beginEdit();
    const std::string text =
        memoText_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    selLayer_->setText(text);
    selLayer_->update();
    if (BalloonFrameObj* obj = objectOf(selLayer_)) {
        obj->SetText(text);
        obj->Prepare();
    }
}

// ---- playback -----------------------------------------------------------------------------

void DlgBalloonObj::btnPlayClick()
{
    SelectLayer(nullptr);
    showLayers_ = false;
    PlayPreview();
}

void DlgBalloonObj::btnStopClick()
{
    PausePreview();
    showLayers_ = true;
    RenderPreview(true);
    UpdateLayerVisibility();
}

void DlgBalloonObj::imgRangeMouseUp(QLabel* marker)
{
    const bool span = marker == imgLeftRange() || marker == imgRightRange();
    DlgObjBase::imgRangeMouseUp(marker);
    PausePreview();
    if (span)
        SeekIntoObject();
    showLayers_ = true;
    UpdateLayerVisibility();
}

void DlgBalloonObj::btnOkClick() { done(1); }

}  // namespace zib
