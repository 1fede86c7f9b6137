// The output settings: the dialog's buttons, the editor window's combo
// boxes, the copies between them and the settings, and the settings
// command.
#include "editor/dlg_setup.h"

#include "editor/frm_veditor.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "shell_support.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

namespace {

// Members are destroyed in reverse order of declaration, so the window goes first, while its
// private user folders and its plugin folder still exist; the constructor body runs after
// `folders` is built, so the temp folder path is already valid.
struct SetupEditor {
    SetupEditor()
    {
        EditorOptions o;
        o.tempFolder = folders.path() + "/Kinemark";
        o.player = [](QWidget* parent) { return std::make_unique<FakePlayer>(parent); };
        window = std::make_unique<FrmVEditor>(nullptr, o);
    }
    // Hands back a reference into the window's model, so tests can write settings directly and
    // then see what `WriteSettingCombos` and `ReadSettingCombos` do with them.
    OutputSettings& settings() { return window->model().settings; }
    ScopedUserFolders folders;
    ScopedPluginFolder plugins{pluginCase("no_such_plugin")};
    std::unique_ptr<FrmVEditor> window;
};

// Walks the dialog's radio buttons in `findChildren` order and returns the name of the first
// checked one with that prefix; an empty string means none is checked.
QString checkedName(const DlgSetup& dlg, const char* prefix)
{
    for (QRadioButton* rb : dlg.findChildren<QRadioButton*>())
        if (rb->isChecked() && rb->objectName().startsWith(QLatin1String(prefix)))
            return rb->objectName();
    return {};
}

}  // namespace

TEST(DlgSetup, Layout)
{
    DlgSetup dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("환경설정"));
    EXPECT_TRUE(dlg.btnMinimize()->isHidden());
    EXPECT_TRUE(dlg.btnMaximize()->isHidden());
    EXPECT_EQ(dlg.findChild<QPushButton*>("btnOk")->text(), QStringLiteral("확인"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("취소"));
    EXPECT_EQ(dlg.rbWMV()->text(), QStringLiteral("WMV 9"));
    EXPECT_EQ(dlg.rbFLV()->text(), QStringLiteral("FLV (H.263)"));
    EXPECT_EQ(dlg.bitRateButton(3)->text(), QStringLiteral("1.0 M"));
    EXPECT_EQ(dlg.bitRateButton(0)->text(), QStringLiteral("300 K"));
    // Size button 0 carries no caption, unlike the rate and codec buttons.
    EXPECT_TRUE(dlg.sizeButton(0)->text().isEmpty());
    // Design defaults.
    EXPECT_EQ(checkedName(dlg, "rbRes"), "rbRes400");
    EXPECT_TRUE(dlg.bitRateButton(3)->isChecked());
    EXPECT_TRUE(dlg.rbWMV()->isChecked());
    // The three groups are independent.
    dlg.sizeButton(8)->setChecked(true);
    dlg.bitRateButton(0)->setChecked(true);
    dlg.rbFLV()->setChecked(true);
    EXPECT_TRUE(dlg.sizeButton(8)->isChecked());
    EXPECT_TRUE(dlg.bitRateButton(0)->isChecked());
    EXPECT_TRUE(dlg.rbFLV()->isChecked());
}

