#include "ActionRunnerFixture.h"
#include "Platform/Keys/ModifierFlags.h"

namespace ferlune {
namespace {

class ActionRunnerClipboardTest : public ActionRunnerFixture {
protected:
    void copy(const char* text) {
        clipboard.copyText(text);
        main.advance(ClipboardHistory::pollInterval);
    }
};

TEST_F(ActionRunnerClipboardTest, ASlideEndingOnTheThirdClipPastesIt) {
    clipboardHistory.setEnabled(true);
    for (const char* text : {"one", "two", "three"}) {
        copy(text);
    }
    for (int i = 0; i < 3; ++i) {
        step(ActionKind::clipboard, +1);
    }
    EXPECT_TRUE(wheelView.visible);
    EXPECT_EQ(wheelView.model.selected, 2u);
    runner->edgeFinished();
    EXPECT_EQ(clipboard.contents.at(SimClipboard::textType), "one");
    EXPECT_TRUE(keyboard.posted.empty());
    main.advance(ClipSlide::pasteDelay);
    const std::vector<SimKeyboard::Posted> paste = {{ClipSlide::pasteKey, ModifierFlags::control, true},
                                                    {ClipSlide::pasteKey, ModifierFlags::control, false}};
    EXPECT_EQ(keyboard.posted, paste);
}

TEST_F(ActionRunnerClipboardTest, ACancelledSlidePastesNothing) {
    clipboardHistory.setEnabled(true);
    copy("one");
    step(ActionKind::clipboard, -1);
    runner->edgeCancelled();
    runner->edgeFinished();
    main.advance(1);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_TRUE(keyboard.posted.empty());
    EXPECT_FALSE(wheelView.visible);
}

TEST_F(ActionRunnerClipboardTest, AnEmptyWheelWithTheHistoryOffSaysWhereToTurnItOn) {
    step(ActionKind::clipboard, +1);
    EXPECT_EQ(hud.text, "Turn on clipboard history in Settings › General");
    EXPECT_FALSE(wheelView.visible);
}

} // namespace
} // namespace ferlune
