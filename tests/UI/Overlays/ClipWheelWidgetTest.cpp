#include "UI/Overlays/ClipWheelWidget.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "UI/UiTestApp.h"
#include "UI/ViewTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace ferlune {
namespace {

class ClipWheelWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uiTestApp(); }

    static std::vector<Clip> texts(int count) {
        std::vector<Clip> clips;
        for (int i = 0; i < count; ++i) {
            clips.push_back(Clip{Uuid::random(), ClipItem::text("clip " + std::to_string(i)), std::nullopt, 0});
        }
        return clips;
    }
    std::vector<std::size_t> shownIndices() const {
        std::vector<std::size_t> indices;
        for (const auto& card : wheel.cards()) {
            indices.push_back(card.index);
        }
        return indices;
    }

    ClipWheelWidget wheel;
};

TEST_F(ClipWheelWidgetTest, CardsSitOnADrum) {
    using P = ClipWheelWidget::Placement;
    struct Row {
        double distance;
        P expected;
    };
    const Row rows[] = {
        {-2, P{78, 0.82, 48, -218, 0.22, 8}}, {-1, P{78, 0.86, 24, -126, 0.55, 9}}, {0, P{150, 1, 0, 0, 1, 10}},
        {1, P{78, 0.86, -24, 126, 0.55, 9}},  {2, P{78, 0.82, -48, 218, 0.22, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        const P place = ClipWheelWidget::placement(row.distance);
        EXPECT_DOUBLE_EQ(place.height, row.expected.height);
        EXPECT_DOUBLE_EQ(place.scale, row.expected.scale);
        EXPECT_DOUBLE_EQ(place.tiltDegrees, row.expected.tiltDegrees);
        EXPECT_DOUBLE_EQ(place.offset, row.expected.offset);
        EXPECT_DOUBLE_EQ(place.opacity, row.expected.opacity);
        EXPECT_EQ(place.stacking, row.expected.stacking);
    }
    // Half-way between places a card is between the two looks.
    const P between = ClipWheelWidget::placement(0.5);
    EXPECT_GT(between.offset, 0);
    EXPECT_LT(between.offset, 126);
}

TEST_F(ClipWheelWidgetTest, ShowsAtMostTwoNeighboursEachSideWithTheFocusedCardOnTop) {
    const auto clips = texts(7);
    struct Case {
        std::size_t selected;
        std::vector<std::size_t> shown; // back to front
        const char* counter;
    };
    const Case cases[] = {
        {0, {2, 1, 0}, "1 / 7"},
        {3, {1, 5, 2, 4, 3}, "4 / 7"},
        {6, {4, 5, 6}, "7 / 7"},
    };
    for (const Case& c : cases) {
        wheel.setModel(ClipWheelModel{clips, 2, c.selected, false});
        wheel.settle();
        EXPECT_EQ(shownIndices(), c.shown);
        EXPECT_EQ(wheel.counterText(), c.counter);
        for (const auto& card : wheel.cards()) {
            EXPECT_EQ(card.pinned, card.index < 2);
            EXPECT_EQ(card.focused, card.index == c.selected);
        }
    }
    wheel.setModel(ClipWheelModel{texts(1), 0, 0, false});
    EXPECT_EQ(shownIndices(), std::vector<std::size_t>{0});
    EXPECT_EQ(wheel.counterText(), "1 / 1");
}

TEST_F(ClipWheelWidgetTest, FooterAndCardTextsSayWhatHappens) {
    const Clip spaced{Uuid::random(), ClipItem::text("  word\n \n"), std::nullopt, 0};
    const Clip accented{Uuid::random(), ClipItem::text("cafe\u0301"), std::nullopt, 0};
    const Clip garbage{Uuid::random(), ClipItem::image("\x89PNG not really"), std::nullopt, 0};
    wheel.setModel(ClipWheelModel{{spaced, accented, garbage}, 0, 0, false});
    EXPECT_EQ(wheel.footerText(), "Lift your finger to paste");
    EXPECT_EQ(wheel.shownText(spaced), "word");
    EXPECT_EQ(wheel.characterCount(spaced), "9 characters");
    EXPECT_EQ(wheel.characterCount(accented), "4 characters");
    EXPECT_EQ(wheel.imageFallback(garbage), "Image");

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const Clip image{Uuid::random(), ClipItem::image(png.toStdString()), std::nullopt, 0};
    EXPECT_EQ(wheel.imageFallback(image), "");

    wheel.setModel(ClipWheelModel{{spaced}, 0, 0, true});
    EXPECT_EQ(wheel.footerText(), "Pasted");
}

bool isAccent(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 40;
}

TEST_F(ClipWheelWidgetTest, TheFocusedCardIsDrawnInTheMiddleWithItsNeighboursApart) {
    ManualScheduler main;
    ClipWheelHUD hud(wheel, main);
    hud.show(texts(5), 1, 2);
    wheel.settle();
    const QImage image = wheel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(460, 430));
    const double ratio = image.devicePixelRatio();
    auto at = [&](double x, double y) { return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)); };
    const double cx = 230;
    // The cards' area lies between the header and the footer; its centre holds the focused card.
    const double cy = (14 + 34 + (430 - 14 - 32)) / 2.0;
    EXPECT_TRUE(isAccent(at(cx, cy - 75 + 0.5))) << "focused card's top border";
    EXPECT_TRUE(isAccent(at(cx, cy + 75 - 0.5))) << "focused card's bottom border";
    EXPECT_FALSE(isAccent(at(cx, cy - 84))) << "gap above the focused card";
    EXPECT_FALSE(isAccent(at(cx, cy + 84))) << "gap below the focused card";
    // Offscreen there is alpha: the corners outside the rounded panel stay clear.
    EXPECT_TRUE(wheel.isTranslucent());
    EXPECT_EQ(qAlpha(at(1, 1)), 0);
}

