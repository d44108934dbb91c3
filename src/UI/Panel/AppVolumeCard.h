#pragma once

#include "Card.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Concurrency/Executor.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace ferlune {

class ElidedLabel;

// The panel's optional card of applications playing sound, each with its own volume slider. A thin view over the
// per-application volume service: it lists, shows and forwards. It lists again every two seconds while on
// screen, updating its rows in place: the row under the finger keeps its slider and value, and listing never
// changes a volume. Main thread only.
class AppVolumeCard : public Card {
    Q_OBJECT
public:
    static constexpr double refreshInterval = 2.0;
    static constexpr int nameWidth = 110;
    static constexpr int percentWidth = 46;
    // The slider's resolution: its value is the level × sliderScale.
    static constexpr int sliderScale = 1000;

    // The name of the running application with that identifier (its desktop entry's Name=); none when it does
    // not run.
    using RunningName = std::function<std::optional<std::string>(const std::string& bundleID)>;

    // `main` runs the refresh timer.
    AppVolumeCard(AppVolume& service, Executor& main, RunningName runningName, QWidget* parent = nullptr);
    ~AppVolumeCard() override;

    // Lists the players again: those producing sound, then the silent ones still lowered.
    void reload();

    const std::vector<AppVolume::Player>& players() const { return players_; }
    const std::map<std::string, double>& levels() const { return levels_; }
    const std::optional<std::string>& failed() const { return failed_; }

    // For tests and pictures.
    QSlider* slider(const std::string& bundleID) const;
    QLabel* percent(const std::string& bundleID) const;
    QPushButton* resetButton() const { return reset_; }
    QLabel* notice() const { return notice_; }
    QLabel* failureLabel() const { return failure_; }

    // The shown percentage of a level: whole numbers, halves away from zero.
    static QString percentText(double level);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row;

    void listed(std::vector<AppVolume::Player> playing);
    void showRows();
    void moved(const std::string& bundleID);
    void schedule();
    double levelOf(const std::string& bundleID) const;

    AppVolume& service_;
    Executor& main_;
    RunningName runningName_;
    std::vector<AppVolume::Player> players_;
    std::map<std::string, double> levels_;
    std::optional<std::string> failed_;
    std::map<std::string, std::unique_ptr<Row>> rows_;

    QPushButton* reset_;
    QLabel* notice_;
    QVBoxLayout* rowsColumn_;
    QLabel* failure_;
    DelayedTask timer_;
    // Answers of listings and changes asked before the card went away are dropped.
    Lifetime lifetime_;
};

} // namespace ferlune
