// DlgBGM: the movie's background music -- an ordered list of music files
// played one after the other under the whole movie -- and the two volumes,
// one for the cuts' own sound (gbSrcRate) and one for the music (gbBGMRate),
// each from 0 to 200 per cent.  Files are added (edtFileName, btnBrowse,
// btnAdd), removed, moved up and down and listened to; chkNotUseBGM drops
// the music altogether.  The dialog works on its own copy of the list; the
// caller takes the results after OK (runMusicDialog does all of it).
//
// Volumes and bars: position = volume x 100 rounded to the nearest whole
// number (volumes clamped to 0.0 .. 2.0 first), volume = position / 100, so
// a volume goes through the dialog unchanged when its bar is not moved.
#pragma once

#include "controls/frm_base.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTreeWidget;

namespace zib {

class ImageButton;
struct EditModel;

class DlgBGM : public FrmBase {
    Q_OBJECT
public:
    // What listening needs of a media player.
    class Player {
    public:
        virtual ~Player() = default;
        // Opens a file; false with a reason when it cannot be played.
        virtual bool open(const QString& path, QString* error) = 0;
        virtual void play() = 0;
        // Stops and closes the file.
        virtual void stop() = 0;
        virtual bool playing() const = 0;
    };

    // player: the player to listen with (not owned); null makes the dialog
    // use the editor's playback of its own.
    explicit DlgBGM(QWidget* parent = nullptr, Player* player = nullptr);
    ~DlgBGM() override;

    // Set-up.
    void SetMusicList(const std::vector<std::string>& list);
    void SetMusicVolume(float v);
    void SetClipVolume(float v);

    // Results after OK.
    const std::vector<std::string>& musicList() const { return music_; }
    float musicVolume() const { return musicVolume_; }
    float clipVolume() const { return clipVolume_; }

    // Handlers.
    void btnBrowseClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void btnPlayClick();
    void btnStopClick();
    void gbSrcRateChange();
    void gbBGMRateChange();
    void btnResetClick();
    void btnOkClick();

    // The bar position of a volume, and the volume of a position.
    static int positionOfVolume(float v);
    static float volumeOfPosition(int position);

    // Controls for tests.
    QTreeWidget* list() const { return lvList_; }
    QLineEdit* fileName() const { return edtFileName_; }
    QScrollBar* clipBar() const { return gbSrcRate_; }
    QScrollBar* musicBar() const { return gbBGMRate_; }
    QCheckBox* notUseBox() const { return chkNotUseBGM_; }
    int selectedRow() const;
    void selectRow(int row);

private:
    void buildControls();
    void updateTip();
    void insertRow(int index, const std::string& path);

    std::unique_ptr<Player> ownPlayer_;
    Player* player_ = nullptr;
    std::vector<std::string> music_;
    float musicVolume_ = 1.0f;
    float clipVolume_ = 1.0f;

    QLineEdit* edtFileName_ = nullptr;
    ImageButton* btnBrowse_ = nullptr;
    ImageButton* btnAdd_ = nullptr;
    ImageButton* btnDelete_ = nullptr;
    QTreeWidget* lvList_ = nullptr;
    QWidget* pnlTip_ = nullptr;
    ImageButton* btnUp_ = nullptr;
    ImageButton* btnDown_ = nullptr;
    ImageButton* btnPlay_ = nullptr;
    ImageButton* btnStop_ = nullptr;
    QScrollBar* gbSrcRate_ = nullptr;
    QScrollBar* gbBGMRate_ = nullptr;
    QLabel* lblSrcRate_ = nullptr;
    QLabel* lblBGMRate_ = nullptr;
    ImageButton* btnReset_ = nullptr;
    QCheckBox* chkNotUseBGM_ = nullptr;
    ImageButton* btnOk_ = nullptr;
};

// The music command: shows the dialog with the edit's music list and
// volumes and, on OK, copies the results back.  True when OK was chosen.
bool runMusicDialog(QWidget* parent, EditModel& model);

}  // namespace zib