TEST_F(ClipWheelWidgetTest, LargeClipsArePreviewedOnceOffTheDrawingThreadAtTheSizeTheyAreDrawn) {
    ManualScheduler work;
    ManualScheduler main;
    ClipWheelWidget bigWheel({.previews = &work, .main = &main});
    const std::string fifty = "  the start " + std::string(50'000'000, 'x');
    QImage picture(3840, 2160, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const Clip text{Uuid::random(), ClipItem::text(fifty), std::nullopt, 0};
    const Clip image{Uuid::random(), ClipItem::image(png.toStdString()), std::nullopt, 0};
    bigWheel.setModel(ClipWheelModel{{text, image}, 0, 0, false});
    bigWheel.grab();
    EXPECT_EQ(bigWheel.shownText(text), "") << "nothing is made while drawing";
    EXPECT_EQ(bigWheel.characterCount(text), "");
    EXPECT_EQ(bigWheel.imageFallback(image), "");
    EXPECT_EQ(work.pendingCount(), 2u) << "one preview per clip, however often it is drawn";

    work.runPending();
    main.runPending();
    EXPECT_TRUE(bigWheel.shownText(text).startsWith("the start xxx"));
    EXPECT_LE(bigWheel.shownText(text).size(), static_cast<qsizetype>(ClipPreviews::shownBytes));
    EXPECT_EQ(bigWheel.characterCount(text), "50000012 characters");
    const QImage& thumbnail = bigWheel.previews().preview(image).thumbnail;
    EXPECT_LE(thumbnail.height(), 120 * qGuiApp->devicePixelRatio());
    EXPECT_GT(thumbnail.height(), 0);
    bigWheel.grab();
    EXPECT_EQ(work.pendingCount(), 0u);

    bigWheel.setModel(ClipWheelModel{texts(1), 0, 0, false});
    bigWheel.grab();
    EXPECT_EQ(bigWheel.previews().count(), 1u) << "clips no longer shown are forgotten";
}

TEST_F(ClipWheelWidgetTest, TheSourceApplicationsIconIsLookedUpWithThePreviewOffTheMainThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QColor green(0, 200, 0);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(green);
    const QString iconPath = dir.filePath("editor.png");
    ASSERT_TRUE(icon.save(iconPath));
    const QString entryPath = dir.filePath("editor.desktop");
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=" + iconPath + "\n").toUtf8());
    entry.close();

    ManualScheduler work;
    ManualScheduler main;
    ClipWheelWidget sourced({.previews = &work, .main = &main});
    const Clip clip{Uuid::random(), ClipItem::text("copied in the editor"), entryPath.toStdString(), 0};
    sourced.setModel(ClipWheelModel{{clip}, 0, 0, false});
    const auto showsTheIcon = [&] {
        const QImage shown = sourced.grab().toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixelColor(x, y) == green) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_FALSE(showsTheIcon()) << "the clipboard's symbol until the preview is made";
    EXPECT_TRUE(sourced.previews().preview(clip).sourceIcon.isEmpty());

    work.runPending();
    main.runPending();
    EXPECT_EQ(sourced.previews().preview(clip).sourceIcon, iconPath);
    EXPECT_TRUE(showsTheIcon());
    sourced.settle();
    renderToPng(sourced, QStringLiteral("clip-wheel-source-icon"));
}

std::string pngOf(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png.toStdString();
}

// A picture with detail to see how it is scaled: stripes, a frame and a diagonal.
QImage screenshotLike(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QPainter painter(&picture);
    for (int x = 0; x < size.width(); x += 24) {
        painter.fillRect(x, 0, 12, size.height(), QColor(230, 230, 240));
    }
    painter.setPen(QPen(Qt::red, 6));
    painter.drawRect(picture.rect().adjusted(3, 3, -3, -3));
    painter.drawLine(0, 0, size.width(), size.height());
    return picture;
}

// The wheel's look at rest, with text and picture cards focused, for the eye and for comparing before and after.
TEST_F(ClipWheelWidgetTest, RendersTextAndPictureCards) {
    std::vector<Clip> clips = {
        Clip{Uuid::random(),
             ClipItem::text("A favourite snippet that is long enough to wrap onto a second line of "
                            "the card and then some more words to fill the lines"),
             std::nullopt, 0},
        Clip{Uuid::random(), ClipItem::image(pngOf(screenshotLike({1600, 900}))), std::nullopt, 0},
        Clip{Uuid::random(), ClipItem::text("  git log --oneline --graph\n"), std::nullopt, 0},
        Clip{Uuid::random(), ClipItem::image(pngOf(screenshotLike({300, 600}))), std::nullopt, 0},
        Clip{Uuid::random(), ClipItem::text("short"), std::nullopt, 0},
    };
    for (const auto& [selected, name] : {std::pair<std::size_t, const char*>{2, "clip-wheel-text"},
                                         std::pair<std::size_t, const char*>{1, "clip-wheel-picture"},
                                         std::pair<std::size_t, const char*>{3, "clip-wheel-tall-picture"}}) {
        wheel.setModel(ClipWheelModel{clips, 1, selected, false});
        wheel.settle();
        const QImage image = renderToPng(wheel, QString::fromLatin1(name));
        EXPECT_GT(inkShare(image), 0.05) << name;
    }
}

TEST_F(ClipWheelWidgetTest, DrawsEachCardFaceOnceAndAgainOnlyForANewLookPaletteOrDensity) {
    std::vector<Clip> clips = texts(4);
    clips.push_back(Clip{Uuid::random(), ClipItem::image(pngOf(screenshotLike({320, 200}))), std::nullopt, 0});
    auto renderAt = [&](qreal ratio) {
        QImage image(wheel.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        wheel.render(&image);
        return image;
    };
    wheel.setModel(ClipWheelModel{clips, 1, 2, false});
    wheel.settle();
    renderAt(1);
    EXPECT_EQ(wheel.facesDrawn(), 5u) << "one face per card shown";
    renderAt(1);
    renderAt(1);
    EXPECT_EQ(wheel.facesDrawn(), 5u) << "repaints reuse the faces";

    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t newFaces;
    };
    const Step steps[] = {
        {"focus moves: the two cards that change look",
         [&] {
             wheel.setModel(ClipWheelModel{clips, 1, 3, false});
         },
         2},
        {"focus moves back: both looks are kept",
         [&] {
             wheel.setModel(ClipWheelModel{clips, 1, 2, false});
         },
         0},
        {"the palette changes", [&] { wheel.setPalette(darkPalette()); }, 5},
        {"drawn at twice the density", [] {}, 5},
        {"a new favourite mark",
         [&] {
             wheel.setModel(ClipWheelModel{clips, 2, 2, false});
         },
         1},
        {"other clips",
         [&] {
             wheel.setModel(ClipWheelModel{texts(3), 0, 0, false});
         },
         3},
    };
    qreal ratio = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t before = wheel.facesDrawn();
        step.change();
        wheel.settle();
        if (std::string(step.what).find("density") != std::string::npos) {
            ratio = 2;
        }
        renderAt(ratio);
        renderAt(ratio);
        EXPECT_EQ(wheel.facesDrawn() - before, step.newFaces);
    }
}

