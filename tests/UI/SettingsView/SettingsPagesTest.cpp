/*
 * Builds the whole settings window from given settings and a stored page id, then checks what its
 * pages show and that showing them writes nothing back. Each test sets world.store and the tabKey
 * default before constructing SettingsView, because the view reads both when it is built.
 * world.settle and drainEvents let layout and queued refreshes finish before anything is measured.
 * Several tests render pages to PNG files and treat an ink share above 2 percent as a picture that
 * is not blank.
 */
#include "SettingsWorld.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/SettingsView/PresetCard.h"
#include "UI/SettingsView/PresetsTab.h"
#include "UI/SettingsView/SettingsView.h"
#include "UI/Trackpad/SlotMenu.h"
#include "UI/Trackpad/TrackpadEditor.h"

#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include <QFileInfo>
#include <QImage>

namespace ferlune {
namespace {

class SettingsPagesTest : public ViewTest {
protected:
    SettingsWorld world;
};

// Values that a careless refresh would "correct" and write back: a double-tap time off the slider's steps, an
// active area narrower than the sliders allow, a call preset that names nothing, both layer keys equal (only code
// can make them: reading a file keeps them apart), a profile and a saved preset, and every optional row shown.
Settings awkwardSettings() {
    Settings s;
    s.feel.doubleTapMS = 355;
    s.feel.activeAreas.set(Edge::top, ActiveArea{0, 0.05});
    s.feel.showNowPlaying = true;
    s.call.autoPreset = true;
    s.call.presetID = "no-such-preset";
    s.general.modifierLayers = true;
    s.general.layerKey1 = ModifierKey::option;
    s.general.layerKey2 = ModifierKey::option;
    s.general.clipboardHistory = true;
    s.general.pausedApps = {"org.example.Editor"};
    s.apps.front().enabled = true;
    // The preset is taken from s before the top flick on the next line is set, so it holds the
    // settings as they are at this point.
    s.customPresets.push_back(NamedPreset::capture("Mine", "star.circle.fill", s));
    s.flicks.set(Edge::top, ActionConfig(ActionKind::missionControl));
    return s;
}

// The command and control layers are emptied before the view is built. For each layer picked in
// the editor, every chooser visible in the editor must show its full text rather than a shortened
// one. A failure reports the chooser's width against its size hint and the editor's width.
TEST_F(SettingsPagesTest, EveryChooserTitleOfTheGesturesPageIsShownWhole) {
    Settings cleared;
    cleared.commandLayer = SlotMap{};
    cleared.controlLayer = SlotMap{};
    world.store.setSettings(cleared);
    world.defaults.setValue(SettingsView::tabKey, QStringLiteral("gestures"));
    SettingsView view(world.services());
    view.show();
    world.settle();
    auto* editor = view.findChild<TrackpadEditor*>();
    ASSERT_NE(editor, nullptr);
    for (Layer layer : {Layer::base, Layer::command, Layer::control}) {
        // Segments are addressed by the Layer value cast to int, so the segment order must follow
        // the enum's order.
        editor->layerPicker()->segment(static_cast<int>(layer))->click();
        world.settle();
        for (Slot slot : allCases<Slot>()) {
            const SlotMenu* chooser = editor->chooser(slot);
            if (chooser->isVisibleTo(editor)) {
                EXPECT_EQ(chooser->text(), chooser->fullText())
                    << chooser->width() << " of " << chooser->sizeHint().width() << " in " << editor->width();
            }
        }
    }
}

// For each page, the store gets the awkward settings, the write log is cleared, the page is built
// and shown, and then one outside change is made. The log must hold exactly that change, so any
// write made by building or refreshing the page shows up as an extra entry.
TEST_F(SettingsPagesTest, ShowingAndRefreshingAPageWritesNothing) {
    const Settings fixture = awkwardSettings();
    for (const QString& page : SettingsView::pageIDs()) {
        SCOPED_TRACE(page.toStdString());
        world.store.setSettings(fixture);
        world.settle(2);
        world.writes.clear();

        world.defaults.setValue(SettingsView::tabKey, page);
        SettingsView view(world.services());
        view.show();
        world.settle();
        Settings outside = fixture;
        outside.feel.edgeWidthMM = 11;
        outside.general.paused = true;
        world.store.setSettings(outside);
        world.settle();
        EXPECT_EQ(world.writes, std::vector<Settings>{outside}) << "only the outside change is recorded";
        world.store.setSettings(fixture);
        world.settle(2);
    }
}

// Each built-in card's subtitle is checked line by line. It may have at most three lines, each
// within the label's width, and the label must be tall enough for all of them. A shown text that
// differs from the description must end in an ellipsis, begin the description, and leave the whole
// text in the tooltip.
TEST_F(SettingsPagesTest, PresetCardsShowTheirDescriptionsWholeOrShortenedAndKeepTheCheckClearOfTheMenu) {
    Settings s;
    s.customPresets.push_back(NamedPreset::capture("A rather long name for a saved preset", "heart.fill", s));
    world.store.setSettings(s);
    world.defaults.setValue(SettingsView::tabKey, QStringLiteral("presets"));
    SettingsView view(world.services());
    view.show();
    world.settle();
    auto* tab = view.findChild<PresetsTab*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->builtInCards().size(), 11U);
    for (std::size_t i = 0; i < tab->builtInCards().size(); ++i) {
        const PresetCard* card = tab->builtInCards()[i];
        const QString subtitle = card->accessibleDescription();
        SCOPED_TRACE(card->title().toStdString());
        const QLabel* label = card->subtitleLabel();
        ASSERT_NE(label, nullptr);
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        const QFontMetrics metrics(label->font());
        EXPECT_LE(lines.size(), 3);
        EXPECT_GE(label->height(), metrics.lineSpacing() * lines.size()) << "no line cut off at the bottom";
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        }
        const QString shown = lines.join(QLatin1Char(' '));
        if (shown != subtitle) {
            ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            // chopped(1) drops the ellipsis and trimmed drops any space before it. For example, a
            // shown "Media keys on …" must be a prefix of the description as "Media keys on".
            EXPECT_TRUE(subtitle.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
            EXPECT_EQ(card->toolTip(), subtitle) << "the whole description on hover";
        }
    }
    // The longest description, "Windows", fits its three lines at the window's size in the desktop's font.
    EXPECT_FALSE(tab->builtInCards().back()->subtitleLabel()->text().endsWith(QStringLiteral("…")));

