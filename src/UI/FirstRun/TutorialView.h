#pragma once

#include "Core/TutorialEvent.h"
#include "GestureCore/Corner.h"
#include "GestureCore/DesktopFacility.h"
#include "GestureCore/Edge.h"
#include "GestureCore/EnumSet.h"
#include "GestureCore/Slot.h"
#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace ferlune {

class Coordinator;
class SettingsStore;
class TrackpadPreview;
struct Settings;

// The hands-on practice: the user slides along their own edges and double-taps a corner on the real trackpad
// while the coordinator performs nothing and reports each step instead. The steps come from the settings as they
// are when the window opens. Main thread only.
class TutorialView : public QWidget {
    Q_OBJECT
public:
    struct Step {
        enum class Kind { slide, corner, fine, done };
        Kind kind = Kind::done;
        Edge edge = Edge::left;          // slide and fine
        Corner corner = Corner::topLeft; // corner

        static Step slide(Edge e) { return {Kind::slide, e, Corner::topLeft}; }
        static Step fine(Edge e) { return {Kind::fine, e, Corner::topLeft}; }
        static Step cornerTap(Corner c) { return {Kind::corner, Edge::left, c}; }
        static Step done() { return {}; }
        friend bool operator==(const Step&, const Step&) = default;
    };

    // Progress at which a step is complete: four slide steps, or one double tap.
    static constexpr int complete = 4;
    static constexpr int width = 520;
    static constexpr int previewHeight = 210;
    static constexpr int progressWidth = 220;
    // How long the check mark takes to appear or leave.
    static constexpr int checkAnimationMs = 300;

    // `close` closes the window that holds the view. `facilities`: what the desktop has; an edge is practised only
    // when its action can run there.
    TutorialView(SettingsStore& store, Coordinator& coordinator, std::function<void()> close,
                 EnumSet<DesktopFacility> facilities, QWidget* parent = nullptr);
    ~TutorialView() override;

    // One slide step on each of the first two active edges (right, left, bottom, top), a double tap on the first
    // active corner (top right, bottom left, bottom right, top left), a fine slide on the first active edge with a
    // level action, then the closing screen.
    static std::vector<Step> makeSteps(const Settings& settings, EnumSet<DesktopFacility> facilities);
    // The step's progress after `event`.
    static int counted(const Step& step, int progress, const TutorialEvent& event);

    // Records the tutorial as done, then closes the window.
    void finish();
    void advance();

    const std::vector<Step>& steps() const { return steps_; }
    Step step() const;
    int progress() const { return progress_; }
    EnumSet<Slot> highlighted() const;
    QString instruction() const;
    // What the instruction says while no trackpad is connected.
    static QString noTrackpadText();
    QString instruction(const Step& step) const;

    // For tests and pictures.
    QPushButton* mainButton() const { return mainButton_; }
    QPushButton* skipTutorialButton() const { return skipTutorial_; }
    QLabel* instructionLabel() const { return instruction_; }
    QLabel* stepCountLabel() const { return stepCount_; }
    QLabel* checkMark() const { return check_; }
    TrackpadPreview* preview() const { return preview_; }
    QProgressBar* progressBar() const { return progressBar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onEvent(const TutorialEvent& event);
    void refresh();
    void updatePreview();
    void mainButtonPressed();
    void setCheckShown(bool shown);
    bool prefersReducedMotion() const;

    SettingsStore& store_;
    Coordinator& coordinator_;
    std::function<void()> close_;
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    int progress_ = 0;
    bool tutorialModeOn_ = false;
    bool checkShown_ = false;

    QLabel* stepCount_;
    QLabel* instruction_;
    TrackpadPreview* preview_;
    QLabel* check_;
    QProgressBar* progressBar_;
    QPushButton* skipTutorial_;
    QPushButton* mainButton_;
    QShortcut* returnKey_;
    QShortcut* enterKey_;
    QShortcut* escapeKey_;
    Subscription events_;
    Subscription live_;
};

} // namespace ferlune