TEST_F(ClipWheelWidgetTest, ScrollingThroughALongHistoryKeepsAFewWheelsOfFaces) {
    const std::vector<Clip> clips = texts(200);
    const auto showFocused = [&](std::size_t selected) {
        wheel.setModel(ClipWheelModel{clips, 0, selected, false});
        wheel.settle();
        wheel.grab();
    };
    for (std::size_t selected = 0; selected < clips.size(); ++selected) {
        showFocused(selected);
        ASSERT_LE(wheel.facesKeptInRepaints(), ClipWheelFrame::keptFaces + 10) << "at clip " << selected;
    }
    // A step back finds the faces of the cards it shows again.
    const std::size_t before = wheel.facesDrawn();
    showFocused(clips.size() - 2);
    EXPECT_EQ(wheel.facesDrawn() - before, 0u);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(ClipWheelWidgetTest, RepaintsAtMostOncePerRefreshAndRestsWhenNothingMoves) {
    ManualScheduler main;
    ClipWheelWidget paced({.main = &main, .clock = &main});
    const std::vector<Clip> clips = texts(6);
    paced.setModel(ClipWheelModel{clips, 0, 0, false});
    paced.show();
    main.runPending();
    drainEvents();
    PaintCounter counter(paced);
    const double interval = paced.frameInterval();
    ASSERT_GT(interval, 0.001);

    // The focus moves four times per refresh interval, for twenty intervals.
    const double start = main.now();
    for (int step = 1; step <= 80; ++step) {
        paced.setModel(ClipWheelModel{clips, 0, static_cast<std::size_t>(step % clips.size()), false});
        main.advance(interval / 4);
        drainEvents();
    }
    const double elapsed = main.now() - start;
    EXPECT_LE(counter.paints, static_cast<int>(elapsed / interval) + 1);
    EXPECT_GE(counter.paints, static_cast<int>(elapsed / interval) - 2) << "the glide still moves every frame";

    // Once the glide has arrived nothing is scheduled and nothing repaints.
    main.advance(1);
    drainEvents();
    EXPECT_FALSE(paced.isFramePending());
    EXPECT_EQ(main.pendingCount(), 0u);
    const int settled = counter.paints;
    main.advance(1);
    drainEvents();
    EXPECT_EQ(counter.paints, settled);

    // The same model again changes nothing and asks for no frame.
    paced.setModel(ClipWheelModel{clips, 0, 80 % clips.size(), false});
    EXPECT_FALSE(paced.isFramePending());
    // A glide gets one frame per interval: its cards are drawn between their places on the way.
    paced.setModel(ClipWheelModel{clips, 0, 0, false});
    EXPECT_TRUE(paced.isFramePending());
    main.advance(ClipWheelWidget::glideMilliseconds / 2000.0);
    const auto cards = paced.cards();
    const auto focused = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.focused; });
    ASSERT_NE(focused, cards.end());
    EXPECT_LT(focused->placement.offset, 0) << "half-way, the focused card is still on its way to the middle";
    paced.hide();
}

