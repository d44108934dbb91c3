#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include "X11Clipboard.h"

#include "Platform/Concurrency/Executor.h"
#include "X11SelectionReader.h"

#include <xcb/xcb.h>

namespace ferlune {

namespace {

struct ResourceRange {
    std::uint32_t base = 0;
    std::uint32_t mask = 0;
};

// The windows Qt's connection makes, its own clipboard owner among them, carry ids of this range. A program
// without a GUI application (the command-line tool) has no such windows.
ResourceRange qtWindowIds() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui == nullptr ? nullptr : gui->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return {};
    }
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    return {setup->resource_id_base, setup->resource_id_mask};
}

// What is read without a connection: nothing.
class NoOffer final : public ClipboardOffer {
public:
    std::optional<std::vector<std::string>> types() override { return std::nullopt; }
    Read text(std::size_t) override { return {Outcome::failed, {}}; }
    Read image(std::size_t) override { return {Outcome::failed, {}}; }
};

} // namespace

X11Clipboard::X11Clipboard(Executor& queue, Executor& main, double readSeconds)
    : queue_(queue), main_(main), readSeconds_(readSeconds), clipboard_(QGuiApplication::clipboard()) {
    const ResourceRange ours = qtWindowIds();
    Executor* mainQueue = &main_;
    reader_ = X11SelectionReader::open([this, lifetime = lifetime_.token(), mainQueue, ours](Window owner) {
        const bool byUs = ours.mask != 0 && owner != None && (owner & ~static_cast<Window>(ours.mask)) == ours.base;
        mainQueue->post(lifetime, [this, byUs] { ownerChanged(byUs); });
    });
    if (reader_) {
        notifier_ = std::make_unique<QSocketNotifier>(reader_->fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { listen(); });
    }
}

X11Clipboard::~X11Clipboard() = default;

// The main thread only learns that the connection has something; the clipboard queue reads it. The notifier rests
// until then, or it would fire for the same bytes again and again.
void X11Clipboard::listen() {
    notifier_->setEnabled(false);
    Executor* mainQueue = &main_;
    queue_.async([this, lifetime = lifetime_.token(), reader = reader_, mainQueue] {
        reader->takeEvents();
        mainQueue->post(lifetime, [this] { notifier_->setEnabled(true); });
    });
}

void X11Clipboard::ownerChanged(bool ours) {
    // Our own writes were counted as they were made.
    if (ours) {
        return;
    }
    ++count_;
    if (changed_) {
        changed_();
    }
}

bool X11Clipboard::watchChanges(std::function<void()> changed) {
    changed_ = std::move(changed);
    return reader_ != nullptr;
}

void X11Clipboard::read(std::function<void(ClipboardOffer&)> work) {
    if (!reader_) {
        NoOffer nothing;
        work(nothing);
        return;
    }
    queue_.async([reader = reader_, seconds = readSeconds_, work = std::move(work)] {
        auto offer = reader->offer(seconds);
        work(*offer);
        // What came in meanwhile is in the connection's queue, where the socket no longer shows it.
        reader->takeEvents();
    });
}

namespace {

// Plain text as its bytes: Qt offers them as UTF8_STRING, STRING and TEXT too. A text that is not UTF-8 goes out
// as the bytes its owner gave, not with replacement characters.
QMimeData* textData(const std::string& text) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(text));
    return mime;
}

} // namespace

void X11Clipboard::writeText(const std::string& text) {
    replace(textData(text));
}

void X11Clipboard::writePng(const std::string& bytes) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(pngType), QByteArray::fromStdString(bytes));
    replace(mime);
}

void X11Clipboard::writePrimaryText(const std::string& text) {
    clipboard_->setMimeData(textData(text), QClipboard::Selection);
}

void X11Clipboard::replace(QMimeData* mime) {
    clipboard_->setMimeData(mime, QClipboard::Clipboard);
    ++count_;
    if (changed_) {
        changed_();
    }
}

} // namespace ferlune
