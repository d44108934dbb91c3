#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class QPainter;

namespace ferlune {

// Draws whole pictures of the clip wheel from a snapshot of what it shows: the panel, the position, the cards and
// the footer. It paints on QImages only, so that it runs on any thread; one object is used by one thread at a
// time, and keeps what it drew of the panel and of the cards' faces for the next pictures.
class ClipWheelFrame {
public:
    static constexpr int panelWidth = 460;
    static constexpr int panelHeight = 430;
    static constexpr double cardWidth = 400;
    static constexpr double focusedCardHeight = 150;
    static constexpr double cardHeight = 78;
    // Distance of the eye from the cards, in pixels, for their tilt.
    static constexpr double perspectiveDistance = 420;
    // Of the source application's icon on a card, square.
    static constexpr int iconSize = 28;

    // How one card is drawn, some places from the focused one (fractional while the cards glide).
    struct Placement {
        double height = 0;
        double scale = 1;
        // Rotation about the horizontal axis through the card's centre.
        double tiltDegrees = 0;
        // Of the card's centre from the centre of the cards' area.
        double offset = 0;
        double opacity = 1;
        int stacking = 0;

        friend bool operator==(const Placement&, const Placement&) = default;
    };

    // What a card shows, taken where the previews and icons are made.
    struct Content {
        // The clip's: faces are kept by it.
        std::string id;
        bool isText = true;
        // The text without the blanks around it, not yet fitted to the card's lines; empty while being made.
        QString text;
        // "12 characters", or empty.
        QString characters;
        // What shows in place of a picture that does not decode ("Image"), or empty.
        QString fallback;
        QImage picture;
        // The source application's icon, or the clipboard's symbol.
        QImage icon;
    };

    struct Card {
        Placement placement;
        bool focused = false;
        bool pinned = false;
        Content content;
    };

    struct Snapshot {
        // Of the picture, in device-independent pixels, and its pixel density.
        QSizeF size = QSizeF(panelWidth, panelHeight);
        qreal ratio = 1;
        // With transparent corners and a shadow; opaque without a compositor.
        bool translucent = true;
        QString title;
        QImage titleSymbol;
        QImage star;
        // "3 / 7".
        QString counter;
        QString footer;
        bool pasted = false;
        // 0 … 1: how far the focused card has taken its pasted look.
        double pastedLook = 0;
        // Back to front.
        std::vector<Card> cards;
        // Changes whenever what a card shows may have changed (new clips, a preview made, a new palette): the
        // panel and the faces drawn before are drawn again.
        std::uint64_t look = 0;

        // Whether the two draw the same picture; the pictures a card shows are the same for one look.
        bool drawsTheSameAs(const Snapshot& other) const;
        // Where the picture drawn from this one differs from the one drawn from `before`, in device-independent
        // pixels.
        QRegion changedFrom(const Snapshot& before) const;
    };

    // The rectangle the cards are drawn in, clipped to it.
    static QRectF cardArea();

    ClipWheelFrame() = default;
    ClipWheelFrame(const ClipWheelFrame&) = delete;
    ClipWheelFrame& operator=(const ClipWheelFrame&) = delete;

    // Paints the whole wheel on `painter`, whose device has `snapshot.ratio`.
    void paint(QPainter& painter, const Snapshot& snapshot);
    // The whole wheel as a picture at `snapshot.ratio`, to be drawn 1:1 in place of the window's content. It is
    // drawn into the first of two pictures that no one holds any more, or a new one.
    QImage draw(const Snapshot& snapshot);

    // How many card faces this object has drawn: one per clip and look, then reused. Any thread.
    std::size_t facesDrawn() const { return facesDrawn_.load(std::memory_order_relaxed); }
    // The most card faces, and fitted texts, kept for cards off screen and on it together; past it only those on
    // screen stay.
    static constexpr std::size_t keptFaces = 32;
    // How many card faces it keeps now. On the thread that draws.
    std::size_t facesKept() const { return faces_.size(); }
    // How many times it painted a whole wheel. Any thread.
    std::size_t framesDrawn() const { return framesDrawn_.load(std::memory_order_relaxed); }

private:
    // What a card shows on its face, drawn once at the picture's density and then drawn under the card's tilt.
    struct Face {
        // The icon column and the text, in the card's own coordinates from its top left corner, outside it a margin
        // of `faceMargin`; on a card at rest also its rounded background and its picture.
        QImage content;
        bool pictureInContent = false;
        // A picture clip's picture with its rounded corners, at the size it has on a card at rest.
        QImage picture;
        QSizeF pictureSize;
        QPointF pictureOrigin;
    };

    // Forgets what was drawn for another look or density, and past `keptFaces` what is off screen.
    void keepFor(const Snapshot& snapshot);
    // The panel, its shadow and the header's title: the same on every picture.
    const QImage& chrome(const Snapshot& snapshot);
    void paintCard(QPainter& painter, const Card& card, const QPointF& centre, const Snapshot& snapshot);
    // `backing`: 0 for the content alone, 1 with a background at rest, 2 with the pasted card's background.
    const Face& face(const Card& card, int backing, const QImage& star);
    static void paintBacking(QPainter& painter, const QRectF& box, bool focused, double pasted);
    void paintContent(QPainter& painter, const Content& content, const QRectF& box, bool focused, Face& face);
    // The text fitted to a card's lines, kept per clip and look.
    const QString& fitted(const Content& content, bool focused, int width);

    std::uint64_t look_ = 0;
    qreal ratio_ = 0;
    std::array<QImage, 2> canvases_;
    QImage chrome_;
    // Fitted texts by clip id and look (focused or not).
    std::map<std::pair<std::string, bool>, QString> fitted_;
    // Faces by clip id, look (focused or not), favourite mark and backing.
    std::map<std::tuple<std::string, bool, bool, int>, Face> faces_;
    std::atomic<std::size_t> facesDrawn_ = 0;
    std::atomic<std::size_t> framesDrawn_ = 0;
};

} // namespace ferlune
