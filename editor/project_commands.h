// The project commands of the editor window: save the edit to a project file
// and open one in its place.  The file dialogs and message boxes go through
// editor/ui/modal.h and editor/ui/message_box.h.
//
// Wiring in the editor window:
//   btnPrjSave / actPrjSave:  actPrjSaveExecute(this, model)  (also from the
//                             close question)
//   btnPrjOpen / actPrjOpen:  if (actPrjOpenExecute(this, model, [&] {
//                                 player->StopFile(); }) == ProjectCommandResult::Done)
//                             then rebuild the file list (thumbnails) from
//                             model.videoPaths, show the two tip panels as
//                             the lists say, set the settings combo boxes
//                             from model.settings and redraw the basket strip.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zib {

struct EditModel;

enum class ProjectCommandResult {
    Done,                // saved, or opened and in place
    SavedLossy,          // saved at the user's word, with paths, texts or font names the file cannot hold
    Cancelled,           // a dialog was cancelled or a question answered No
    Refused,             // nothing to save
    Failed,              // the file could not be written or read (after a message)
};

// Filter of both project file dialogs.
extern const char* const kProjectFilter;

// Saves the edit under a name chosen in the save dialog.  An empty basket is
// refused with a message.  Paths and texts (subtitles, balloons, ending
// records, logo texts and their font names) whose characters the file's
// code page cannot hold, and font names too long for their font records,
// are named first, with where they are and why, and the save goes on only
// when the user says so.  A name that does not end in ".vprj" gets it; an existing file is
// replaced only after a question.
ProjectCommandResult actPrjSaveExecute(QWidget* parent, EditModel& model);

// Opens a project file chosen in the open dialog.  With cuts in the basket
// it first offers to save them (Yes runs the save command, whatever it
// ends with).  The file is read into a model of its own; a damaged file is
// refused with a message that says which part is damaged, and the edit is
// left as it was.  On success beforeReplace runs (the window closes its
// player there) and the read edit takes the place of the old one; a border
// picture that could not be decoded was left out, and a message says so.
// Built-in balloons whose content file cannot be found where the project
// says are taken from this user's content folder.
ProjectCommandResult actPrjOpenExecute(QWidget* parent, EditModel& model,
                                       const std::function<void()>& beforeReplace = {});

}  // namespace zib
