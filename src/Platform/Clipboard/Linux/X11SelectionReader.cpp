// Qt first: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include "X11SelectionReader.h"

#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <poll.h>

namespace ferlune {

namespace {

struct XFree_ {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};

// One GetProperty reply: the property's type and format, `items` values and `after` bytes not yet read.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    std::unique_ptr<unsigned char, XFree_> data;

    // The bytes of the values read (a 32-bit format comes as one long per value from Xlib).
    std::string bytes() const {
        if (!data || items == 0) {
            return {};
        }
        const std::size_t size = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        return std::string(reinterpret_cast<const char*>(data.get()), items * size);
    }
};

std::optional<Property> getProperty(Display* display, Window window, Atom property, long longs, bool remove) {
    Property read;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, longs, remove ? True : False, AnyPropertyType, &read.type,
                           &read.format, &read.items, &read.after, &data) != Success) {
        return std::nullopt;
    }
    read.data.reset(data);
    return read;
}

// Types that give text, the best first.
constexpr std::array<const char*, 4> textTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
// A picture decoded to convert it to PNG may hold at most this many pixels.
constexpr long long maxConvertedPixels = 8192LL * 8192LL;

} // namespace

class X11SelectionReader::Offer final : public ClipboardOffer {
public:
    Offer(X11SelectionReader& reader, Deadline deadline)
        : reader_(reader), deadline_(deadline), ownerChanges_(reader.ownerChanges_) {}

    std::optional<std::vector<std::string>> types() override {
        if (!types_) {
            // A list of atoms; 64 KiB of them is more than any owner offers.
            Read targets = convert(reader_.atom("TARGETS"), 65536);
            if (targets.outcome == Outcome::failed) {
                return std::nullopt;
            }
            std::vector<std::string> names;
            if (targets.outcome == Outcome::read) {
                const auto* atoms = reinterpret_cast<const long*>(targets.bytes.data());
                const std::size_t count = targets.bytes.size() / sizeof(long);
                std::vector<Atom> unknown;
                for (std::size_t i = 0; i < count; ++i) {
                    if (!reader_.names_.contains(static_cast<Atom>(atoms[i]))) {
                        unknown.push_back(static_cast<Atom>(atoms[i]));
                    }
                }
                reader_.nameAll(unknown);
                for (std::size_t i = 0; i < count; ++i) {
                    names.push_back(reader_.atomName(static_cast<Atom>(atoms[i])));
                }
            }
            types_ = std::move(names);
        }
        return types_;
    }

    Read text(std::size_t limit) override {
        const auto offered = types();
        if (!offered) {
            return {Outcome::failed, {}};
        }
        for (const char* target : textTargets) {
            // An owner that does not list its types may still give text.
            if (!offered->empty() && std::find(offered->begin(), offered->end(), target) == offered->end()) {
                continue;
            }
            Read read = convert(reader_.atom(target), limit);
            if (read.outcome == Outcome::read && std::strcmp(target, "STRING") == 0) {
                read.bytes = QString::fromLatin1(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()))
                                 .toUtf8()
                                 .toStdString();
            }
            if (read.outcome != Outcome::absent || !offered->empty()) {
                return read;
            }
        }
        return {};
    }

    Read image(std::size_t limit) override {
        const auto offered = types();
        if (!offered) {
            return {Outcome::failed, {}};
        }
        auto has = [&](const std::string& type) {
            return std::find(offered->begin(), offered->end(), type) != offered->end();
        };
        for (const char* kept : {"image/png", "image/tiff"}) {
            if (has(kept)) {
                return convert(reader_.atom(kept), limit);
            }
        }
        // Another picture format Qt reads (BMP, JPEG ...) is converted to PNG.
        const auto readable = QImageReader::supportedMimeTypes();
        for (const std::string& type : *offered) {
            if (!type.starts_with("image/") || !readable.contains(QByteArray::fromStdString(type))) {
                continue;
            }
            Read read = convert(reader_.atom(type.c_str()), limit);
            if (read.outcome != Outcome::read) {
                return read;
            }
            return toPng(read.bytes, limit);
        }
        return {};
    }

