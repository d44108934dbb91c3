#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <functional>
#include <memory>

class QClipboard;
class QMimeData;
class QObject;

namespace ferlune {

// The X11 CLIPBOARD selection through Qt's clipboard. Needs a QGuiApplication; main thread.
class X11Clipboard final : public Clipboard {
public:
    X11Clipboard();
    ~X11Clipboard() override;

    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    std::int64_t changeCount() override { return count_; }
    std::vector<std::string> types() override;
    std::optional<std::string> text() override;
    std::optional<std::string> data(const std::string& type) override;
    void writeText(const std::string& text) override;
    void writePng(const std::string& bytes) override;
    // Qt's X11 clipboard hears of every new owner of the selection through XFixes selection events.
    bool watchChanges(std::function<void()> changed) override;

private:
    // Takes ownership of `mime`.
    void replace(QMimeData* mime);

    QClipboard* clipboard_;
    // Receives the change notifications; dropping it disconnects them.
    std::unique_ptr<QObject> receiver_;
    std::int64_t count_ = 0;
    std::function<void()> changed_;
    bool writing_ = false;
};

} // namespace ferlune
