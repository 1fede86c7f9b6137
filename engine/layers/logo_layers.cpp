/*
 * Converts between a logo's items and the layers of a picture view, in both directions. Each
 * conversion first empties its target. Layers are walked by index and items in their stored order,
 * so the order carries over both ways.
 */
#include "engine/layers/logo_layers.h"

#include "engine/layers/text_layer.h"
#include "engine/text_box.h"

namespace zib {

namespace {

IntRect roundedLocation(const Layer& l)
{
    return IntRect::fromQRect(roundRect(l.location()));
}

}  // namespace

void LogoFromLayers(LogoObj& logo, const LayerCollection& layers)
{
    logo.Clear();
    for (int i = 0; i < layers.count(); ++i) {
        const Layer* l = layers.at(i);
        if (!l->isBitmapLayer())
            continue;
        // The text case comes first, and its continue keeps a text layer out of the picture branch
        // below.
        if (const auto* t = dynamic_cast<const TextLayer*>(l)) {
            auto item = std::make_unique<TextLogo>();
            item->text = t->text();
            item->fontName = t->fontName;
            item->colour = t->colour;
            item->bold = t->bold;
            item->italic = t->italic;
            item->rect = roundedLocation(*l);
            logo.Add(std::move(item));
            continue;
        }
        const auto* b = dynamic_cast<const BitmapLayer*>(l);
        if (!b || b->bitmap().empty())
            continue;
        auto item = std::make_unique<ImageLogo>();
        // The item gets the layer's picture with its draw mode set to Blend.
        item->picture = b->bitmap();
        item->picture.setDrawMode(DrawMode::Blend);
        // Tag 1 marks a patch. LogoToLayers writes the same tag back, so the flag survives a round
        // trip.
        item->patch = l->tag() == 1;
        item->rect = roundedLocation(*l);
        logo.Add(std::move(item));
    }
}

void LogoToLayers(const LogoObj& logo, LayerCollection& layers)
{
    layers.clear();
    for (const auto& item : logo.items) {
        // Items hold integer rectangles; the location is rebuilt from their left, top, width and
        // height.
        const QRectF loc(item->rect.left, item->rect.top, item->rect.width(), item->rect.height());
        if (const auto* t = dynamic_cast<const TextLogo*>(item.get())) {
            auto* l = layers.create<TextLayer>();
            l->setScaled(true);
            l->lines = splitTextLines(t->text);
            l->fontName = t->fontName;
            l->colour = t->colour;
            // The size is not taken from the item: every text layer made here gets 9.
            l->size = 9;
            l->bold = t->bold;
            l->italic = t->italic;
            l->setLocation(loc);
        } else if (const auto* p = dynamic_cast<const ImageLogo*>(item.get())) {
            auto* l = layers.create<BitmapLayer>();
            l->setScaled(true);
            l->setBitmap(p->picture);
            l->setLocation(loc);
            l->setTag(p->patch ? 1 : 0);
        }
    }
}

}  // namespace zib
