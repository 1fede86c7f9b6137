// The content databases installed with the editor (border pictures, frames,
// icons and speech balloons) are unpacked by the content plugin into the
// editor's temporary folder once per run; the dialogs that use the content
// find it in the content folder afterwards.
#pragma once

#include <string>

namespace zib {

// The content kinds in the order in which they are unpacked.
inline constexpr const char* kContentKinds[] = {"BORDER", "FRAME", "ICON", "BALLOON"};

// Has the content plugin unpack every kind into the folder.  Without the
// plugin nothing is unpacked and the content folder stays empty; without its
// function nothing is unpacked but the folder is still remembered.
void ExportContent(const std::string& folder);

// The folder given to the last ExportContent that found the plugin; empty
// before.
std::string GetContentFolder();

// Forgets the content folder (tests).
void ResetContentFolder();

}  // namespace zib
