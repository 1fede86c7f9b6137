// ZibBalloonLayer: a speech balloon on the balloon dialog's picture view.
// The layer's own bitmap holds the balloon picture, stretched into the
// layer's box; the text is written into the balloon's text area, mapped from
// picture pixels into the box and sized as balloon objects size it
// (engine/obj_balloon.h), so the balloon looks in the view as it will in the
// movie.
//
// The dialog sets the public fields directly and calls update() afterwards.
// While editing is set, the next paint puts a memo exactly over the mapped
// text area (PlaceEditor), fills it with the lines and shows it in place of
// the painted text; endEditing() copies the memo's text back into the lines.
// Without a host control (off-screen painting) there is no memo and an
// editing layer paints only its picture.
#pragma once

#include "engine/objects/obj_balloon.h"
#include "engine/util_common.h"
#include "engine/layers/memo_layer.h"

#include <cstdint>

namespace zib {

class ZibBalloonLayer : public MemoLayer {
public:
    explicit ZibBalloonLayer(LayerCollection& owner);

    // The picture into the box, then the text, or the memo while editing.
    void paint(Bitmap32& buffer, const LayerMapping& m) override;

    // Sets the text rectangle and the source text rectangle (the dialog
    // passes the rectangle the content library reported, picture pixels).
    void SetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The mapped text area in the host's coordinates (the whole box when
    // the picture size is unknown): where the memo goes.
    QRect editorGeometry() const override;

    // The text area as it lies in a buffer painted with mapping m; false
    // when there is none (picture width or height 0).
    bool mappedTextArea(const LayerMapping& m, BalloonTextArea& out) const;

    std::string contentName;          // content path of the balloon shown (UTF-8)
    int32_t pictureWidth = 0;         // balloon picture size, picture pixels
    int32_t pictureHeight = 0;
    BalloonFontRecord fontRecord{};   // the view's font; sized fields set at every paint
    IntRect textRect;                 // text area relative to the box, at the last paint
    IntRect sourceTextRect;           // text area in picture pixels
    IntRect referenceRect;            // the box at the last paint
    BalloonFrameObj* objectLink = nullptr;  // the object this layer edits; not owned
};

}  // namespace zib
