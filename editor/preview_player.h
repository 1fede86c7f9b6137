// What the editor window asks of the preview player docked in its pnlPlayer,
// so that the window and its tests do not depend on how the player plays.
#pragma once

#include "platform/bitmap32.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace zib {

class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    // The player's window (owned by its parent widget).
    virtual QWidget* widget() = 0;
    // Opens a file for the range [start, end] in 100 ns (-1, -1 for the whole
    // file) and plays it.
    virtual void OpenAndPlay(const QString& path, int64_t start, int64_t end) = 0;
    // Stops and closes the file.
    virtual void Close() = 0;
    virtual void Pause() = 0;
    // Copies the frame on screen; false when there is none.
    virtual bool GrabFrame(Bitmap32& picture) = 0;
    // The open file (empty when none) and its marked range.
    virtual QString FileName() const = 0;
    virtual int64_t RangeStart() const = 0;
    virtual int64_t RangeEnd() const = 0;
    // Called when the user cuts the marked range.
    virtual void SetCutHandler(std::function<void()> handler) = 0;
};

// Makes the player as a child of `parent`.
using PlayerFactory = std::function<std::unique_ptr<PreviewPlayer>(QWidget* parent)>;

// The player the editor window makes when it is given no factory: WndPlayer.
std::unique_ptr<PreviewPlayer> MakeDefaultPlayer(QWidget* parent);

}  // namespace zib