private:
    static Read toPng(const std::string& bytes, std::size_t limit) {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer input(&data);
        input.open(QIODevice::ReadOnly);
        QImageReader decoder(&input);
        const QSize size = decoder.size();
        if (!size.isValid() || static_cast<long long>(size.width()) * size.height() > maxConvertedPixels) {
            return {Outcome::absent, {}};
        }
        const QImage image = decoder.read();
        QByteArray png;
        QBuffer output(&png);
        if (image.isNull() || !output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG")) {
            return {Outcome::absent, {}};
        }
        if (static_cast<std::size_t>(png.size()) >= limit) {
            return {Outcome::tooLarge, {}};
        }
        return {Outcome::read, png.toStdString()};
    }

    // Asks the owner for the contents as `target`, and reads them up to `limit` bytes.
    Read convert(Atom target, std::size_t limit) {
        if (failed_) {
            return {Outcome::failed, {}};
        }
        Display* display = reader_.x_->display();
        const Window window = reader_.requestor_;
        const Atom property = reader_.property_;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, reader_.clipboard_, target, property, window, CurrentTime);
        const auto notified = reader_.waitFor(
            [&](const XEvent& event) {
                return event.type == SelectionNotify && event.xselection.requestor == window &&
                       event.xselection.selection == reader_.clipboard_;
            },
            deadline_);
        // The server tells of a new owner before anything that happened after the change: an answer heard after
        // such a notice may be the new owner's, while the types were the old one's.
        if (!notified || reader_.ownerChanges_ != ownerChanges_) {
            return fail();
        }
        if (notified->xselection.property == None) {
            return {};
        }
        auto head = getProperty(display, window, property, 1, false);
        if (!head) {
            return {};
        }
        if (head->type == reader_.incr_) {
            return readIncrementally(
                head->items > 0 ? static_cast<std::size_t>(*reinterpret_cast<const unsigned long*>(head->data.get()))
                                : 0,
                limit);
        }
        const std::size_t stored = head->format == 32 ? 4 : static_cast<std::size_t>(head->format / 8);
        const std::size_t size = head->after + head->items * stored;
        if (size >= limit) {
            XDeleteProperty(display, window, property);
            return {Outcome::tooLarge, {}};
        }
        auto whole = getProperty(display, window, property, static_cast<long>((size + 3) / 4), true);
        if (!whole) {
            return {};
        }
        return {Outcome::read, whole->bytes()};
    }

    // The owner sends the contents in parts: each time we delete the property it writes the next; an empty part
    // ends the transfer. `announced` is the owner's guess of the size (a lower bound).
    Read readIncrementally(std::size_t announced, std::size_t limit) {
        Display* display = reader_.x_->display();
        const Window window = reader_.requestor_;
        const Atom property = reader_.property_;
        if (announced >= limit) {
            return abandon(Outcome::tooLarge);
        }
        std::string bytes;
        XDeleteProperty(display, window, property);
        XFlush(display);
        while (true) {
            const auto written = reader_.waitFor(
                [&](const XEvent& event) {
                    return event.type == PropertyNotify && event.xproperty.window == window &&
                           event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
                },
                deadline_);
            if (!written) {
                return fail();
            }
            auto head = getProperty(display, window, property, 0, false);
            if (!head) {
                return abandon(Outcome::failed);
            }
            const std::size_t size = head->after;
            if (size == 0) {
                XDeleteProperty(display, window, property);
                return {Outcome::read, std::move(bytes)};
            }
            if (bytes.size() + size >= limit) {
                return abandon(Outcome::tooLarge);
            }
            auto part = getProperty(display, window, property, static_cast<long>((size + 3) / 4), true);
            if (!part) {
                return abandon(Outcome::failed);
            }
            bytes += part->bytes();
        }
    }

    Read fail() {
        failed_ = true;
        return abandon(Outcome::failed);
    }

    Read abandon(Outcome outcome) {
        reader_.replaceRequestor();
        return {outcome, {}};
    }

    X11SelectionReader& reader_;
    Deadline deadline_;
    std::uint64_t ownerChanges_;
    bool failed_ = false;
    std::optional<std::vector<std::string>> types_;
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::open(OwnerChanged ownerChanged) {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(x->display(), &event, &error)) {
        return nullptr;
    }
    int major = 1;
    int minor = 0;
    XFixesQueryVersion(x->display(), &major, &minor);
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(x), std::move(ownerChanged), event));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<XConnection> x, OwnerChanged ownerChanged, int xfixesEvent)
    : x_(std::move(x)), ownerChanged_(std::move(ownerChanged)), xfixesEvent_(xfixesEvent) {
    Display* display = x_->display();
    clipboard_ = atom("CLIPBOARD");
    property_ = atom("FERLUNE_CLIPBOARD");
    incr_ = atom("INCR");
    watcher_ = XCreateSimpleWindow(display, x_->root(), -10, -10, 1, 1, 0, 0, 0);
    XFixesSelectSelectionInput(display, watcher_, clipboard_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    replaceRequestor();
}

X11SelectionReader::~X11SelectionReader() {
    Display* display = x_->display();
    XDestroyWindow(display, requestor_);
    XDestroyWindow(display, watcher_);
    XFlush(display);
}

int X11SelectionReader::fd() const {
    return ConnectionNumber(x_->display());
}

Atom X11SelectionReader::atom(const char* name) {
    return XInternAtom(x_->display(), name, False);
}

std::string X11SelectionReader::atomName(Atom atom) {
    auto found = names_.find(atom);
    if (found == names_.end()) {
        nameAll({atom});
        found = names_.find(atom);
    }
    return found == names_.end() ? std::string() : found->second;
}

void X11SelectionReader::nameAll(std::vector<Atom> atoms) {
    if (atoms.empty()) {
        return;
    }
    // One round trip for the lot: an owner may offer hundreds of types.
    std::vector<char*> names(atoms.size(), nullptr);
    const Status status = XGetAtomNames(x_->display(), atoms.data(), static_cast<int>(atoms.size()), names.data());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (names[i] != nullptr) {
            names_[atoms[i]] = names[i];
            XFree(names[i]);
        } else if (status == 0) {
            // An atom the server does not know: an owner's mistake, named by nothing.
            names_[atoms[i]] = std::string();
        }
    }
}

