#pragma once

#include "Platform/Concurrency/Published.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Trackpad/SlotMenu.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace ferlune {

class AppVolume;
struct Settings;
class AppVolumeCard;
class Executor;
class Card;
class Coordinator;
class NativeMenuButton;
class PermissionMonitor;
class ProblemList;
class SegmentedControl;
class SettingsStore;
class ToggleSwitch;
class TrackpadEditor;

// The tray panel's content: whether the edges work and for which application, what keeps them off, the call
// preset while a call lays it over the settings, the editor for the front application with the preset menu, the
// optional per-application volume card, the feel controls and the way to the settings and to quit. It keeps no
// state of its own: every refresh reads the store, the coordinator and the permission monitor afresh. Main
// thread only.
class PanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 560;
    static constexpr int padding = 14;
    static constexpr int spacing = 12;
    static constexpr int feelControlWidth = 230;
    static constexpr int iconSize = 34;
    // The slide-speed slider works in tenths of a millimetre: its value is 10 × (12 − level step).
    static constexpr int sliderScale = 10;
    static constexpr double sliderSum = 12;

    struct Services {
        SettingsStore& store;
        Coordinator& coordinator;
        PermissionMonitor& permission;
        // Runs the volume card's refresh.
        Executor& main;
        // The per-application volume service; none leaves the volume card out.
        AppVolume* appVolume = nullptr;
        // Names of silent applications in the volume card.
        std::function<std::optional<std::string>(const std::string&)> runningName = {};
        // The slot choosers' lists and dialogs in the trackpad editor.
        SlotMenuServices slotMenus = {};
        // What keeps the edges off or the settings unsaved, one card each; none shows no problem cards.
        ProblemList* problems = nullptr;
    };

    PanelView(Services services, std::function<void()> openSettings, std::function<void()> quit, bool marketing,
              QWidget* parent = nullptr);
    ~PanelView() override;

    // The asker of "Save current as preset…": the name typed, or none when cancelled. The shared name prompt
    // unless replaced.
    std::function<std::optional<QString>()> askPresetName;

    QString statusLine() const;
    QString callPresetName() const;
    QString presetTitle() const;
    QString presetSymbol() const;
    std::vector<MenuEntry> presetEntries();

    // For tests and pictures.
    // One card per problem of the list, in its order.
    const std::vector<Card*>& problemCards() const { return problemCards_; }
    // The problems' texts as shown, and the button of each problem that has one (else null).
    QStringList problemTexts() const;
    QPushButton* problemButton(int index) const;
    Card* callCard() const { return callCard_; }
    Card* trackpadCard() const { return trackpadCard_; }
    AppVolumeCard* volumeCard() const { return volumeCard_; }
    Card* feelCard() const { return feelCard_; }
    class ElidedLabel* statusLabel() const {
        return status_;
    }
    QLabel* callTitleLabel() const { return callTitle_; }
    QLabel* profileEdgesLabel() const { return profileEdges_; }
    QLabel* fineStepsHint() const { return fineHint_; }
    QLabel* appIcon() const { return appIcon_; }
    ToggleSwitch* pauseSwitch() const { return pause_; }
    SegmentedControl* hapticsPicker() const { return haptics_; }
    QSlider* speedSlider() const { return speed_; }
    NativeMenuButton* presetButton() const { return presetButton_; }
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QPushButton* quitButton() const { return quitButton_; }
    TrackpadEditor* editor() const { return editor_; }
    QScrollArea* cardsArea() const { return cards_; }

    // Brings a panel that changed while hidden up to date; its popup calls it before measuring it for showing.
    void refreshIfStale();
    // How many times the panel has refreshed (tests and benchmarks: one per change while shown, none while hidden).
    int refreshCount() const { return refreshes_; }

    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

Q_SIGNALS:
    // After any refresh that may have changed the panel's natural size.
    void contentChanged();

private:
    void buildHeader(QVBoxLayout* outer);
    // The scrolling column of cards: the problems, the call preset, the trackpad, the feel controls.
    void buildCards(const SlotMenuServices& slotMenus);
    QWidget* buildProblemsColumn(QWidget* column);
    Card* buildCallCard(QWidget* column);
    Card* buildTrackpadCard(const SlotMenuServices& slotMenus, QWidget* column);
    QHBoxLayout* buildPresetRow(QWidget* content);
    Card* buildFeelCard(QWidget* column);
    // A feel row: symbol and label on the left, `control` at the feel controls' width on the right.
    QHBoxLayout* feelRow(const QString& symbol, const QString& label, QWidget* control, QWidget* content);
    void buildHapticsPicker(QWidget* content);
    void buildSpeedSlider(QWidget* content);
    void buildCardsArea(QWidget* column);
    void buildFooter(QVBoxLayout* outer);
    void refresh();
    void refreshWhenShown();
    void showVolumeCard(bool shown);
    void showProblems();
    // The Tab order of the cards as drawn, then the footer.
    void orderTabStops();
    void showAppIcon();
    void write(const std::function<void(Settings&)>& change);
    // Shows `widget`'s text in the secondary colour of the panel's palette, also after the palette changes.
    template <typename W> W* secondary(W* widget);

    SettingsStore& store_;
    Coordinator& coordinator_;
    PermissionMonitor& permission_;
    AppVolume* appVolume_;
    Executor& main_;
    std::function<std::optional<std::string>(const std::string&)> runningName_;
    std::function<void()> openSettings_;
    std::function<void()> quit_;
    bool marketing_;

    QLabel* appIcon_ = nullptr;
    class ElidedLabel* status_ = nullptr;
    ToggleSwitch* pause_ = nullptr;
    QScrollArea* cards_ = nullptr;
    QVBoxLayout* cardsColumn_ = nullptr;
    ProblemList* problems_;
    QVBoxLayout* problemsColumn_ = nullptr;
    std::vector<Card*> problemCards_;
    Card* callCard_ = nullptr;
    QLabel* callTitle_ = nullptr;
    QPushButton* notNow_ = nullptr;
    Card* trackpadCard_ = nullptr;
    TrackpadEditor* editor_ = nullptr;
    NativeMenuButton* presetButton_ = nullptr;
    QLabel* profileEdges_ = nullptr;
    AppVolumeCard* volumeCard_ = nullptr;
    Card* feelCard_ = nullptr;
    SegmentedControl* haptics_ = nullptr;
    QSlider* speed_ = nullptr;
    QLabel* fineHint_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    std::vector<Subscription> subscriptions_;
    // Changed while hidden: refreshed when shown next.
    bool stale_ = false;
    int refreshes_ = 0;
};

} // namespace ferlune
