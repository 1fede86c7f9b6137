#include "engine/layers/text_layer.h"

#include "engine/text_box.h"
#include "platform/textrenderer.h"

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace zib {

namespace {

// The memo's font: the face at 9 points (12 pixels at 96 per inch).
QFont memoFont(const std::string& face)
{
    LogFontA lf;
    lf.height = -12;
    lf.setFaceUtf8(face);
    return TextRenderer::qfont(lf);
}

}  // namespace

TextLayer::TextLayer(LayerCollection& owner) : BitmapLayer(owner)
{
    lines = {"이 곳을 더블클릭해 문자를 입력한 후", "화면의 빈 곳을 클릭하면 적용됩니다."};
    if (QWidget* host = owner.host()) {
        editor_ = new QPlainTextEdit(host);
        editor_->setFrameShape(QFrame::NoFrame);
        editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor_->viewport()->setCursor(Qt::IBeamCursor);
        editor_->setGeometry(0, 0, 0, 0);
        editor_->setFont(memoFont("굴림"));
        editor_->hide();
    }
}

TextLayer::~TextLayer()
{
    // The memo lives on the host control; it goes with the layer.
    delete editor_.data();
}

QRect TextLayer::editorGeometry() const
{
    const QRectF box = bufferLocation(collection().hostMapping());
    return roundRect(box).adjusted(1, 1, -1, -1);
}

void TextLayer::PlaceEditor()
{
    if (editor_)
        editor_->setGeometry(editorGeometry());
}

void TextLayer::setEditing(bool on)
{
    editing_ = on;
    if (!on && editor_)
        editor_->hide();
    changed();
}

void TextLayer::endEditing()
{
    if (editing_ && editor_ && editor_->isVisible())
        lines = splitTextLines(editor_->toPlainText().toStdString());
    setEditing(false);
}

std::string TextLayer::text() const { return joinTextLines(lines); }

void TextLayer::setText(const std::string& t)
{
    lines = splitTextLines(t);
    changed();
}

void TextLayer::paint(Bitmap32& buffer, const LayerMapping& m)
{
    if (editing_) {
        if (editor_ && !editor_->isVisible()) {
            PlaceEditor();
            editor_->setFont(memoFont(fontName));
            QPalette pal = editor_->palette();
            pal.setColor(QPalette::Text, Qt::black);
            editor_->setPalette(pal);
            QString all;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i)
                    all += QLatin1Char('\n');
                all += QString::fromStdString(lines[i]);
            }
            editor_->setPlainText(all);
            editor_->show();
            editor_->setFocus();
        }
        return;
    }
    const QRect box = roundRect(bufferLocation(m));
    if (box.width() < kMinTextBoxSide || box.height() < kMinTextBoxSide)
        return;
    const TextBoxStyle style{fontName, colour, bold, italic};
    // The record keeps what the view gave it; the sizing overwrites the rest.
    fontRecord = textBoxFont(fontRecord, textCellFor(lines, bold, italic, box.width(), box.height()),
                             bold, italic, fontName);
    drawTextBox(buffer, box, lines, style, fontRecord);
}

}  // namespace zib