// Each case gives the values handed to `SetValues` and the buttons expected to be checked.
TEST(DlgSetup, SetAndGetValues)
{
    struct Case {
        int32_t width, bitRate, codec;
        const char* size;
        const char* rate;
        bool flv;
    };
    // Values not in the dialog's tables fall back to the design defaults: width 500 or 0 checks
    // rbRes400, and rate 900 or 0 checks rb1000. Only codec 1 checks FLV, so codecs 0, 2, 3 and -1
    // all leave WMV.
    const Case cases[] = {
        {240, 300, 0, "rbRes240", "rb300", false},  {1024, 2000, 1, "rbRes1024", "rb2000", true},
        {434, 1800, 1, "rbRes434", "rb1800", true}, {500, 900, 2, "rbRes400", "rb1000", false},
        {0, 0, 3, "rbRes400", "rb1000", false},     {720, 1200, -1, "rbRes720", "rb1200", false},
    };
    for (const Case& c : cases) {
        DlgSetup dlg;
        dlg.SetValues(c.width, c.bitRate, c.codec);
        EXPECT_EQ(checkedName(dlg, "rbRes"), c.size) << c.width;
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(c.rate)->isChecked()) << c.bitRate;
        EXPECT_EQ(dlg.rbFLV()->isChecked(), c.flv);
    }
    DlgSetup dlg;
    dlg.SetValues(460, 1400, 1);
    // The starting values differ from the expected ones, so each `EXPECT_EQ` below proves that
    // `GetValues` wrote that output.
    int32_t w = 1, h = 1, rate = 1, codec = 7;
    dlg.GetValues(w, h, rate, codec);
    EXPECT_EQ(w, 460);
    // Only a width is set, yet the height comes back as 300: `GetValues` derives the height from
    // the checked size button.
    EXPECT_EQ(h, 300);
    EXPECT_EQ(rate, 1400);
    EXPECT_EQ(codec, 1);
}

TEST(SettingCombos, Tables)
{
    SetupEditor e;
    QComboBox* size = e.window->cbMovieSize();
    QComboBox* rate = e.window->cbBitRate();
    QComboBox* codec = e.window->cbCodecType();
    // Both tables hold nine entries; index 2 of the size table is 400 x 300, the start value.
    ASSERT_EQ(size->count(), 9);
    EXPECT_EQ(size->itemText(0), "240 x 160 px");
    EXPECT_EQ(size->itemText(8), "1024 x 768 px");
    ASSERT_EQ(rate->count(), 9);
    EXPECT_EQ(rate->itemText(0), "300 k");
    EXPECT_EQ(rate->itemText(3), "1.0 M");
    EXPECT_EQ(rate->itemText(8), "2.0 M");
    EXPECT_EQ((QStringList{codec->itemText(0), codec->itemText(1)}), (QStringList{"WMV", "FLV"}));
    // At start: 400 x 300, disabled; 1.0 M; WMV; not chosen.
    EXPECT_EQ(size->currentIndex(), 2);
    EXPECT_FALSE(size->isEnabled());
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_EQ(rate->currentText(), "1.0 M");
    EXPECT_EQ(codec->currentText(), "WMV");
    EXPECT_FALSE(e.settings().chosen);

    // Copies the combo boxes into the settings, giving 400, 300, 1000 and codec 0. `chosen` is
    // left false.
    e.window->ReadSettingCombos();
    EXPECT_EQ(e.settings().width, 400);
    EXPECT_EQ(e.settings().height, 300);
    EXPECT_EQ(e.settings().bitRate, 1000);
    EXPECT_EQ(e.settings().codec, 0);
}

