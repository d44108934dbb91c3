#include "ClipWheelDemo.h"

#include "ClipWheelHUD.h"
#include "GestureCore/RegularFile.h"
#include "Platform/Concurrency/Executor.h"

namespace ferlune::ClipWheelDemo {

std::vector<Clip> sampleClips(double now) {
    struct Sample {
        const char* text;
        const char* source;
    };
    static constexpr Sample samples[] = {
        {"ssh deploy@build-01.example.net -p 2222", "/usr/share/applications/org.gnome.Terminal.desktop"},
        {"Ciao Giulia, ci vediamo domani alle otto davanti al cinema?",
         "/usr/share/applications/org.gnome.Evolution.desktop"},
        {"https://example.org/docs/getting-started", "/usr/share/applications/firefox-esr.desktop"},
        {"for (const Clip& clip : history.wheel()) {", "/usr/share/applications/org.kde.kate.desktop"},
        {"Call Rossi Ltd about the new bank details before Friday", "/usr/share/applications/org.gnome.Notes.desktop"},
    };
    std::vector<Clip> clips;
    for (const Sample& sample : samples) {
        clips.push_back(Clip{Uuid::random(), ClipItem::text(sample.text), std::string(sample.source), now});
    }
    return clips;
}

void run(ClipWheelHUD& hud, Executor& main, const std::filesystem::path& tempFolder, double now) {
    RegularFile::write(tempFolder / "ferlune-debug.txt", "demo started\n", RegularFile::Links::refuse, 0600);
    const std::vector<Clip> clips = sampleClips(now);
    for (std::size_t step = 0; step < std::size(stepTimes); ++step) {
        main.after(stepTimes[step], [&hud, clips, step] { hud.show(clips, 1, step); });
    }
}

} // namespace ferlune::ClipWheelDemo
