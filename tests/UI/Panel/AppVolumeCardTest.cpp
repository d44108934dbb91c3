/*
 * Drives the volume card over FakeAppVolume and a ManualScheduler, checking its rows, percent
 * labels, reset button, notice and failure text without a sound server. Each test fills the fake
 * with playing applications and lowered levels, then builds and shows the card through makeCard.
 * It then reads the card's widgets or moves its sliders and checks the calls the fake recorded.
 * Refreshes happen only when a test advances main by refreshInterval, so each check sees the
 * card's state from before or after a refresh, never during one.
 */
#include "UI/PanelTestSupport.h"

#include "UI/Panel/AppVolumeCard.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace ferlune {
namespace {

class AppVolumeCardTest : public ViewTest {
protected:
    std::unique_ptr<AppVolumeCard> makeCard() {
        auto card =
            std::make_unique<AppVolumeCard>(service, main, [](const std::string& id) -> std::optional<std::string> {
                if (id == "org.example.Radio") {
                    return "Radio";
                }
                return std::nullopt;
            });
        card->show();
        return card;
    }
    // A widget counts as shown when it would be visible whenever the card is. A null widget reads
    // false.
    static bool shown(QWidget* widget, QWidget* card) { return widget != nullptr && widget->isVisibleTo(card); }

    FakeAppVolume service;
    ManualScheduler main{100};
};

TEST_F(AppVolumeCardTest, ListsPlayersThenSilentLoweredApplications) {
    // Player and Tiny play and come first in the fake's order. Radio and Gone are lowered but
    // silent, so they follow in an order the test does not fix, hence the map below.
    service.playing = {{"org.example.Player", "Player"}, {"org.example.Tiny", "Tiny"}};
    service.lower("org.example.Tiny", 0.125);
    service.lower("org.example.Radio", 0.5);
    service.lower("org.example.Gone", 0.3);
    auto card = makeCard();
    ASSERT_EQ(card->players().size(), 4u);
    EXPECT_EQ(card->players()[0].name, "Player");
    EXPECT_EQ(card->players()[1].name, "Tiny");
    const std::map<std::string, std::string> silentNames{{card->players()[2].bundleID, card->players()[2].name},
                                                         {card->players()[3].bundleID, card->players()[3].name}};
    EXPECT_EQ(silentNames.at("org.example.Radio"), "Radio") << "named by its desktop entry while it runs";
    EXPECT_EQ(silentNames.at("org.example.Gone"), "org.example.Gone") << "else by its identifier";
    EXPECT_EQ(card->percent("org.example.Player")->text(), "100%");
    // A level of 0.125 reads 13%, so 12.5 rounds up.
    EXPECT_EQ(card->percent("org.example.Tiny")->text(), "13%");
    EXPECT_EQ(card->percent("org.example.Radio")->text(), "50%");
    // A level of 0.5 gives a slider value of 500, so the slider runs 0 to 1000 for 0 to 100 %.
    EXPECT_EQ(card->slider("org.example.Radio")->value(), 500);
    EXPECT_EQ(card->slider("org.example.Radio")->accessibleName(), "Volume of Radio");
    EXPECT_TRUE(shown(card->resetButton(), card.get()));
    EXPECT_FALSE(shown(card->notice(), card.get()));
    EXPECT_TRUE(service.calls.empty()) << "listing never changes a volume";

    // Reset returns every level to full. Radio and Gone are silent and now at full volume, so they
    // drop out. The two playing rows stay, with Tiny at 100%.
    QTest::mouseClick(card->resetButton(), Qt::LeftButton);
    EXPECT_EQ(service.resets, 1);
    EXPECT_EQ(card->players().size(), 2u) << "silent applications at full volume leave at once";
    EXPECT_EQ(card->slider("org.example.Radio"), nullptr);
    EXPECT_EQ(card->percent("org.example.Tiny")->text(), "100%");
    EXPECT_FALSE(shown(card->resetButton(), card.get()));
}

TEST_F(AppVolumeCardTest, ResetButtonShowsBelowFullLevel) {
    service.playing = {{"org.example.Player", "Player"}};
    // The pair brackets the cutoff: a level of 0.995 counts as full and hides the reset button,
    // while 0.994 shows it.
    for (const auto& [level, shows] : std::vector<std::pair<double, bool>>{{0.995, false}, {0.994, true}}) {
        service.lower("org.example.Player", level);
        // A fresh card for each level reads the fake's new value without waiting for a refresh.
        auto card = makeCard();
        EXPECT_EQ(shown(card->resetButton(), card.get()), shows) << level;
    }
}

TEST_F(AppVolumeCardTest, NoticeForNoPlayersAndNoSoundServer) {
    auto card = makeCard();
    EXPECT_TRUE(shown(card->notice(), card.get()));
    EXPECT_EQ(card->notice()->text(), "No app is playing sound right now.");
    EXPECT_TRUE(card->players().empty());
    // The server's state as it is: gone, or there but silent (restarting, hung).
    service.serverMissing = true;
    // For each state the notice must read wordsOf(state).text. reload makes the card ask again at
    // once instead of waiting for the timer.
    for (const auto state : {SoundServerState::noServer, SoundServerState::notAnswering}) {
        service.server = state;
        card->reload();
        EXPECT_EQ(card->notice()->text().toStdString(), wordsOf(state).text) << state;
    }
}

TEST_F(AppVolumeCardTest, MovingASliderSetsTheLevelAndReportsRefusals) {
    service.playing = {{"org.example.Player", "Player"}};
    auto card = makeCard();
    QSlider* slider = card->slider("org.example.Player");
    ASSERT_NE(slider, nullptr);
    // A plain move without setSliderDown still sends one change, here 0.4 for position 400.
    slider->setSliderPosition(400);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0], (std::pair<std::string, double>{"org.example.Player", 0.4}));
    EXPECT_EQ(card->percent("org.example.Player")->text(), "40%");
    EXPECT_TRUE(shown(card->resetButton(), card.get()));
    EXPECT_FALSE(shown(card->failureLabel(), card.get()));

    // With refuse set, the fake answers false. The card shows the failure text but keeps the
    // dragged 20% until the next refresh reads back the stored 40%.
    service.refuse = true;
    slider->setSliderPosition(200);
    EXPECT_TRUE(shown(card->failureLabel(), card.get()));
    EXPECT_EQ(card->failureLabel()->text(),
              "Could not change the volume of Player. Check that PulseAudio or PipeWire is running.");
    EXPECT_EQ(card->percent("org.example.Player")->text(), "20%") << "the dragged value stays until a refresh";
    main.advance(AppVolumeCard::refreshInterval);
    EXPECT_EQ(card->percent("org.example.Player")->text(), "40%") << "the refresh puts back the stored level";

    service.refuse = false;
    slider->setSliderPosition(600);
    EXPECT_TRUE(shown(card->failureLabel(), card.get())) << "a later success does not clear the failure";
}

