/*
 * Gives a bitmap layer an in-place plain-text editor on the host widget and moves text between the
 * editor and the layer's lines. While editing, the first showEditorWhileEditing call fills,
 * places, shows and focuses the editor, and records the text it filled in filledWith_. endEditing
 * compares the editor's text with that record and takes it into lines only when it differs.
 * setEditing(false) then clears the record and hides the editor. endInPlaceEditing ends editing on
 * every memo layer of a collection.
 */
#include "engine/layers/memo_layer.h"

#include "engine/text_box.h"
#include "platform/codepage.h"
#include "platform/font.h"
#include "platform/textrenderer.h"

#include <QString>
#include <QWidget>

#include <cmath>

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

LogFontA hostFontRecord(const QWidget* host)
{
    LogFontA lf;
    if (!host)
        return lf;
    const QFont f = host->font();
    int px = f.pixelSize();
    // A font given in points is converted at 96 per inch: 9 points gives lround(12.0) = 12 pixels.
    if (px <= 0)
        px = int(std::lround(f.pointSizeF() * 96.0 / 72.0));
    lf.height = -px;
    lf.weight = f.weight();
    lf.italic = f.italic() ? 1 : 0;
    lf.underline = f.underline() ? 1 : 0;
    lf.strikeOut = f.strikeOut() ? 1 : 0;
    lf.setFaceUtf8(f.family().toStdString());
    return lf;
}

MemoLayer::MemoLayer(LayerCollection& owner, bool framed) : BitmapLayer(owner)
{
    if (QWidget* host = owner.host()) {
        // Without a host no editor is made, and the callers below check editor_ before using it.
        editor_ = new QPlainTextEdit(host);
        if (!framed)
            editor_->setFrameShape(QFrame::NoFrame);
        editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor_->viewport()->setCursor(Qt::IBeamCursor);
        editor_->setGeometry(0, 0, 0, 0);
        editor_->setFont(memoFont("굴림"));
        editor_->hide();
    }
}

MemoLayer::~MemoLayer()
{
    // The memo lives on the host control; it goes with the layer.
    delete editor_.data();
}

void MemoLayer::PlaceEditor()
{
    if (editor_)
        editor_->setGeometry(editorGeometry());
}

void MemoLayer::setEditing(bool on)
{
    editing_ = on;
    if (!on) {
        // Clearing the record makes the next editing session fill the editor afresh.
        filledWith_.reset();
        if (editor_)
            editor_->hide();
    }
    changed();
}

bool MemoLayer::endEditing()
{
    bool taken = false;
    // The memo is read whether or not it can be seen: a dialog that closes
    // has hidden it with its window already.
    if (editing_ && editor_ && filledWith_) {
        const QString typed = editor_->toPlainText();
        // Text the user left unchanged is not taken, and the lines stay as they were.
        if (typed != *filledWith_) {
            lines = splitTextLines(typed.toStdString());
            // typed_ keeps the memo's text with CR LF line ends in place of the editor's LF.
            typed_ = QString(typed).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
            taken = true;
        }
    }
    setEditing(false);
    return taken;
}

std::string MemoLayer::text() const { return joinTextLines(lines); }

void MemoLayer::setText(const std::string& t)
{
    lines = splitTextLines(t);
    // While the editor is in use, it is refilled so that it and its record match the new lines.
    if (editing_ && editor_ && filledWith_)
        fillEditor();
    changed();
}

QString MemoLayer::memoText() const
{
    QString all;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are joined with LF here; endEditing turns these back into CR LF for typed_.
        if (i)
            all += QLatin1Char('\n');
        all += QString::fromStdString(shownText(lines[i]));
    }
    return all;
}

void MemoLayer::fillEditor()
{
    const QString all = memoText();
    editor_->setPlainText(all);
    filledWith_ = all;
}

bool MemoLayer::showEditorWhileEditing(bool blackText)
{
    if (!editing_)
        return false;
    // Filled and shown once per editing; later paints leave what is typed.
    if (editor_ && !filledWith_) {
        editor_->setFont(memoFont(fontName));
        if (blackText) {
            QPalette pal = editor_->palette();
            pal.setColor(QPalette::Text, Qt::black);
            editor_->setPalette(pal);
        }
        fillEditor();
        PlaceEditor();
        editor_->show();
        editor_->setFocus();
    }
    // Returns true whenever editing is on, even without an editor, so an editing layer skips
    // painting its own text.
    return true;
}

void endInPlaceEditing(LayerCollection& layers, const std::function<void(MemoLayer&)>& taken)
{
    // Walks the layers from the top down. taken is called only for layers whose typed text was
    // taken.
    for (int i = layers.count() - 1; i >= 0; --i) {
        auto* memo = dynamic_cast<MemoLayer*>(layers.at(i));
        if (memo && memo->editing() && memo->endEditing() && taken)
            taken(*memo);
    }
}

}  // namespace zib