void X11SelectionReader::replaceRequestor() {
    Display* display = x_->display();
    if (requestor_ != None) {
        XDestroyWindow(display, requestor_);
    }
    requestor_ = XCreateSimpleWindow(display, x_->root(), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, requestor_, PropertyChangeMask);
    XFlush(display);
}

std::unique_ptr<ClipboardOffer> X11SelectionReader::offer(double seconds) {
    takeEvents();
    return std::make_unique<Offer>(*this, std::chrono::steady_clock::now() +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds)));
}

void X11SelectionReader::takeEvents() {
    Display* display = x_->display();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

void X11SelectionReader::handle(const XEvent& event) {
    if (event.type != xfixesEvent_ + XFixesSelectionNotify) {
        // Answers and parts of transfers that were given up.
        return;
    }
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.selection != clipboard_) {
        return;
    }
    ++ownerChanges_;
    ownerChanged_(notice.subtype == XFixesSetSelectionOwnerNotify ? notice.owner : None);
}

std::optional<XEvent> X11SelectionReader::waitFor(const std::function<bool(const XEvent&)>& wanted, Deadline deadline) {
    Display* display = x_->display();
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (wanted(event)) {
                return event;
            }
            handle(event);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        // Interrupted or not, the loop looks again and the deadline holds.
        ::poll(&socket, 1, static_cast<int>(left.count()) + 1);
    }
}

} // namespace ferlune
