#include "Platform/Clipboard/Linux/X11Clipboard.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace ferlune {
namespace {

// The test binary's one QGuiApplication on the X server; none without a display.
QGuiApplication* guiApplication() {
    static std::unique_ptr<QGuiApplication> app = []() -> std::unique_ptr<QGuiApplication> {
        if (std::getenv("DISPLAY") == nullptr) {
            return nullptr;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "platform_clipboard_x11_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return app.get();
}

bool xclipAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
}

// Serves our end of the X connection (selection requests, change notices) until `done` or the deadline.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200, 180));
    image.setPixelColor(1, 1, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(guiApplication() != nullptr, "X server");
        FERLUNE_REQUIRE_SERVICE(xclipAvailable(), "xclip");
        clipboard = std::make_unique<X11Clipboard>();
        history = std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
            *clipboard, front, main, std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json", {}});
        history->setEnabled(true);
    }
    void TearDown() override {
        for (auto& owner : owners) {
            owner->closeWriteChannel();
            owner->waitForFinished(2000);
        }
    }

    // Another process copies `bytes` as `type` with xclip; returns once our clipboard has seen the change.
    void xclipCopy(const QByteArray& bytes, const QString& type = QStringLiteral("UTF8_STRING")) {
        const auto before = clipboard->changeCount();
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-i"});
        ASSERT_TRUE(xclip.waitForStarted());
        xclip.write(bytes);
        xclip.closeWriteChannel();
        // xclip forks a child that serves the selection; the parent returns once it owns it.
        ASSERT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
        // The notice of an earlier owner leaving may come first: wait for this copy's content itself.
        const std::string readAs = type == QStringLiteral("UTF8_STRING") ? "text/plain" : type.toStdString();
        ASSERT_TRUE(waitFor(
            [&] { return clipboard->changeCount() != before && clipboard->data(readAs) == bytes.toStdString(); }));
    }

    // Another process offers several types at once (our stand-in program).
    void ownerCopy(const QStringList& contents) {
        const auto before = clipboard->changeCount();
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(FERLUNE_CLIPBOARD_OWNER), contents);
        ASSERT_TRUE(owner->waitForStarted());
        ASSERT_TRUE(waitFor([&] { return owner->canReadLine(); }));
        const std::string text = contents.first().section('=', 1).toStdString();
        ASSERT_TRUE(waitFor([&] { return clipboard->changeCount() != before && clipboard->text() == text; }));
        owners.push_back(std::move(owner));
    }

    // What another process reads from the clipboard as `type`.
    QByteArray xclipRead(const QString& type) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
        EXPECT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
        return xclip.readAllStandardOutput();
    }

    void tick() { main.advance(ClipboardHistory::pollInterval); }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const Clip& clip : history->recent.value()) {
            out.push_back(clip.item.isText() ? clip.item.bytes() : "<image>");
        }
        return out;
    }

    QTemporaryDir folder;
    SimFrontApplication front;
    ManualScheduler main;
    std::unique_ptr<X11Clipboard> clipboard;
    std::unique_ptr<ClipboardHistory> history;
    std::vector<std::unique_ptr<QProcess>> owners;
};

TEST_F(X11ClipboardTest, ACopyOfAnotherProcessIsHeardNotPolledFor) {
    EXPECT_EQ(main.pendingCount(), 0u) << "no look is planned while nothing is copied";
    xclipCopy("heard");
    EXPECT_EQ(main.pendingCount(), 1u) << "the change notice plans one look";
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{"heard"});
    EXPECT_EQ(main.pendingCount(), 0u);
}

TEST_F(X11ClipboardTest, CopiesOfAnotherProcessAreCapturedInOrder) {
    xclipCopy("first");
    tick();
    xclipCopy("second \u00E9\n");
    tick();
    EXPECT_EQ(texts(), (std::vector<std::string>{"second \u00E9\n", "first"}));
}

TEST_F(X11ClipboardTest, ACopyMarkedByAPasswordManagerIsNotCaptured) {
    ownerCopy({"text/plain=secret", "x-kde-passwordManagerHint=secret"});
    tick();
    EXPECT_TRUE(history->recent.value().empty());
    // The same owner without the hint is taken: the hint is what made the difference.
    ownerCopy({"text/plain=plain"});
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{"plain"});
}

TEST_F(X11ClipboardTest, AClipPutBackIsReadByAnotherProcessByteForByteAndNotCapturedAgain) {
    const QByteArray png = pngBytes(7, 5);
    xclipCopy(png, QStringLiteral("image/png"));
    tick();
    xclipCopy("line one\nline two \u2713");
    tick();
    ASSERT_EQ(texts(), (std::vector<std::string>{"line one\nline two \u2713", "<image>"}));
    EXPECT_EQ(history->recent.value()[1].item.bytes(), png.toStdString());

    history->put(history->recent.value()[1]);
    EXPECT_EQ(xclipRead(QStringLiteral("image/png")), png);
    history->put(history->recent.value()[1]);
    EXPECT_EQ(xclipRead(QStringLiteral("UTF8_STRING")), QByteArray("line one\nline two \u2713"));
    tick();
    EXPECT_EQ(texts(), (std::vector<std::string>{"line one\nline two \u2713", "<image>"}));
}

TEST_F(X11ClipboardTest, AnImageOfferedInAnotherFormatIsCapturedAsPng) {
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    xclipCopy(bmp, QStringLiteral("image/bmp"));
    tick();
    ASSERT_EQ(history->recent.value().size(), 1u);
    const std::string& bytes = history->recent.value()[0].item.bytes();
    EXPECT_TRUE(bytes.starts_with("\x89PNG"));
    const QImage captured = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
    EXPECT_EQ(captured.size(), QSize(9, 4));
}

} // namespace
} // namespace ferlune