TEST_F(AppVolumeCardTest, RefreshDuringADragKeepsTheRowAndChangesNothing) {
    service.playing = {{"org.example.Player", "Player"}, {"org.example.Other", "Other"}};
    auto card = makeCard();
    QSlider* held = card->slider("org.example.Player");
    held->setSliderDown(true);
    held->setSliderPosition(300);
    const std::size_t changesSoFar = service.calls.size();
    const int listingsSoFar = service.listings;
    // Elsewhere the other application is lowered, and the held one turns silent for a moment.
    service.lower("org.example.Other", 0.25);
    service.playing = {{"org.example.Other", "Other"}};
    // This refresh lists Other at 0.25, so it shows 25% and 250. Player has left the playing list,
    // but its held row, slider and position 300 stay.
    main.advance(AppVolumeCard::refreshInterval);
    EXPECT_GT(service.listings, listingsSoFar) << "the refresh keeps its pace during a drag";
    EXPECT_EQ(service.calls.size(), changesSoFar) << "a refresh never changes a volume";
    EXPECT_EQ(card->slider("org.example.Player"), held) << "the row under the finger keeps its slider";
    EXPECT_EQ(held->sliderPosition(), 300);
    EXPECT_EQ(card->percent("org.example.Other")->text(), "25%");
    EXPECT_EQ(card->slider("org.example.Other")->value(), 250);
    held->setSliderDown(false);
    // After release Player is still at 0.3 from the drag. It is silent but not at full volume, so
    // the next refresh keeps its row.
    main.advance(AppVolumeCard::refreshInterval);
    EXPECT_EQ(card->slider("org.example.Player"), held) << "still lowered, so still listed";

    card->hide();
    const int listingsWhenHidden = service.listings;
    // Ten whole intervals, so a timer still running would have listed several times.
    main.advance(10 * AppVolumeCard::refreshInterval);
    EXPECT_EQ(service.listings, listingsWhenHidden) << "no refresh while off screen";
}

} // namespace
} // namespace ferlune
