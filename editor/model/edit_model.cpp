/*
 * Swaps a read project into this model field by field, handing the replaced edit back to the
 * loaded model.
 */
#include "editor/model/edit_model.h"

#include <utility>

namespace zib {

void EditModel::TakeProject(EditModel& loaded)
{
    std::swap(videoPaths, loaded.videoPaths);
    // Baskets cannot be copied, so cuts rotate through a temporary: ours to old, loaded's to ours,
    // old's to loaded.
    Basket old;
    old.TakeCuts(basket);
    basket.TakeCuts(loaded.basket);
    loaded.basket.TakeCuts(old);
    std::swap(settings, loaded.settings);
    settings.chosen = true;
    std::swap(musicFiles, loaded.musicFiles);
    std::swap(musicVolume, loaded.musicVolume);
    std::swap(clipVolume, loaded.clipVolume);
    std::swap(logo.items, loaded.logo.items);
    std::swap(border, loaded.border);
    std::swap(borderAsRead, loaded.borderAsRead);
}

}  // namespace zib
