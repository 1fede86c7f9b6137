// The whole state of one edit, as the editor window holds it: the source
// files, the basket of cuts, the output settings, the background music with
// its two volumes, the logo and the border picture.  Plain data that tests
// drive without widgets; the windows show it and change it.
#pragma once

#include "editor/model/basket.h"
#include "editor/model/output_settings.h"
#include "engine/logo.h"
#include "platform/bitmap32.h"
#include "platform/bmp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zib {

struct EditModel {
    // Full paths of the source video files, in the order of the file list.
    std::vector<std::string> videoPaths;
    Basket basket;
    OutputSettings settings;
    // Background music paths in order, and the two volumes (0.0 to 2.0).
    std::vector<std::string> musicFiles;
    float musicVolume = 1.0f;
    float clipVolume = 1.0f;
    // The last cover card made and its length in whole seconds.
    Bitmap32 coverPicture;
    int32_t coverSeconds = 0;
    LogoObj logo;
    // Laid over every produced frame when not empty.
    Bitmap32 border;
    // Its BMP image as the project file held it, written back byte for byte
    // while the border is the picture read.
    StoredBitmapImage borderAsRead;

    // Puts the edit that `loaded` holds in place of this one: source files,
    // cuts, output settings (chosen from now on), music with its volumes,
    // logo and border picture.  The cover picture and its seconds and the
    // basket's panel count stay; `loaded` gets the replaced edit.  Nothing in
    // it can fail, so a project read into a fresh model is swapped in whole.
    void TakeProject(EditModel& loaded);
};

}  // namespace zib