    ASSERT_EQ(tab->customCards().size(), 1U);
    const PresetCard* saved = tab->customCards().front();
    // A saved card's width is compared with the first built-in card's width, allowing one pixel of
    // slack.
    EXPECT_NEAR(saved->width(), tab->builtInCards().front()->width(), 1) << "a saved card is as wide as a built-in one";
    ASSERT_TRUE(saved->isSelected());
    ASSERT_NE(saved->cornerButton(), nullptr);
    // The check mark's rectangle is mapped into the card's coordinates, the same space as the
    // corner button's geometry, so the two can be compared.
    const QRect check(saved->checkMark()->mapTo(saved, QPoint()), saved->checkMark()->size());
    EXPECT_TRUE(saved->checkMark()->isVisible());
    EXPECT_FALSE(check.intersects(saved->cornerButton()->geometry()))
        << "check " << check.x() << "+" << check.width() << ", button " << saved->cornerButton()->x();
    EXPECT_TRUE(saved->rect().contains(check));
    EXPECT_TRUE(saved->titleLabel()->shownText().endsWith(QStringLiteral("…"))) << "a long name is shortened, not cut";

    // The whole page, every card, as a picture.
    QWidget* cards = view.content();
    // Growing the content to its size hint's height renders every card, not only the part the
    // window shows.
    cards->resize(cards->width(), cards->sizeHint().height());
    EXPECT_GT(inkShare(renderToPng(*cards, QStringLiteral("settings-presets-cards"))), 0.02);
}

// The settings window's pages as pictures, on default settings and an empty clipboard history, as the
// screenshot launch shows them; and the live monitor with a palm beside a finger.
TEST_F(SettingsPagesTest, RendersEveryPage) {
    // Each picture must be twice the window's 900 by 640 in each direction, more than 2 percent
    // inked, and written under FERLUNE_RENDER_DIR with its name.
    auto check = [](const QImage& image, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(image.size(), QSize(900, 640) * 2);
        EXPECT_GT(inkShare(image), 0.02) << "not blank";
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(FERLUNE_RENDER_DIR "/%1.png").arg(name)));
    };
    for (const QString& page : SettingsView::pageIDs()) {
        world.defaults.setValue(SettingsView::tabKey, page);
        SettingsView view(world.services());
        view.show();
        drainEvents();
        check(renderToPng(view, "settings-" + page), "settings-" + page);
    }

    // The same after a live switch to a dark desktop theme whose highlight is deep: pictures to look at.
    const ApplicationPaletteSwitch dark(deepAccentDarkPalette());
    for (const QString& page : SettingsView::pageIDs()) {
        world.defaults.setValue(SettingsView::tabKey, page);
        SettingsView view(world.services());
        view.show();
        drainEvents();
        check(renderToPng(view, "settings-" + page + "-deep-dark"), "settings-" + page + "-deep-dark");
    }

    // Two touches with a palm note and two trackpads are set on the coordinator before the
    // calibrate page is built, so the page has them on its first show.
    LiveSnapshot live;
    live.touches = {TouchPoint{1, 30.5, 40.25, 9.5}, TouchPoint{2, 90, 20, 34}};
    live.note = EngineNote::palm;
    world.harness.coordinator->live.set(live);
    world.harness.coordinator->trackpadCount.set(2);
    world.defaults.setValue(SettingsView::tabKey, "calibrate");
    SettingsView view(world.services());
    view.show();
    drainEvents();
    check(renderToPng(view, "settings-calibrate-live"), "settings-calibrate-live");
}

} // namespace
} // namespace ferlune
