// The logo as layers of a picture view, for the logo dialog.
#pragma once

#include "engine/logo.h"
#include "platform/widgets/layers.h"

namespace zib {

// Rebuilds the logo's items from the layers, bottom to top: a text layer
// becomes a text item (its lines each followed by CR LF), any other bitmap
// layer with a picture a picture item (patch when its tag is 1); layers
// that are not bitmap layers, and bitmap layers without a picture, are
// passed over.  Rectangles are the locations rounded to whole pixels,
// halves to even.
void LogoFromLayers(LogoObj& logo, const LayerCollection& layers);

// Replaces every layer by one scaled layer per item: text items become text
// layers (size 9), picture items bitmap layers with a copy of the picture
// and tag 1 for a patch, else 0.
void LogoToLayers(const LogoObj& logo, LayerCollection& layers);

}  // namespace zib