// Four text clips and a picture.
std::vector<Clip> mixedClips() {
    std::vector<Clip> clips;
    for (int i = 0; i < 4; ++i) {
        clips.push_back(Clip{Uuid::random(), ClipItem::text("clip " + std::to_string(i)), std::nullopt, 0});
    }
    clips.push_back(Clip{Uuid::random(), ClipItem::image(pngOf(screenshotLike({320, 200}))), std::nullopt, 0});
    return clips;
}

// The same clips drawn by a wheel that draws its own frames.
QImage drawnHere(const ClipWheelModel& model) {
    ClipWheelWidget here;
    here.setModel(model);
    here.settle();
    return here.grab().toImage();
}

TEST_F(ClipWheelWidgetTest, RepaintsCopyTheFramesDrawnOnTheDrawingQueue) {
    ManualScheduler main;
    ManualScheduler drawing;
    ClipWheelWidget away({.main = &main, .clock = &main, .drawing = &drawing});
    const std::vector<Clip> clips = mixedClips();
    const ClipWheelModel model{clips, 1, 4, false};
    away.setModel(model);
    main.runPending();
    EXPECT_TRUE(away.isFrameInFlight());
    EXPECT_EQ(away.facesDrawn(), 0u) << "nothing is drawn on the main queue";
    drawing.runPending();
    EXPECT_EQ(away.facesDrawn(), 3u) << "the faces are drawn with the frame";
    main.runPending();
    EXPECT_FALSE(away.isFrameInFlight());

    const QImage copied = away.grab().toImage();
    EXPECT_EQ(away.framesDrawnInRepaints(), 0u) << "the frame drawn for now is copied";
    EXPECT_EQ(copied, drawnHere(model)) << "and looks as one drawn in the repaint";

    // On screen, a glide of many frames: every repaint copies the latest frame, none draws one.
    PaintCounter counter(away);
    away.show();
    main.runPending();
    drawing.runPending();
    main.runPending();
    drainEvents();
    const std::size_t drawnInRepaints = away.framesDrawnInRepaints();
    const int paintsBefore = counter.paints;
    // The frame drawn comes back just before the next is due, which is drawn before the window repaints.
    for (std::size_t selected : {3, 2, 1, 0, 1, 2}) {
        away.setModel(ClipWheelModel{clips, 1, selected, false});
        for (int frame = 0; frame < 4; ++frame) {
            drawing.runPending();
            main.advance(away.frameInterval());
            drainEvents();
        }
    }
    main.advance(1);
    // The frame in flight, and the one at rest after it.
    while (drawing.runPending() + main.runPending() > 0) {
    }
    drainEvents();
    EXPECT_GT(counter.paints - paintsBefore, 20);
    EXPECT_EQ(away.framesDrawnInRepaints(), drawnInRepaints);
    // Repaints copy only what changed since the frame before; the screen shows the whole wheel where it came to
    // rest. The screen's picture is without alpha: the wheel drawn here is put on black likewise.
    const QImage atRest = drawnHere(ClipWheelModel{clips, 1, 2, false});
    QImage onBlack(atRest.size(), QImage::Format_RGB32);
    onBlack.setDevicePixelRatio(atRest.devicePixelRatio());
    onBlack.fill(Qt::black);
    QPainter(&onBlack).drawImage(QPointF(), atRest);
    EXPECT_EQ(away.screen()->grabWindow(away.winId()).toImage().convertToFormat(QImage::Format_RGB32), onBlack);
    away.hide();
}

