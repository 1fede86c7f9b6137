// FrmVEditor: the editor window, docked in the main window.  It holds the
// whole edit (EditModel: the source files, the basket of cuts, the output
// settings, the music, the logo and the border picture) and shows it: the
// file list with thumbnails at the left, the preview player at the top
// right, the tool strip with the settings combo boxes and the command
// buttons, the basket strip along the bottom with the project and save
// buttons beside it, and the status label that shows the hint of the control
// under the pointer.
#pragma once

#include "av/zibav.h"
#include "editor/basket_strip.h"
#include "editor/model/edit_model.h"
#include "editor/preview_player.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace zib {

class ImageButton;
class Thumbnailer;
class VideoFileList;

// How the editor window is made; tests replace the player and the media
// library.
struct EditorOptions {
    PlayerFactory player;                 // MakeDefaultPlayer when empty
    av::Library* library = nullptr;       // av::ffmpegLibrary() when null
    QString tempFolder;                   // <private temporary folder>/Kinemark when empty
    // The capture program: <folder of this program>/grabbet when empty.
    QString captureProgram;
};

class FrmVEditor : public QWidget, public BasketHost {
    Q_OBJECT
public:
    explicit FrmVEditor(QWidget* parent = nullptr, EditorOptions options = {});
    ~FrmVEditor() override;

    // --- the edit ---
    EditModel& model() { return model_; }
    const EditModel& model() const { return model_; }
    // The folder of this run's temporary files and unpacked content.
    const QString& tempFolder() const { return tempFolder_; }

    // --- file list ---
    // Adds a file unless its path is already in the list; its thumbnail
    // follows when grabbed.
    void AddVideoFile(const QString& path);
    // Hides the tip and adds the files in order.
    void AddVideoFiles(const QStringList& paths);
    // Another program's list, the paths as the file system's bytes: adds
    // the files that the open dialog would offer (OpenDialogAccepts) and,
    // once the sender has had its answer, names the others in a notice;
    // those that only a name whose characters cannot be read (ReadablePath)
    // keeps out are named apart, with the advice to rename them.  Empty
    // entries are passed over.
    void AddHandedOverFiles(const QList<QByteArray>& paths);
    // Whether "비디오 파일열기" would offer the file: an absolute path of an
    // existing regular file (or a link to one) whose extension, in any case,
    // is one of its filter's.
    static bool OpenDialogAccepts(const QString& path);
    // The notice that names the files a hand-over refused (`paths`, by their
    // names) and those it could not open by their names (`unreadable`, whole
    // paths).  Each list shows at most kNoticeNames (editor/ui/name_notice.h)
    // names and how many more there are, so that the box stays on the
    // screen; the details hold every name in full when the text leaves any
    // out or shortens it.
    struct Notice {
        QString text;
        QString details;
    };
    static Notice RefusedFilesMessage(const QStringList& paths, const QStringList& unreadable = {});
    void DeleteVideoFile();
    void ClearVideoFiles();
    // Gives every item its own thumbnail again.
    void RefreshFileIcons();
    // Thumbnails still being grabbed.
    int pendingThumbnails() const;
    // The thumbnail kept for file i (black while it is grabbed).
    QImage fileThumbnail(int index) const;

    // --- player ---
    PreviewPlayer* player() const { return player_.get(); }
    void CreatePlayer();
    void FreePlayer();

    // --- basket ---
    BasketStrip* basketStrip() const { return basketStrip_; }

    // --- output settings ---
    void ReadSettingCombos();
    void WriteSettingCombos();
    // True when the settings were chosen; otherwise shows why not.
    bool CheckSettingsChosen();

    // --- status label ---
    // Shows the long part of the hint, or the default text when it is blank.
    void AppHint(const QString& hint);

    // The close query: may ask to save the edit as a project; canClose
    // becomes false when the user cancels or the save does not happen.
    void FormCloseQuery(bool& canClose);

    // The capture program that actCaptureExecute starts when it is there.
    QString captureProgramPath() const;

