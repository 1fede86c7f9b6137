/*
 * Provides the default PreviewPlayer. DockedPlayer forwards each call to a WndPlayer made under
 * the given parent and relays the player's cut request to whatever handler SetCutHandler last
 * stored.
 */
#include "editor/preview_player.h"

#include "editor/wnd_player.h"

namespace zib {

namespace {

// The preview player docked in the editor window.
class DockedPlayer : public PreviewPlayer {
public:
    explicit DockedPlayer(QWidget* parent) : player_(new WndPlayer(parent))
    {
        // onCut_ is checked at each signal, so a handler set later, or none at all, is handled;
        // player_ as context ends the connection when the player is deleted.
        QObject::connect(player_, &WndPlayer::cutRequested, player_, [this] {
            if (onCut_)
                onCut_();
        });
    }
    // Deleting the widget detaches it from its parent at once, so neither the player nor its
    // lambda outlives this object.
    ~DockedPlayer() override { delete player_; }

    QWidget* widget() override { return player_; }
    void OpenAndPlay(const QString& path, int64_t start, int64_t end) override { player_->OpenFile(path, start, end); }
    void Close() override { player_->StopFile(); }
    void Pause() override { player_->Pause(); }
    bool GrabFrame(Bitmap32& picture) override { return player_->GrabFrame(picture); }
    QString FileName() const override { return player_->GetFileName(); }
    int64_t RangeStart() const override { return player_->GetRangeStart(); }
    int64_t RangeEnd() const override { return player_->GetRangeEnd(); }
    void SetCutHandler(std::function<void()> handler) override { onCut_ = std::move(handler); }

private:
    WndPlayer* player_;
    std::function<void()> onCut_;
};

}  // namespace

std::unique_ptr<PreviewPlayer> MakeDefaultPlayer(QWidget* parent)
{
    return std::make_unique<DockedPlayer>(parent);
}

}  // namespace zib