// While the cards glide, the main thread wakes for the glide's frames only: a frame drawn on the drawing queue waits
// for the next one and is shown then, and only the frame where the glide comes to rest is sent back by itself.
TEST_F(ClipWheelWidgetTest, FramesDrawnDuringAGlideWaitForItsNextFrame) {
    ManualScheduler main;
    ManualScheduler drawing;
    ClipWheelWidget away({.main = &main, .clock = &main, .drawing = &drawing});
    PaintCounter counter(away);
    const std::vector<Clip> clips = texts(6);
    away.setModel(ClipWheelModel{clips, 0, 0, false});
    away.show();
    while (drawing.runPending() + main.runPending() > 0) {
    }
    drainEvents();

    away.setModel(ClipWheelModel{clips, 0, 3, false});
    const double interval = away.frameInterval();
    main.advance(interval);
    int glideFrames = 0;
    while (away.isFramePending()) {
        ASSERT_TRUE(away.isFrameInFlight());
        drawing.runPending();
        EXPECT_EQ(main.pendingCount(), 1u) << "the drawn frame waits for the glide's next frame";
        const int paints = counter.paints;
        main.advance(interval);
        drainEvents();
        EXPECT_GT(counter.paints, paints) << "and is shown then";
        ++glideFrames;
    }
    EXPECT_GT(glideFrames, 5);
    // At rest no frame of the glide follows: the last one comes back by itself.
    ASSERT_TRUE(away.isFrameInFlight());
    drawing.runPending();
    EXPECT_EQ(main.runPending(), 1u);
    EXPECT_FALSE(away.isFrameInFlight());
    EXPECT_EQ(main.pendingCount(), 0u);
    away.hide();
}

TEST_F(ClipWheelWidgetTest, AWheelGoneWithAFrameInFlightIsLeftAlone) {
    // Gone before its frame was drawn, and after, before the frame came back.
    for (const bool drawnBeforeGone : {false, true}) {
        SCOPED_TRACE(drawnBeforeGone);
        ManualScheduler main;
        ManualScheduler drawing;
        auto doomed = std::make_unique<ClipWheelWidget>(
            ClipWheelWidget::Services{.main = &main, .clock = &main, .drawing = &drawing});
        doomed->setModel(ClipWheelModel{mixedClips(), 0, 4, false});
        main.runPending();
        ASSERT_TRUE(doomed->isFrameInFlight());
        if (drawnBeforeGone) {
            drawing.runPending();
        }
        doomed.reset();
        drawing.runPending();
        EXPECT_EQ(main.runPending(), 1u) << "the frame comes back to no one";
    }
}

