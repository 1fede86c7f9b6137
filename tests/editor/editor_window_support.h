// The editor window as the widget tests make it: on a fake media library and
// a fake preview player, with private user folders and no plugins.
#pragma once

#include "av/zibav_fake.h"
#include "editor/frm_veditor.h"
#include "editor/video_file_list.h"
#include "shell_support.h"
#include "tests/common/event_wait.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zib::test {

// A one-second clip of one colour.
inline av::FakeClip stillClip(Color32 colour, int width = 64, int height = 48)
{
    av::FakeClip c;
    c.width = width;
    c.height = height;
    c.duration = av::kTicksPerSecond;
    av::FakeSample s;
    s.colour = colour;
    c.samples.push_back(s);
    return c;
}

// An editor window on a fake media library and a fake player.
struct Editor {
    explicit Editor(av::FakeLibrary* library = nullptr, EditorOptions o = {})
    {
        o.library = library ? library : &fallback;
        o.tempFolder = folders.path() + "/Kinemark";
        o.player = [this](QWidget* parent) {
            auto p = std::make_unique<FakePlayer>(parent);
            player = p.get();
            return p;
        };
        window = std::make_unique<FrmVEditor>(nullptr, o);
    }
    // Lets the thumbnails come in.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->pendingThumbnails() == 0; }, kEventTimeoutMs));
        EXPECT_TRUE(deliverPostedEvents());
    }
    VideoFileList* list() const { return window->lvVideoFile(); }

    ScopedUserFolders folders;
    ScopedPluginFolder plugins{pluginCase("no_such_plugin")};
    av::FakeLibrary fallback;
    FakePlayer* player = nullptr;
    std::unique_ptr<FrmVEditor> window;
};

}  // namespace zib::test
