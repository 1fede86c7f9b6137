/*
 * Builds and runs the subtitle dialog: the constructor lays out the font, style, colour, effect
 * and text controls, then routes the preview's layer signals to the press, double-click and move
 * handlers. OpenCut points textList_ at a cut's text objects, and LoadLayers gives each object a
 * TextLayer linked back through the object's layerLink, which objectOf searches and layerOf
 * follows. Each control handler writes its change to the selected layer and its object together,
 * and loading_ stops them writing back while SelectLayer or EndEdit fills the controls. In-place
 * edits reach objects through EndEdit, which postEndEdit defers and endEditToken_ can cancel;
 * playing hides the layers and DrawPreview composes the objects instead.
 */
#include "editor/objects/dlg_text_obj2.h"

#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/objects/obj_dialog_controls.h"
#include "editor/ui/wnd_player_pictures.h"
#include "engine/cut_info.h"
#include "engine/layers/text_layer.h"
#include "engine/objects/obj_text.h"
#include "platform/codepage.h"
#include "platform/widgets/image_view.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <cstdlib>

namespace zib {

namespace {

// The size in frame pixels of a new subtitle's box, which AddText centres in the frame.
constexpr int kBoxWidth = 250;
constexpr int kBoxHeight = 70;
const char* const kColourHint = "Pencil, Brush, Shape, Color, Eraser 등을 이용해 이미지에 직접 그리기 작업을 할 수 "
                                "있습니다.";

// The style list's index of bold and italic, and back.
int styleIndex(bool bold, bool italic) { return bold && italic ? 3 : italic ? 1 : bold ? 2 : 0; }

// A subtitle's text as 자막내용 shows it, and back: the memo breaks lines
// with LF, the subtitle with CR LF, and nothing else differs.
QString memoTextOf(const std::string& text)
{
    // Every CR LF becomes LF after shownText, so a stored "a\r\nb" shows in the memo as "a\nb".
    return QString::fromStdString(shownText(text)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
std::string subtitleTextOf(const QString& memo)
{
    // Every LF becomes CR LF, so a memo of "a\nb" is kept as "a\r\nb", which memoTextOf turns
    // back.
    return QString(memo).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

}  // namespace

// By column, each column top to bottom.
const std::array<uint32_t, 44> DlgTextObj2::kPalette = {
    0x7997F6, 0x4D6CF1, 0x231DEE, 0xFFFFFF, 0x8DC6FD, 0x5BAFFB, 0x1D94F7, 0xE6E6E6, 0x9AF7FF, 0x67F4FF, 0x00F1FF,
    0xCDCDCD, 0x9BDFC6, 0x72D3AB, 0x3DC68E, 0xA8A8A8, 0x9DD4A3, 0x73C57D, 0x4AB537, 0x9A9A9A, 0xC9CD7B, 0xB4BB16,
    0x9EA900, 0x747474, 0xF8CF6C, 0xF3BF00, 0xF0AF00, 0x4B4B4B, 0xD8A67C, 0xCB8C42, 0xBB7200, 0x000000, 0xBD8189,
    0xA75C5E, 0x93322F, 0x808CBC, 0xC19BF3, 0xA76EEF, 0x8C00ED, 0x285494, 0x9E99F5, 0x7D6CF1, 0x5B10EE, 0x01007A,
};

// Sizes and previews are set before buildControls; afterwards a press selects, a double click
// opens in-place editing, and both moves and finished drags copy the box into the object.
DlgTextObj2::DlgTextObj2(QWidget* parent, std::unique_ptr<av::Playback> playback)
    : DlgObjBase(parent, std::move(playback))
{
    setObjectName("DlgTextObj2");
    setWindowTitle(QStringLiteral("자막"));
    setBodySize(952, 633);
    arrangePreview(QRect(221, 37, 720, 480));
    lblClipSelect()->setText(QStringLiteral("동영상선택"));
    lblresTitle()->setText(QStringLiteral("화면크기 :"));
    buildControls();

    ImageView* view = imgView();
    connect(view, &ImageView::layerPressed, this, &DlgTextObj2::ImgViewMouseDown);
    connect(view, &ImageView::layerDoubleClicked, this, [this] { ImgViewDblClick(); });
    connect(view, &ImageView::layerMoved, this, &DlgTextObj2::RubberBandResizing);
    connect(view, &ImageView::dragFinished, this, &DlgTextObj2::RubberBandResizing);
}

DlgTextObj2::~DlgTextObj2()
{
    // The selection is cleared before the layers it may point at are destroyed.
    selLayer_ = nullptr;
    imgView()->layers().clear();
}

// Places every control at fixed pixels within body() and connects the handlers only at the end, so
// the default indexes set on the way raise no change handler.
void DlgTextObj2::buildControls()
{
    QWidget* b = body();
    const int w = 195;
    makeLabel(b, "lblFont", QStringLiteral("글꼴"), QRect(12, 14, w, 18));
    cbFontName_ = makeFontList(b, "cbFontName", defaultFontName());
    cbFontName_->setGeometry(12, 34, w, 24);
    makeLabel(b, "lblStyle", QStringLiteral("모양"), QRect(12, 66, w, 18));
    cbFontStyle_ = makeStyleList(b, "cbFontStyle");
    cbFontStyle_->setGeometry(12, 86, w, 24);
    // Index 2 is bold alone, as styleIndex maps it.
    cbFontStyle_->setCurrentIndex(2);

    makeLabel(b, "lblColor", QStringLiteral("색상"), QRect(12, 118, w, 18));
    auto* back = new QLabel(b);
    back->setObjectName("imgCommonColorBack");
    back->setGeometry(12, 138, 147, 60);
    back->setStyleSheet(QStringLiteral("background: rgb(220, 220, 220); border: 1px solid rgb(180, 180, 180);"));
    back->setToolTip(QString::fromUtf8(kColourHint));
    for (int i = 0; i < 44; ++i) {
        // Panels fill 11 columns of 4, column i / 4 and row i % 4: i = 9 is column 2, row 1, at
        // (40, 154).
        const int col = i / 4, row = i % 4;
        const QRect r(14 + col * 13, 140 + row * 14, 11, 12);
        if (i == 3) {
            // The white panel lies in a grey frame that picks its own colour.
            auto* over = makeColourPanel(b, "pnCommonColor4Over", r.adjusted(-1, -1, 1, 1), 0xBBBBBB);
            over->setToolTip(QString::fromUtf8(kColourHint));
            // The frame's click makes 0xBBBBBB both the chosen colour and the selected subtitle's
            // colour, like a palette panel but with a colour outside kPalette.
            connect(over, &ColourPanel::clicked, this, [this] {
                setSelectColor(0xBBBBBB);
                applyColour(0xBBBBBB);
            });
        }
        // Object names count from 1 (pnCommonColor1 to pnCommonColor44) while the click passes the
        // zero-based index i.
        auto* p = makeColourPanel(b, QStringLiteral("pnCommonColor%1").arg(i + 1).toUtf8().constData(), r,
                                  kPalette[size_t(i)]);
        p->setToolTip(QString::fromUtf8(kColourHint));
        connect(p, &ColourPanel::clicked, this, [this, i] { imgCommonColorkClick(i); });
        pnCommonColor_[size_t(i)] = p;
    }
    // This swatch shows selectColor_; setSelectColor keeps the two in step.
    auto* sel = makeColourPanel(b, "pnSelectColor", QRect(166, 138, 41, 28), selectColor_);
    sel->setToolTip(QString::fromUtf8(kColourHint));
    pnSelectColor_ = sel;
    auto* btnColor = makePushButton(b, "btnColor", QStringLiteral("다른색상"));
    btnColor->move(12, 204);
    connect(btnColor, &ImageButton::clicked, this, &DlgTextObj2::btnColorClick);

    makeLabel(b, "lblFxStart", QStringLiteral("나타나기 효과"), QRect(12, 240, w, 18));
    cbFxStart_ = new QComboBox(b);
    cbFxStart_->setObjectName("cbFxStart");
    cbFxStart_->addItems({QStringLiteral("효과없음"), QStringLiteral("왼쪽에서 나오기"), QStringLiteral("오른쪽에서 나오기"),
                          QStringLiteral("위쪽에서 나오기"), QStringLiteral("아래쪽에서 나오기")});
    cbFxStart_->setGeometry(12, 260, w, 24);
    // The combo index is itself the effect kind that AddText and cbFxStartChange store; the
    // default is 2 here and 1 for the disappear effect.
    cbFxStart_->setCurrentIndex(2);
    makeLabel(b, "lblFxEnd", QStringLiteral("사라지기 효과"), QRect(12, 292, w, 18));
    cbFxEnd_ = new QComboBox(b);
    cbFxEnd_->setObjectName("cbFxEnd");
    cbFxEnd_->addItems({QStringLiteral("효과없음"), QStringLiteral("왼쪽으로 나가기"), QStringLiteral("오른쪽으로 나가기"),
                        QStringLiteral("위쪽으로 나가기"), QStringLiteral("아래쪽으로 나가기")});
    cbFxEnd_->setGeometry(12, 312, w, 24);
    cbFxEnd_->setCurrentIndex(1);

    makeLabel(b, "lblText", QStringLiteral("자막내용"), QRect(12, 344, w, 18));
    memoText_ = new QPlainTextEdit(b);
    memoText_->setObjectName("memoText");
    memoText_->setGeometry(12, 364, w, 100);
    makeColourLabel(b, "lblHint1", QStringLiteral("먼저, 자막내용을 입력하고"), QRect(12, 468, w, 18), Qt::red);
    makeColourLabel(b, "lblHint2", QStringLiteral("추가버튼을 누르십시오."), QRect(12, 486, w, 18), Qt::red);
    auto* btnAdd = makePushButton(b, "btnAdd", QStringLiteral("추가"));
    btnAdd->move(12, 512);
    auto* btnDelete = makePushButton(b, "btnDelete", QStringLiteral("삭제"));
    // Delete sits 3 pixels right of Add, whatever width makePushButton gave Add.
    btnDelete->move(12 + btnAdd->width() + 3, 512);

    addInfoLines(QStringLiteral("1. 편집순서 : 자막 내용입력 -> 추가 버튼 -> 화면에서 마우스로 자막입력구간 "
                                "설정 -> 효과설정 -> 미리보기 (여러 개의 자막 동시입력 가능)"),
                 QRect(221, 590, 615, 16),
                 QStringLiteral("2. 화면에서 마우스로 자막을 선택한 후 외곽 점선크기를 조절해 글자크기를 "
                                "변경하거나 자막상자를 움직여 자막위치를 변경할 수 있습니다."),
                 QRect(221, 608, 615, 16));
    ImageButton* btnOk = addOkButton();

    connect(btnAdd, &ImageButton::clicked, this, &DlgTextObj2::btnAddClick);
    connect(btnDelete, &ImageButton::clicked, this, &DlgTextObj2::btnDeleteClick);
    connect(btnOk, &ImageButton::clicked, this, &DlgTextObj2::btnOkClick);
    connect(cbFontName_, &QComboBox::currentIndexChanged, this, &DlgTextObj2::cbFontNameChange);
    connect(cbFontStyle_, &QComboBox::currentIndexChanged, this, &DlgTextObj2::cbFontStyleChange);
    connect(cbFxStart_, &QComboBox::currentIndexChanged, this, &DlgTextObj2::cbFxStartChange);
    connect(cbFxEnd_, &QComboBox::currentIndexChanged, this, &DlgTextObj2::cbFxEndChange);
    connect(memoText_, &QPlainTextEdit::textChanged, this, &DlgTextObj2::memoTextChange);
}

// ---- layers and objects ----------------------------------------------------------

TextFrameObj* DlgTextObj2::objectOf(const Layer* layer) const
{
    // A linear search of the cut's text list for the object whose layerLink is this layer; null
    // for a null layer, no open cut or no match. The cast takes every entry to be a TextFrameObj.
    if (!layer || !textList_)
        return nullptr;
    for (const FrameObjPtr& o : *textList_)
        if (o->layerLink == layer)
            return static_cast<TextFrameObj*>(o.get());
    return nullptr;
}

TextLayer* DlgTextObj2::layerOf(const FrameObj* obj) const
{
    // Follows the object's link without checking the layer's type or that it is still in the view.
    return obj ? static_cast<TextLayer*>(obj->layerLink) : nullptr;
}

void DlgTextObj2::OpenCut(CutInfo* cut)
{
    // Text being typed in place goes to its subtitle before the layers go.
    EndEdit();
    DlgObjBase::OpenCut(cut);
    SelectLayer(nullptr);
    imgView()->layers().clear();
    // A null cut leaves textList_ null, so the add, delete and edit handlers return early and
    // LoadLayers only clears the view.
    textList_ = cut ? &cut->objects.texts() : nullptr;
    LoadLayers(textList_);
}

// Rebuilds the view from nothing: one TextLayer per object, in list order, each filled from the
// object's text, font, colour, style and rectangle.
void DlgTextObj2::LoadLayers(FrameObjVector* list)
{
    SelectLayer(nullptr);
    imgView()->layers().clear();
    if (!list)
        return;
    for (const FrameObjPtr& o : *list) {
        auto* obj = static_cast<TextFrameObj*>(o.get());
        auto* layer = imgView()->layers().create<TextLayer>();
        layer->setScaled(true);
        layer->setText(obj->text);
        layer->fontName = obj->font.name;
        layer->colour = obj->font.color;
        layer->bold = obj->font.bold();
        layer->italic = obj->font.italic();
        // The link that objectOf uses to map the layer back to this object.
        obj->layerLink = layer;
        layer->setLocation(QRectF(obj->rect.toQRect()));
    }
}

void DlgTextObj2::SelectLayer(TextLayer* layer)
{
    // Choosing the layer already selected returns at once, so the controls are not refilled.
    if (layer == selLayer_)
        return;
    ImageView* view = imgView();
    // The view's selection is cleared first and set again only after the controls are filled.
    view->setSelected(nullptr);
    selLayer_ = layer;
    if (!layer)
        return;
    // While loading_ is set the change handlers return, so filling the controls writes nothing
    // back to the layer or object.
    loading_ = true;
    setSelectColor(layer->colour);
    // findText gives -1 for a font missing from the list, which leaves the combo with no current
    // item.
    cbFontName_->setCurrentIndex(cbFontName_->findText(QString::fromStdString(layer->fontName)));
    cbFontStyle_->setCurrentIndex(styleIndex(layer->bold, layer->italic));
    // The subtitle's text as it is kept (its layer's lines would add a
    // final break).
    const TextFrameObj* obj = objectOf(layer);
    memoText_->setPlainText(memoTextOf(obj ? obj->text : layer->text()));
    loading_ = false;
    // Passes null when the layer has no object in the list.
    SelectObject(objectOf(layer));
    view->setSelected(layer);
}

void DlgTextObj2::AddText()
{
    // Does nothing without an open cut.
    if (!textList_ || !curCut())
        return;
    const QString text = memoText_->toPlainText();
    const int style = cbFontStyle_->currentIndex();
    // Style index to flags: 1 italic, 2 bold, 3 both, 0 neither, the inverse of styleIndex.
    const bool bold = style == 2 || style == 3;
    const bool italic = style == 1 || style == 3;

    auto* layer = imgView()->layers().create<TextLayer>();
    layer->setScaled(true);
    layer->setText(text.toStdString());
    layer->fontName = chosenFontName(cbFontName_).toStdString();
    layer->colour = selectColor_;
    layer->bold = bold;
    layer->italic = italic;
    // Near the middle of the frame, a little off so that boxes added one
    // after another do not cover each other exactly.
    const int r1 = std::rand() % 30, r2 = std::rand() % 30;
    // For a 1280 x 720 frame with r1 = r2 = 0, left = (1280 - 250) / 2 = 515 and top = (720 - 70)
    // / 2 = 325, giving a box from 515,325 to 765,395; each offset adds 0 to 29.
    const IntRect box{(videoWidth() - kBoxWidth) / 2 + r1, (videoHeight() - kBoxHeight) / 2 + r2, 0, 0};
    // Only box's left and top are used; rect spans kBoxWidth by kBoxHeight from there.
    const IntRect rect{box.left, box.top, box.left + kBoxWidth, box.top + kBoxHeight};
    layer->setLocation(QRectF(rect.toQRect()));

    auto obj = std::make_unique<TextFrameObj>();
    // The layer holds the memo's LF text, the object the CR LF form.
    obj->text = subtitleTextOf(text);
    obj->start = rangeStart();
    // The subtitle takes the dialog's current range; equal range ends give a duration of 0.
    obj->duration = rangeEnd() - rangeStart();
    obj->appearLength = kEffectLength;
    // An index of -1 (no current item) is stored as kind 0.
    obj->appearKind = uint32_t(std::max(0, cbFxStart_->currentIndex()));
    obj->disappearLength = kEffectLength;
    obj->disappearKind = uint32_t(std::max(0, cbFxEnd_->currentIndex()));
    obj->rect = rect;
    obj->font.name = layer->fontName;
    obj->font.style = (bold ? uint32_t(fsBold) : 0u) | (italic ? uint32_t(fsItalic) : 0u);
    obj->font.color = selectColor_;
    obj->layerLink = layer;
    // The cut's list takes ownership of the object; added stands in for obj, which is empty after
    // the move.
    FrameObj* added = curCut()->objects.AddText(std::move(obj));

    SelectLayer(layer);
    SelectObject(added);
    RenderPreview(true);
}

void DlgTextObj2::btnDeleteClick()
{
    TextLayer* layer = selLayer_;
    if (!layer || !textList_)
        return;
    // Only the selected subtitle can be deleted; its object is looked up before the selection is
    // dropped.
    TextFrameObj* obj = objectOf(layer);
    SelectLayer(nullptr);
    // Nothing may go on writing to the object once it is gone: the span
    // markers let go of it first.
    if (curObject() == obj)
        SelectObject(nullptr);
    // The layer is removed even when it has no object; the object goes only with an open cut.
    imgView()->layers().remove(layer);
    if (obj && curCut())
        curCut()->objects.DeleteObject(FrameObjList::Text, obj);
    RenderPreview(true);
}

void DlgTextObj2::btnOkClick() { done(1); }

void DlgTextObj2::EndEdit()
{
    // Only a subtitle whose memo the user typed in changes, and it takes
    // the text as typed: one opened and left as it was keeps its text byte
    // for byte.
    endInPlaceEditing(imgView()->layers(), [this](MemoLayer& edited) {
        // Edits ending on other kinds of layer leave the subtitles alone.
        auto* layer = dynamic_cast<TextLayer*>(&edited);
        if (!layer)
            return;
        if (TextFrameObj* obj = objectOf(layer))
            obj->text = layer->typedText();
        // Only the selected subtitle refreshes the memo, under loading_, so memoTextChange does
        // not write the converted text back over what was typed.
        if (layer == selLayer_) {
            loading_ = true;
            memoText_->setPlainText(memoTextOf(layer->typedText()));
            loading_ = false;
        }
    });
    // Repaints so that a closed in-place editor disappears.
    imgView()->viewport()->update();
}

void DlgTextObj2::postEndEdit()
{
    // After the press has been handled; a double click that comes first
    // (starting an edit) makes a pending end stale.
    const int token = ++endEditToken_;
    // The queued connection runs the lambda from the event loop once the current event has been
    // handled.
    QMetaObject::invokeMethod(
        this,
        [this, token] {
            if (token == endEditToken_)
                EndEdit();
        },
        Qt::QueuedConnection);
}

// ---- the view -----------------------------------------------------------------------

void DlgTextObj2::ImgViewMouseDown(Layer* layer, QPointF picturePt, Qt::MouseButton button)
{
    // Presses other than the left button change nothing.
    if (button != Qt::LeftButton)
        return;
    TextLayer* before = selLayer_;
    // A press on empty picture clears the selection.
    if (!layer) {
        SelectLayer(nullptr);
    } else {
        // The topmost subtitle whose box holds the point.
        LayerCollection& layers = imgView()->layers();
        for (int i = layers.count() - 1; i >= 0; --i) {
            auto* t = dynamic_cast<TextLayer*>(layers.at(i));
            // Hidden layers, as while playing, and non-text layers are skipped.
            if (!t || !t->visible())
                continue;
            // If a layer was pressed but no subtitle box holds the point, the selection stays as
            // it was.
            if (roundRect(t->location()).contains(picturePt.toPoint())) {
                SelectLayer(t);
                // The band takes this press: a drag moves the subtitle at once.
                imgView()->beginBandDrag(imgView()->pictureToControl(picturePt));
                break;
            }
        }
    }
    // Editing is asked to end only when the selection changed or none is left, so a press inside
    // the subtitle being edited keeps its editor open.
    if (selLayer_ != before || !selLayer_)
        postEndEdit();
}

void DlgTextObj2::ImgViewDblClick()
{
    if (!selLayer_)
        return;
    // Any other edit ends first, then the token is raised so an end posted by the preceding press
    // is dropped and this edit stays open.
    EndEdit();
    ++endEditToken_;
    selLayer_->setEditing(true);
    selLayer_->update();
    imgView()->viewport()->update();
}

void DlgTextObj2::RubberBandResizing(Layer* layer)
{
    auto* t = dynamic_cast<TextLayer*>(layer);
    // Only moves of the selected text layer reach its object.
    if (!t || t != selLayer_)
        return;
    // The object's rectangle takes the layer's location rounded to whole pixels.
    if (TextFrameObj* obj = objectOf(t))
        obj->rect = IntRect::fromQRect(roundRect(t->location()));
}

// ---- editing the selected subtitle ------------------------------------------------------

void DlgTextObj2::memoTextChange()
{
    // Skips changes made while SelectLayer or EndEdit fill the memo, and changes with nothing
    // selected.
    if (loading_ || !selLayer_)
        return;
    // The memo's text, its lines joined with CR LF as the engine keeps text.
    // The subtitle's in-place editor, when open, shows it too: what was
    // typed last wins when that editing ends.
    const std::string text = subtitleTextOf(memoText_->toPlainText());
    selLayer_->setText(text);
    if (TextFrameObj* obj = objectOf(selLayer_))
        obj->text = text;
    selLayer_->update();
}

// Sets only the chosen colour and its swatch; applyColour is what changes the subtitle.
void DlgTextObj2::setSelectColor(uint32_t colour)
{
    selectColor_ = colour;
    // The cast takes pnSelectColor_ to be the ColourPanel made in buildControls.
    static_cast<ColourPanel*>(pnSelectColor_)->setColour(colour);
}

void DlgTextObj2::applyColour(uint32_t colour)
{
    // With nothing selected a colour choice only sets the colour for the next AddText.
    if (!selLayer_)
        return;
    selLayer_->colour = colour;
    if (TextFrameObj* obj = objectOf(selLayer_))
        obj->font.color = colour;
    selLayer_->update();
}

void DlgTextObj2::imgCommonColorkClick(int index)
{
    // Keeps the index within kPalette's 44 entries.
    if (index < 0 || index >= 44)
        return;
    setSelectColor(kPalette[size_t(index)]);
    applyColour(kPalette[size_t(index)]);
}

void DlgTextObj2::btnColorClick()
{
    QColorDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("색상선택"));
    dlg.setCurrentColor(QColor(winColorRgb(selectColor_)));
    // A cancelled colour dialog changes nothing.
    if (execModal(dlg) != QDialog::Accepted)
        return;
    const QColor c = dlg.currentColor();
    // Red goes in the low byte, green in the next, blue in the third: pure red 255,0,0 becomes
    // 0x0000FF, the order selectColor_ is kept in, where 0x00FFFF is red with green.
    const uint32_t colour = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    setSelectColor(colour);
    applyColour(colour);
}

void DlgTextObj2::cbFontNameChange()
{
    if (loading_ || !selLayer_)
        return;
    selLayer_->fontName = cbFontName_->currentText().toStdString();
    if (TextFrameObj* obj = objectOf(selLayer_))
        obj->font.name = selLayer_->fontName;
    selLayer_->update();
}

void DlgTextObj2::cbFontStyleChange()
{
    if (loading_ || !selLayer_)
        return;
    const int i = cbFontStyle_->currentIndex();
    selLayer_->bold = i == 2 || i == 3;
    selLayer_->italic = i == 1 || i == 3;
    if (TextFrameObj* obj = objectOf(selLayer_)) {
        // Clears only the bold and italic bits, so any other style flags the object holds stay.
        obj->font.style &= ~uint32_t(fsBold | fsItalic);
        obj->font.style |= (selLayer_->bold ? uint32_t(fsBold) : 0u) | (selLayer_->italic ? uint32_t(fsItalic) : 0u);
    }
    selLayer_->update();
}

void DlgTextObj2::cbFxStartChange()
{
    if (loading_ || !selLayer_)
        return;
    if (TextFrameObj* obj = objectOf(selLayer_)) {
        // Effects touch only the object, since the layer shows none; the length is set back to
        // kEffectLength as well.
        obj->appearKind = uint32_t(std::max(0, cbFxStart_->currentIndex()));
        obj->appearLength = kEffectLength;
    }
}

void DlgTextObj2::cbFxEndChange()
{
    if (loading_ || !selLayer_)
        return;
    if (TextFrameObj* obj = objectOf(selLayer_)) {
        obj->disappearKind = uint32_t(std::max(0, cbFxEnd_->currentIndex()));
        obj->disappearLength = kEffectLength;
    }
}

// ---- preview -----------------------------------------------------------------------------

void DlgTextObj2::showLayers(bool on)
{
    // Only text layers are shown or hidden; other layers keep their visibility.
    LayerCollection& layers = imgView()->layers();
    for (int i = 0; i < layers.count(); ++i)
        if (dynamic_cast<TextLayer*>(layers.at(i)))
            layers.at(i)->setVisible(on);
}

void DlgTextObj2::DrawPreview(int64_t time, Bitmap32& bitmap)
{
    // While paused the layers show the subtitles.
    if (!playing() || !curCut() || !textList_)
        return;
    // Draws every subtitle object in list order into the frame at the given time.
    for (const FrameObjPtr& o : *textList_)
        o->DrawAt(bitmap, time);
}

void DlgTextObj2::btnPlayClick()
{
    // The in-place editor would stay over the playing preview: editing ends
    // first, its text kept.
    EndEdit();
    // With nothing selected and the layers hidden, presses during play find no subtitle to select.
    SelectLayer(nullptr);
    showLayers(false);
    PlayPreview();
}

void DlgTextObj2::btnStopClick()
{
    // Pauses rather than rewinds, then brings the layers back with nothing selected.
    PausePreview();
    SelectLayer(nullptr);
    showLayers(true);
    RenderPreview(true);
}

void DlgTextObj2::imgRangeMouseUp(QLabel* marker)
{
    DlgObjBase::imgRangeMouseUp(marker);
    // Once the base has handled the range marker's release, the preview stops as with the stop
    // button.
    btnStopClick();
}

}  // namespace zib
