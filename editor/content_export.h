// The content databases installed with the editor (border pictures, frames,
// icons and speech balloons) are unpacked by the content plugin into the
// editor's temporary folder once per run; the dialogs that use the content
// find it in the content folder afterwards.
#pragma once

#include <array>
#include <string>

namespace zib {

// The content kinds in the order in which they are unpacked.
inline constexpr const char* kContentKinds[] = {"BORDER", "FRAME", "ICON", "BALLOON"};

// The numbers of the built-in speech balloons, in the order of the balloon
// dialog's ten buttons (there is no number 9).
inline constexpr std::array<int, 10> kBuiltInBalloonNumbers{1, 2, 3, 4, 5, 6, 7, 8, 11, 10};
// The file name of a built-in balloon in the content folder: "BALLOON_01.ztxt".
std::string BuiltInBalloonName(int number);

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
