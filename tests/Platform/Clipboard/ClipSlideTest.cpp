#include "Platform/Clipboard/ClipSlide.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace ferlune {
namespace {

class ClipSlideTest : public ::testing::Test {
protected:
    ClipSlideTest() {
        history.setEnabled(true);
        for (const char* text : {"a", "b", "c"}) {
            copy(text);
        }
        history.togglePin(Clip{Uuid::random(), ClipItem::text("f"), std::nullopt, 0});
        // The wheel: f | c b a
    }

    void copy(const char* text) {
        clipboard.copyText(text);
        main.advance(ClipboardHistory::pollInterval);
    }
    std::string selectedText() const { return view.model.clips.at(view.model.selected).item.bytes(); }
    std::string desktopEntry(const char* name, const char* categories, const char* exec = "program --new") {
        const std::string path = folder.path().toStdString() + "/" + name;
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
                            << "\nCategories=" << categories << "\n";
        return path;
    }
    std::vector<SimKeyboard::Posted> paste(std::uint64_t flags, std::uint16_t key = ClipSlide::pasteKey) {
        return {{key, flags, true}, {key, flags, false}};
    }

    QTemporaryDir folder;
    ManualScheduler main;
    SimClipboard clipboard;
    SimFrontApplication front;
    ClipboardHistory history{{clipboard, front, main, folder.path().toStdString() + "/pinned-clips.json", {}}};
    SimClipWheelView view;
    ClipWheelHUD wheel{view, main};
    SimHudView hudView;
    HUD hud{hudView, main};
    SimKeyboard keyboard;
    SimMediaKeys media;
    KeyPoster keys{keyboard, media};
    ClipSlide slide{{.history = history, .wheel = wheel, .hud = hud, .keys = keys, .front = front, .main = main}};
};

TEST_F(ClipSlideTest, AnEmptyWheelSaysWhy) {
    struct Case {
        bool historyOn;
        const char* message;
    };
    const Case cases[] = {{true, "Nothing copied yet"}, {false, "Turn on clipboard history in Settings › General"}};
    history.clearPinned();
    for (const Case& c : cases) {
        history.setEnabled(false);
        history.setEnabled(c.historyOn);
        slide.step(true);
        EXPECT_EQ(hudView.text, c.message);
        EXPECT_EQ(hudView.symbol, "doc.on.clipboard");
        EXPECT_FALSE(view.visible);
    }
}

TEST_F(ClipSlideTest, StepsMoveTheSelectionFromEitherEnd) {
    slide.step(false);
    EXPECT_EQ(selectedText(), "a");
    slide.step(false);
    EXPECT_EQ(selectedText(), "b");
    slide.cancel();
    slide.step(true);
    EXPECT_EQ(selectedText(), "f");
    EXPECT_EQ(view.model.pinnedCount, 1u);
    slide.step(true);
    slide.step(true);
    EXPECT_EQ(selectedText(), "b");
    EXPECT_EQ(view.model.selected, 2u);
}

TEST_F(ClipSlideTest, LiftingPastesTheSelectedClipWithTheFrontApplicationsKeys) {
    struct Case {
        const char* name;
        std::optional<RunningApp> front;
        std::uint64_t flags;
        std::uint16_t key = ClipSlide::pasteKey;
        bool viaPrimary = false;
    };
    const Case cases[] = {
        {"terminal", RunningApp{7, "term", "Term", desktopEntry("term.desktop", "System;TerminalEmulator;")},
         ModifierFlags::control | ModifierFlags::shift},
        {"xterm, which pastes the primary selection only",
         RunningApp{6, "debian-xterm", "XTerm",
                    desktopEntry("debian-xterm.desktop", "System;TerminalEmulator;", "/usr/bin/xterm")},
         ModifierFlags::shift, ClipSlide::insertKey, true},
        {"editor", RunningApp{8, "edit", "Edit", desktopEntry("edit.desktop", "Utility;TextEditor;")},
         ModifierFlags::control},
        {"no entry", RunningApp{9, std::nullopt, std::nullopt, std::nullopt}, ModifierFlags::control},
        {"no window", std::nullopt, ModifierFlags::control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard.posted.clear();
        clipboard.primary.reset();
        front.app = c.front;
        slide.step(true);
        slide.step(true);
        slide.step(true);
        const std::string chosen = selectedText();
        slide.finish();
        EXPECT_EQ(clipboard.contents.at(SimClipboard::textType), chosen);
        EXPECT_TRUE(view.model.pasted);
        EXPECT_TRUE(keyboard.posted.empty());
        main.advance(ClipSlide::pasteDelay);
        EXPECT_EQ(keyboard.posted, paste(c.flags, c.key));
        EXPECT_EQ(clipboard.primary, c.viaPrimary ? std::optional(chosen) : std::nullopt);
        main.advance(ClipWheelHUD::pastedPause + ClipWheelHUD::fadeDuration);
        EXPECT_FALSE(view.visible);
    }
}

TEST_F(ClipSlideTest, APictureIsNotPastedWhereOnlyThePrimarySelectionIsPastedAndTheDisplaySaysSo) {
    front.app = RunningApp{6, "debian-xterm", "XTerm",
                           desktopEntry("debian-xterm.desktop", "System;TerminalEmulator;", "/usr/bin/xterm")};
    clipboard.primary = "rm -rf ~/old\n";
    clipboard.copy({{Clipboard::pngType, "\x89PNG picture"}});
    main.advance(ClipboardHistory::pollInterval);
    slide.step(true);
    slide.step(true);
    ASSERT_FALSE(view.model.clips.at(view.model.selected).item.isText());
    slide.finish();
    main.advance(1);
    EXPECT_TRUE(keyboard.posted.empty()) << "no paste keys";
    EXPECT_EQ(clipboard.primary, "rm -rf ~/old\n");
    EXPECT_EQ(clipboard.contents.at(Clipboard::pngType), "\x89PNG picture") << "still on the clipboard";
    EXPECT_FALSE(view.model.pasted);
    EXPECT_EQ(hudView.text, ClipSlide::cannotPastePicture);

    // A text still pastes there.
    slide.step(true);
    slide.step(true);
    slide.step(true);
    ASSERT_TRUE(view.model.clips.at(view.model.selected).item.isText());
    slide.finish();
    main.advance(ClipSlide::pasteDelay);
    EXPECT_EQ(keyboard.posted, paste(ModifierFlags::shift, ClipSlide::insertKey));
}

TEST_F(ClipSlideTest, ACopyDuringTheSlideDoesNotMoveTheSelectionToAnotherClip) {
    slide.step(true);
    slide.step(true);
    slide.step(true);
    ASSERT_EQ(selectedText(), "b");
    copy("d");
    // The wheel is now f | d c b a: the next step goes on from b.
    slide.step(true);
    EXPECT_EQ(selectedText(), "a");
    copy("e");
    slide.finish();
    main.advance(ClipSlide::pasteDelay);
    EXPECT_EQ(clipboard.contents.at(SimClipboard::textType), "a");
    EXPECT_EQ(keyboard.posted, paste(ModifierFlags::control));
}

TEST_F(ClipSlideTest, ACopyThatDropsTheOldestClipDoesNotMoveTheSelectionEither) {
    for (int i = 0; i < 17; ++i) {
        copy(std::to_string(i).c_str());
    }
    // A full wheel: f | 16 15 ... 0 c b a.
    ASSERT_EQ(history.wheel().size(), 21u);
    slide.step(false);
    slide.step(false);
    ASSERT_EQ(selectedText(), "b");
    copy("new");
    ASSERT_EQ(history.wheel().size(), 21u);
    slide.step(false);
    EXPECT_EQ(selectedText(), "c");
}

TEST_F(ClipSlideTest, NothingIsPastedWhenTheSelectedClipLeftTheWheelOrTheSlideWasCancelled) {
    slide.step(false);
    ASSERT_EQ(selectedText(), "a");
    history.setEnabled(false);
    slide.finish();
    main.advance(1);
    EXPECT_TRUE(keyboard.posted.empty());
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_FALSE(view.visible);

    slide.step(true);
    slide.cancel();
    main.advance(1);
    EXPECT_TRUE(keyboard.posted.empty());
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_FALSE(view.visible);
}

} // namespace
} // namespace ferlune
