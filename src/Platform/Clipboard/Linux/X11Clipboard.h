#pragma once

#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Concurrency/Lifetime.h"

#include <functional>
#include <memory>

class QClipboard;
class QMimeData;
class QObject;
class QSocketNotifier;

namespace ferlune {

class Executor;
class X11SelectionReader;

// The X11 CLIPBOARD selection. Reading and hearing of changes go over a connection of our own, on `queue`, within
// `readDeadline` per change; writing goes through Qt's clipboard, which serves what we put there from the main
// thread. Needs a QGuiApplication; main thread.
class X11Clipboard final : public Clipboard {
public:
    // Seconds a read of one change may take in all, however many requests it makes of the owner.
    static constexpr double readDeadline = 1.0;

    // `readSeconds`: the deadline of each read; another than readDeadline only for tests of what a read takes from
    // owners that do answer, on a machine that may be too loaded to let them within a second.
    X11Clipboard(Executor& queue, Executor& main, double readSeconds = readDeadline);
    ~X11Clipboard() override;

    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    std::int64_t changeCount() override { return count_; }
    void read(std::function<void(ClipboardOffer&)> work) override;
    void writeText(const std::string& text) override;
    void writePng(const std::string& bytes) override;
    void writePrimaryText(const std::string& text) override;
    // Told by XFixes selection events on our own connection.
    bool watchChanges(std::function<void()> changed) override;

private:
    // Takes ownership of `mime`.
    void replace(QMimeData* mime);
    void ownerChanged(bool ours);
    void listen();

    Executor& queue_;
    Executor& main_;
    double readSeconds_;
    QClipboard* clipboard_;
    std::shared_ptr<X11SelectionReader> reader_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::int64_t count_ = 0;
    std::function<void()> changed_;
    // Changes and events read after the clipboard went are dropped.
    Lifetime lifetime_;
};

} // namespace ferlune