    // The controls, by their names.
    VideoFileList* lvVideoFile() const { return lvVideoFile_; }
    QLabel* lblHint() const { return lblHint_; }
    QWidget* pnlTipOpen() const { return pnlTipOpen_; }
    QWidget* pnlPlayer() const { return pnlPlayer_; }
    QComboBox* cbMovieSize() const { return cbMovieSize_; }
    QComboBox* cbBitRate() const { return cbBitRate_; }
    QComboBox* cbCodecType() const { return cbCodecType_; }

signals:
    // Every thumbnail asked for so far has arrived.
    void thumbnailsIdle();

public slots:
    void actOpenExecute();
    void actDeleteExecute();
    void actClearExecute();
    void actBorderExecute();
    void actSetupExecute();
    void lvVideoFileSelectItem(int row, bool selected);
    // A click on the selected file plays it when the player has another
    // file open, or none (it was closed since the file was selected).
    void lvVideoFileClick(int row);
    void ImageButton2Click();
    void ImageButton3Click();
    void actBGMExecute();
    void actCaptureExecute();
    void btnAudioRecClick();
    void actUploadExecute();
    // Produces a movie of the checked cuts, in basket order.
    void actSaveExecute();
    void btnSelAllBasketClick();
    void btnDeSelAllBasketClick();

    // --- tool commands ---
    void btnSubTextClick();
    void btnBalloonClick();
    void btnIconClick();
    void btnFilterEffectClick();
    void btnRotateClick();
    void btnLogoClick();
    void btnEndingClick();
    void btnAddImageClick();
    // Writes the edit to a project file chosen by the user; true only when
    // the file was written (also when the user let it go ahead without the
    // paths it cannot hold).
    bool actPrjSaveExecute();
    // Opens a project file in place of the edit.
    void actPrjOpenExecute();
    void btnUploadClick();

    // --- what the basket strip asks of the window ---
    void playerOpen(const QString& path, int64_t start, int64_t end) override;
    void playerClose() override;
    void playerPause() override;
    bool playerGrabFrame(Bitmap32& picture) override;
    QString playerFileName() const override;
    int64_t playerRangeStart() const override;
    int64_t playerRangeEnd() const override;
    void runSettingsCommand() override { actSetupExecute(); }
    bool checkSettingsChosen() override { return CheckSettingsChosen(); }
    void readSettingCombos() override { ReadSettingCombos(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildControls();
    QWidget* buildFilePane();
    QWidget* buildToolStrip();
    QWidget* buildBottom();
    void thumbnailArrived(const QString& path, const QImage& thumbnail);
    // Position of the path in the file list, -1 when it is not there.
    int indexOfPath(const QString& path) const;
    // Makes pathRows_ anew from model_.videoPaths.
    void indexPaths();
    // Shows the files of model_.videoPaths anew (after a project was opened).
    void RebuildFileList();
    av::Library& library() const;
    // An object tool: the settings check (when asked for), the empty-basket
    // refusal, then the dialog on the basket's cuts.
    template <class Dialog>
    void runObjectTool(bool checkSettings);
    // Makes a new cut the selected one, shown in the last used panel.
    void selectNewCut(int index);

    EditorOptions options_;
    EditModel model_;
    QString tempFolder_;
    // One thumbnail per file, in list order.
    std::vector<QImage> ImageList_;
    // Each path of model_.videoPaths with its position, so that adding a
    // file and placing its thumbnail take no search through a long list.
    std::unordered_map<std::string, int> pathRows_;
    std::unique_ptr<PreviewPlayer> player_;
    Thumbnailer* thumbnailer_ = nullptr;

    VideoFileList* lvVideoFile_;
    QWidget* pnlTipOpen_;
    QLabel* Image6_;
    QPushButton* btnOpen_;
    ImageButton* btnDelete_;
    ImageButton* btnClear_;
    ImageButton* ImageButton2_;
    ImageButton* ImageButton3_;
    ImageButton* btnBatchUpload_;
    QWidget* pnlPlayer_;
    QWidget* spSkinPanel1_;
    QComboBox* cbMovieSize_;
    QComboBox* cbBitRate_;
    QComboBox* cbCodecType_;
    BasketStrip* basketStrip_ = nullptr;
    // The movie save dialog's filter and default extension, set by the save
    // command from the format.
    QString saveFilter_;
    QString saveDefaultExt_;
    QWidget* spSkinPanel2_;
    QLabel* lblHint_;
};

}  // namespace zib