TEST_F(ClipWheelWidgetTest, AFrameAskedForBeforeHidingIsNotShownAfter) {
    ManualScheduler main;
    ManualScheduler drawing;
    ClipWheelWidget away({.main = &main, .clock = &main, .drawing = &drawing});
    PaintCounter counter(away);
    away.setModel(ClipWheelModel{mixedClips(), 0, 0, false});
    away.show();
    main.runPending();
    drainEvents();
    ASSERT_TRUE(away.isFrameInFlight());
    away.hide();
    drawing.runPending();
    main.runPending();

    // Shown with other cards, before their frame is drawn: the first repaint draws them itself.
    away.setModel(ClipWheelModel{texts(2), 0, 0, false});
    const std::size_t drawnInRepaints = away.framesDrawnInRepaints();
    const int paints = counter.paints;
    away.show();
    drainEvents();
    ASSERT_GT(counter.paints, paints);
    EXPECT_EQ(away.framesDrawnInRepaints(), drawnInRepaints + 1) << "not the frame of the cards shown before";
    away.hide();
}

TEST_F(ClipWheelWidgetTest, AWheelIsMappedOnceItsFirstFrameIsDrawnAndTheMainThreadOnlyCopiesIt) {
    ManualScheduler main;
    ManualScheduler drawing;
    ClipWheelWidget away({.main = &main, .clock = &main, .drawing = &drawing});
    const ClipWheelModel model{mixedClips(), 0, 1, false};
    away.setModel(model);
    away.orderFront();
    EXPECT_FALSE(away.QWidget::isVisible()) << "not mapped before its frame is drawn";
    EXPECT_TRUE(away.isVisible()) << "but shown, as far as the wheel's owner is concerned";
    drawing.runPending();
    main.runPending();
    drainEvents();
    EXPECT_TRUE(away.QWidget::isVisible());
    EXPECT_EQ(away.framesDrawnInRepaints(), 0u) << "the first paint copies the frame drawn";
    away.orderOut();

    // Hidden, or fading out, before its frame is drawn: it never comes to the screen.
    for (const bool fades : {false, true}) {
        SCOPED_TRACE(fades);
        away.setModel(ClipWheelModel{texts(3), 0, 0, false});
        away.orderFront();
        if (fades) {
            away.fadeOut(0.2);
        } else {
            away.orderOut();
        }
        EXPECT_FALSE(away.isVisible());
        while (drawing.runPending() + main.runPending() > 0) {
        }
        drainEvents();
        EXPECT_FALSE(away.QWidget::isVisible());
        away.orderOut();
    }
}

TEST_F(ClipWheelWidgetTest, FramesDrawnOnAThreadOfTheirOwnLookAsDrawnHere) {
    MainQueue main;
    SerialQueue drawing("test-wheel");
    ClipWheelWidget away({.main = &main, .drawing = &drawing});
    const ClipWheelModel model{mixedClips(), 2, 1, false};
    away.setModel(model);
    away.settle();
    QElapsedTimer waited;
    waited.start();
    while (away.isFramePending() || away.isFrameInFlight()) {
        ASSERT_LT(waited.elapsed(), 10'000) << "no frame came back";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(away.grab().toImage(), drawnHere(model));
    EXPECT_EQ(away.framesDrawnInRepaints(), 0u);
}

TEST(ClipPreviews, CountsCharactersAcrossSlicesAsInOnePiece) {
    // Combining accents, emoji with modifiers and CR LF pairs placed across the slices' likely ends.
    std::string text;
    while (text.size() < 3 * (1 << 20)) {
        text += "abc\r\ne\u0301 \U0001F44D\U0001F3FD xyz ";
    }
    const QString whole = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    qsizetype expected = 0;
    while (finder.toNextBoundary() != -1) {
        ++expected;
    }
    EXPECT_EQ(ClipPreviews::countCharacters(text), expected);
    EXPECT_EQ(ClipPreviews::prefix("ab\u00E9", 3), "ab");
}

} // namespace
} // namespace ferlune
