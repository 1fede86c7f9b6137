// BasketStrip: the basket of cuts as the editor window shows it.
//
// One widget that the editor window embeds along its bottom edge:
//
//   pnlClipBack   the strip: imgClipLeft, the cut panels pnlCut1 .. pnlCut14
//                 (each with imgCutN, shpCutN, lblCutN, lblCutTimeN,
//                 lblDelCutN -- pnlDelCut6 and pnlDelCut7 for panels 6 and 7
//                 --, chkCutN and pnlEffectN), imgClipRight, and the tip
//                 pnlBasketTip (imgBasketTip) while the basket is empty;
//   below it      btnClipFirst, btnClipPrev, btnClipNext, btnClipLast,
//                 Label2, lblClipTotalTime and btnClearBasket.
//
// The strip works on the basket of the editor window's EditModel and reaches
// the rest of the window through a BasketHost: the preview player, the
// settings command and the settings check.  Message boxes and the two
// dialogs it opens (the transition dialog and the cover dialog) go through
// editor/ui/message_box.h and editor/ui/modal.h, so tests can answer them.
//
// Wiring in the editor window:
//   - implement BasketHost (a few lines forwarding to WndPlayer and to the
//     settings code) and create the strip with the model and that host;
//   - connect the player's cut request to AddCutFromPlayer();
//   - the settings command and the project open call ClearCuts() /
//     DrawCutPanels(); the select-all and select-none buttons call
//     CheckAll(true/false); tool dialogs that changed cuts call
//     DrawCutPanels() afterwards;
//   - the cover button (btnCover) calls actMakeCoverExecute().
// DrawCutPanels() always shows the total edit time counted afresh, so the
// label follows every change of the check marks, whoever made it.
#pragma once

#include "platform/bitmap32.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QLabel;

namespace zib {

namespace av {
class Library;
}

struct EditModel;
class ImageButton;

// What the strip needs of the editor window.
class BasketHost {
public:
    virtual ~BasketHost() = default;

    // --- the preview player ---
    // Opens a file for the range [start, end] (100 ns) and plays it.
    virtual void playerOpen(const QString& path, int64_t start, int64_t end) = 0;
    // Stops and closes the file.
    virtual void playerClose() = 0;
    virtual void playerPause() = 0;
    // Copies the frame on screen; false when there is none.
    virtual bool playerGrabFrame(Bitmap32& picture) = 0;
    // The open file and its marked range (100 ns).
    virtual QString playerFileName() const = 0;
    virtual int64_t playerRangeStart() const = 0;
    virtual int64_t playerRangeEnd() const = 0;

    // --- output settings ---
    // The settings command (asks, shows the settings dialog, may leave the
    // settings unchosen when cancelled).
    virtual void runSettingsCommand() = 0;
    // True when the settings were chosen; otherwise shows its message and
    // returns false.
    virtual bool checkSettingsChosen() = 0;
    // Takes the settings from the window's combo boxes into the model.
    virtual void readSettingCombos() = 0;
};

class BasketStrip : public QWidget {
    Q_OBJECT
public:
    // Panel geometry.
    static constexpr int kPanelWidth = 126;
    static constexpr int kPanelHeight = 115;
    static constexpr int kThumbWidth = 112;
    static constexpr int kThumbHeight = 84;

    // The model and the host must outlive the strip.  `library` serves the
    // thumbnail grabs when the player has no frame.
    BasketStrip(EditModel& model, BasketHost& host, av::Library& library, QWidget* parent = nullptr);
    ~BasketStrip() override;

    EditModel& model() const { return model_; }
    int visiblePanels() const;

    // --- operations the editor window calls ---
    // Shows the current window of cuts in the panels and the total time.
    void DrawCutPanels();
    // The total edit time in lblClipTotalTime ("편집시간 HH:MM:SS").
    void ShowEditTime();
    // Deletes every cut (the caller closes the player); shows the tip.
    void ClearCuts();
    // Sets or clears every cut's check mark and redraws.
    void CheckAll(bool on);

    // Handler of the player's cut request: makes a video cut of the marked
    // range with a thumbnail (the player's frame, else a grab at the range
    // start, else black 128 x 128) and shows it in the last used panel.
    void AddCutFromPlayer();

    // --- handlers of the panels; tag = panel number - 1 ---
    void SelectCutClip(int tag);
    void CheckCutClip(int tag);
    void lblDelCutClick(int tag);
    void pnlEffectClick(int tag);

    // --- commands ---
    void actMakeCoverExecute();
    void actClipFirstExecute();
    void actClipPrevExecute();
    void actClipNextExecute();
    void actClipLastExecute();
    void btnClearBasketClick();
    void actCutBasePrevExecute();
    void actCutBaseNextExecute();

    // For tests and the window: the controls by their panel (1 .. 14).
    QFrame* panel(int n) const { return panels_[size_t(n - 1)].pnl; }
    QCheckBox* checkBox(int n) const { return panels_[size_t(n - 1)].chk; }
    QLabel* thumbnail(int n) const { return panels_[size_t(n - 1)].img; }

    // As narrow as the strip goes with no control over another.
    QSize minimumSizeHint() const override;

signals:
    // After anything in the basket changed (cuts, order, check marks,
    // selection or the cuts' transitions).
    void basketChanged();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        QFrame* pnl = nullptr;
        QLabel* img = nullptr;
        QFrame* shp = nullptr;
        QLabel* lbl = nullptr;
        QLabel* lblTime = nullptr;
        QLabel* lblDel = nullptr;
        QCheckBox* chk = nullptr;
        QLabel* pnlEffect = nullptr;
    };

    void buildControls();
    void buildPanel(int n);
    // Counts the panels that fit left of imgClipRight and hides the rest.
    void countVisiblePanels();
    void placeTip();
    void showTip();
    // Shows the cut at index in the player as a selection does.
    void showInPlayer(int index);
    void moveSelected(int move, bool pausePlayer);
    void changed();

    EditModel& model_;
    BasketHost& host_;
    av::Library& library_;

    QFrame* pnlClipBack_ = nullptr;
    ImageButton* imgClipLeft_ = nullptr;
    ImageButton* imgClipRight_ = nullptr;
    std::array<Panel, 14> panels_{};
    QFrame* pnlBasketTip_ = nullptr;
    QLabel* imgBasketTip_ = nullptr;
    ImageButton* btnClipFirst_ = nullptr;
    ImageButton* btnClipPrev_ = nullptr;
    ImageButton* btnClipNext_ = nullptr;
    ImageButton* btnClipLast_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* lblClipTotalTime_ = nullptr;
    ImageButton* btnClearBasket_ = nullptr;
};

// Time text of a 100 ns count: "HH:MM:SS" of the whole milliseconds.
QString hmsOfTicks(int64_t ticks);

}  // namespace zib