TEST(SettingCombos, WriteMismatches)
{
    SetupEditor e;
    struct Case {
        int32_t width, bitRate, codec;
        int sizeIndex, rateIndex, codecIndex;
    };
    // Unlisted values pick the fallback index: width 500 or 0 gives 2 (400 x 300), rate 900 or 0
    // gives 0, and codec 2 or 3 gives 0. For example, {1024, 1800, 1} gives indexes 8, 7 and 1.
    const Case cases[] = {
        {500, 900, 2, 2, 0, 0},  {1024, 1800, 1, 8, 7, 1}, {240, 300, 3, 0, 0, 0},
        {320, 2000, 0, 1, 8, 0}, {0, 0, 1, 2, 0, 1},
    };
    for (const Case& c : cases) {
        e.settings().width = c.width;
        // A height of 123 matches no row, yet the size index still follows the width alone.
        e.settings().height = 123;
        e.settings().bitRate = c.bitRate;
        e.settings().codec = c.codec;
        e.window->WriteSettingCombos();
        EXPECT_EQ(e.window->cbMovieSize()->currentIndex(), c.sizeIndex) << c.width;
        EXPECT_EQ(e.window->cbBitRate()->currentIndex(), c.rateIndex) << c.bitRate;
        EXPECT_EQ(e.window->cbCodecType()->currentIndex(), c.codecIndex) << c.codec;
        // The stored values stay until the combo boxes are read.
        EXPECT_EQ(e.settings().width, c.width);
        EXPECT_EQ(e.settings().bitRate, c.bitRate);
    }
    // Reading takes the combo boxes' values; with no selection a setting
    // stays as it is.
    e.settings().width = 500;
    e.settings().bitRate = 900;
    e.window->WriteSettingCombos();
    // Index -1 leaves the rate box with no selection, so the read keeps 900. The size box, written
    // at index 2, still replaces width 500 with 400 and height 123 with 300.
    e.window->cbBitRate()->setCurrentIndex(-1);
    e.window->ReadSettingCombos();
    EXPECT_EQ(e.settings().width, 400);
    EXPECT_EQ(e.settings().height, 300);
    EXPECT_EQ(e.settings().bitRate, 900);
}

TEST(SettingsCommand, OkSetsCancelKeeps)
{
    SetupEditor e;
    ScopedMessageCatcher messages;
    // While `chosen` is false the check fails and asks the user, through one Information message,
    // to choose the settings first.
    EXPECT_FALSE(e.window->CheckSettingsChosen());
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.requests()[0].text,
              QStringLiteral("먼저, \"설정\"버튼을 눌러 편집할 동영상의\r\n\r\n화면크기, 품질, 저장형식을 선택하십시오."));

    // Cancel changes nothing (beyond reading the combo boxes).
    e.window->cbCodecType()->setCurrentIndex(1);
    {
        // Stands in for the modal run. It first checks that the dialog was filled from the combo
        // boxes (codec index 1 gives FLV), then changes the size and rejects.
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            EXPECT_TRUE(dlg.rbFLV()->isChecked());
            dlg.sizeButton(7)->setChecked(true);
            return int(QDialog::Rejected);
        });
        e.window->actSetupExecute();
        // Exactly one dialog was shown per `actSetupExecute`.
        EXPECT_EQ(answer.shown(), 1);
    }
    EXPECT_FALSE(e.settings().chosen);
    // After the rejection the size box keeps index 2, so the dialog's choice of size 7 was
    // dropped.
    EXPECT_EQ(e.window->cbMovieSize()->currentIndex(), 2);
    EXPECT_EQ(e.window->cbCodecType()->currentIndex(), 1);
    EXPECT_EQ(messages.requests().size(), 1);  // an empty basket asks nothing

    {
        // Size 7, rate 5 and WMV become 800 x 600, 1400 and codec 0. Accepting sets `chosen` and
        // writes these values back into the three combo boxes.
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            dlg.sizeButton(7)->setChecked(true);
            dlg.bitRateButton(5)->setChecked(true);
            dlg.rbWMV()->setChecked(true);
            return int(QDialog::Accepted);
        });
        e.window->actSetupExecute();
    }
    EXPECT_TRUE(e.settings().chosen);
    EXPECT_EQ(e.settings().width, 800);
    EXPECT_EQ(e.settings().height, 600);
    EXPECT_EQ(e.settings().bitRate, 1400);
    EXPECT_EQ(e.settings().codec, 0);
    EXPECT_EQ(e.window->cbMovieSize()->currentText(), "800 x 600 px");
    EXPECT_EQ(e.window->cbBitRate()->currentText(), "1.4 M");
    EXPECT_EQ(e.window->cbCodecType()->currentText(), "WMV");
    EXPECT_TRUE(e.window->CheckSettingsChosen());
}
