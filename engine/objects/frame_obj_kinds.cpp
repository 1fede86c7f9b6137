// The overlay object classes that the record readers know, one per list.
// A new object class is made known here with one line.
#include "engine/objects/frame_obj.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"

#include <memory>

namespace zib {

void addStandardFrameObjKinds(FrameObjKindTable& table)
{
    table[size_t(FrameObjList::Text)] = [] { return FrameObjPtr(std::make_unique<TextFrameObj>()); };
    table[size_t(FrameObjList::Balloon)] = [] { return FrameObjPtr(std::make_unique<BalloonFrameObj>()); };
    table[size_t(FrameObjList::Picture)] = [] { return FrameObjPtr(std::make_unique<BmpFrameObj>()); };
    table[size_t(FrameObjList::Filter)] = [] { return FrameObjPtr(std::make_unique<FrameFilterObj>()); };
}

}  // namespace zib
