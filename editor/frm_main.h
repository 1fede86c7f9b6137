// FrmMain: the editor's main window.  It is the only window that exists from
// the start: it takes the log-in (handed over on the command line or asked
// for by the log-in plugin), hosts the editor window that does all editing
// work, tells the media manager that the editor is ready, and takes lists of
// video files that other programs hand over.  Its caption strip carries the
// links to the help and FAQ pages, the usage tip and the service window.
#pragma once

#include "controls/frm_base.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace zib {

class FrmVEditor;
class HandOverServer;
class ImageButton;

// Pages of the service's web site that the caption strip opens.
inline constexpr const char* kHelpPath = "/h_summary4.jsp";
inline constexpr const char* kFaqPath = "/help_vfaq.jsp";

class FrmMain : public FrmBase {
    Q_OBJECT
public:
    explicit FrmMain(QWidget* parent = nullptr);
    ~FrmMain() override;

    // The start-up sequence with the program's arguments (arguments[0] the
    // program): log-in from argument 2 or the log-in plugin, the docked
    // editor window, listening for file lists, the notice to the media
    // manager named by argument 3.  False when the log-in failed: then
    // nothing else has been done and the program ends.
    bool FormCreate(const QStringList& arguments);

    // Takes the user id out of the log-in argument ("id/nn..."); false when
    // the argument is empty or its first field is empty or "null".
    bool ParseLoginArgument(const QString& text);
    // Creates the editor window docked in pnlEditor and maximises; restored,
    // the window lies within the screen's available area.
    void CreateEditor();
    // The least size at which no control of the window lies over another.
    QSize minimumWindowSize() const;
    // Tells the media manager named by `name` (bytes of argument 3) where the
    // editor listens.
    void NotifyMediaManager(const std::string& name);
    // A message handed over by another program: a file list (tag 0x4A, data
    // not empty) goes to the editor window; anything else is ignored.
    void WMCopyData(uint32_t tag, const QByteArray& data);

    FrmVEditor* editor() const { return editor_; }
    const QString& userId() const { return userId_; }
    HandOverServer* handOver() const { return handOver_; }
    QWidget* pnlEditor() const { return pnlEditor_; }

public slots:
    void btnCloseClick() override;
    void lblHelpClick();
    void lblFAQClick();
    void ImageButton1Click();
    void lblNoticeClick();

protected:
    // The close query: the editor window may offer to save and may refuse.
    void closeEvent(QCloseEvent* event) override;
    // Escape does not close the main window.
    void reject() override;
    // Enter that no control took does nothing: the main window has no
    // default button.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The caption strip's links and buttons, right to left, each with the
    // gap to its left.
    std::vector<std::pair<QWidget*, int>> captionStripItems() const;
    void layoutCaptionStrip();
    void updateMinimumSize();

    FrmVEditor* editor_ = nullptr;
    QString userId_;
    HandOverServer* handOver_ = nullptr;

    QWidget* pnlEditor_;
    QLabel* lblHelp_;
    QLabel* lblFAQ_;
    QLabel* lblNotice_;
    ImageButton* ImageButton1_;
    QLabel* lblVer_;
};

}  // namespace zib
