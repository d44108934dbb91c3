/*
 * Widget tests cover the HUD display (HudWidget driven by HUD on a ManualScheduler), the app
 * strip, IconProvider's symbols and the level bar, all in the shared test application. Event
 * filters count paint and window events, and renderOver lays a widget drawn at a given device
 * pixel ratio over a plain desktop colour. ApplicationFont swaps the application font for one
 * scope. Timing tests step through show, fade and hide with main.advance using HUD::hideDelay and
 * HUD::fadeDuration. Painting tests call processEvents to flush the updates that show only
 * schedules.
 */
#include "UI/Overlays/HudWidget.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"
#include "UI/Overlays/AppStripWidget.h"
#include "UI/Overlays/HudLevelBar.h"
#include "UI/Overlays/OverlayPanel.h"
#include "UI/ViewTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace ferlune {
namespace {

class UiTest : public ::testing::Test {
protected:
    // One QApplication is created for the suite before any widget is built.
    static void SetUpTestSuite() { uiTestApp(); }
};

// Returns on the first pixel with any alpha, so a fully transparent pixmap gives false.
bool hasInk(const QPixmap& pixmap) {
    // Converting first means alpha is read the same way whatever format the pixmap holds.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(UiTest, DisplayShowsLevelTextAndSymbol) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume of Music", 0.37);
    EXPECT_TRUE(view.isVisible());
    // The fraction 0.37 appears as 37 on the bar's 0–100 scale.
    EXPECT_EQ(view.levelBar()->value(), 37);
    EXPECT_FALSE(view.levelBar()->isHidden());
    EXPECT_EQ(view.textLabel()->text(), "Volume of Music");
    EXPECT_FALSE(view.symbolLabel()->pixmap().isNull());

    // With no level the bar is hidden, yet the panel keeps its 200×200 size.
    hud.show(std::nullopt, "No window to move", std::nullopt);
    EXPECT_TRUE(view.levelBar()->isHidden());
    EXPECT_EQ(view.textLabel()->text(), "No window to move");
    EXPECT_EQ(view.size(), QSize(200, 200));
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QList<QWidget*>& widgets) {
        for (QWidget* widget : widgets) {
            widget->installEventFilter(this);
        }
    }
    // Keyed by watched object. operator[] inserts a zero for a widget never painted, so reading a
    // count can add an entry.
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        // Returning false lets the paint event go on to the widget.
        return false;
    }
};

TEST_F(UiTest, SeveralShowsInOneTurnPaintOnceAndReuseTheDrawnSymbol) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.1);
    // Flushes the first show's paint so that it is not counted below.
    QCoreApplication::processEvents();
    // The cache key identifies the pixmap; an unchanged key means the symbol was not drawn again.
    const qint64 symbol = view.symbolLabel()->pixmap().cacheKey();

    PaintCounter counter({&view, view.symbolLabel(), view.textLabel(), view.levelBar()});
    for (int i = 2; i <= 6; ++i) {
        // Five shows in one turn at levels 0.2 to 0.6; only the last, 60, should reach the screen,
        // in a single paint.
        hud.show("speaker.wave.2.fill", "Volume", i / 10.0);
    }
    EXPECT_TRUE(counter.paints.empty()) << "nothing is painted inside the calls";
    QCoreApplication::processEvents();
    EXPECT_EQ(view.levelBar()->value(), 60);
    EXPECT_EQ(counter.paints[view.levelBar()], 1);
    for (const auto& [widget, paints] : counter.paints) {
        EXPECT_LE(paints, 1) << widget->objectName().toStdString();
    }
    EXPECT_EQ(view.symbolLabel()->pixmap().cacheKey(), symbol) << "the same symbol is not drawn again";

    // Switching to another symbol and back still yields the first pixmap, so drawn symbols are
    // kept per name.
    hud.show("speaker.slash.fill", "Volume", 0.0);
    hud.show("speaker.wave.2.fill", "Volume", 0.1);
    EXPECT_EQ(view.symbolLabel()->pixmap().cacheKey(), symbol) << "nor after another one";
}

// Encodes a solid red image of the given size in `format`. The EXPECT makes a missing encoder fail
// the test instead of yielding empty bytes.
std::vector<std::uint8_t> encodedImage(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return {data.begin(), data.end()};
}

TEST_F(UiTest, ArtworkIsShownScaledAndUndecodableArtworkFallsBackToTheSymbol) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    struct Case {
        std::vector<std::uint8_t> artwork;
        QSize expectedSize;
        bool artworkShown;
    };
    const std::vector<std::uint8_t> garbage{0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    // Art is fitted into 96×96 keeping its proportions: 400×200 scales by 96/400 to 96×48, and
    // 50×300 scales by 96/300 to 16×96. Undecodable or empty bytes fall back to the 56×56 symbol.
    const Case cases[] = {
        {encodedImage(10, 10, "PNG"), QSize(96, 96), true},    // small art is scaled up
        {encodedImage(400, 200, "JPEG"), QSize(96, 48), true}, // wide art keeps its proportions
        {encodedImage(50, 300, "PNG"), QSize(16, 96), true},
        {garbage, QSize(56, 56), false},
        {{}, QSize(56, 56), false},
    };
    // The fallback must equal, pixel for pixel, the symbol drawn directly at
    // HudWidget::symbolSize.
    const QImage symbol = IconProvider::symbol("pause.fill", HudWidget::symbolSize, Qt::white).toImage();
    for (const Case& c : cases) {
        hud.show(HudImage{"pause.fill", c.artwork}, "Song\nBand", std::nullopt);
        const QImage shown = view.symbolLabel()->pixmap().toImage();
        EXPECT_EQ(shown.size(), c.expectedSize);
        EXPECT_EQ(view.symbolLabel()->size(), c.expectedSize);
        if (c.artworkShown) {
            // Thresholds rather than an exact red, since JPEG compression shifts the colour.
            const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            EXPECT_GT(centre.red(), 200);
            EXPECT_LT(centre.green(), 60);
        } else {
            EXPECT_EQ(shown, symbol);
        }
        EXPECT_EQ(view.textLabel()->text(), "Song\nBand");
        EXPECT_TRUE(view.levelBar()->isHidden());
    }
}

TEST_F(UiTest, TextKeepsToTwoLinesCutAtTheTail) {
    HudWidget view;
    const QFont font = view.textLabel()->font();
    const QFontMetrics metrics(font);
    // Repeated so that the title cannot fit in two lines at the text width.
    const QString longTitle = QString("Symphony No. 9 in D minor, Op. 125 Choral - IV. Presto").repeated(2);
    struct Case {
        QString text;
        bool cut;
    };
    const Case cases[] = {
        {"Volume of Music", false},   {"Song\nBand", false},       {longTitle, true},
        {longTitle + "\nBand", true}, {"Song\nBand\nAlbum", true},
    };
    for (const Case& c : cases) {
        const QString fitted = HudWidget::fitLines(c.text, font, HudWidget::textWidth);
        const QStringList lines = fitted.split('\n');
        EXPECT_LE(lines.size(), HudWidget::maxTextLines) << c.text.toStdString();
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), HudWidget::textWidth) << line.toStdString();
        }
        // U+2026 is the horizontal ellipsis; it ends the text exactly when something was cut.
        EXPECT_EQ(fitted.endsWith(QChar(0x2026)), c.cut) << fitted.toStdString();
        if (!c.cut) {
            EXPECT_EQ(fitted, c.text);
        }
    }
    // The first line of a long title is filled before the tail is cut.
    const QStringList lines = HudWidget::fitLines(longTitle, font, HudWidget::textWidth).split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The first line is a prefix of the title, so filling starts at its beginning and only the
    // second line is cut.
    EXPECT_TRUE(longTitle.startsWith(lines[0]));
}

TEST_F(UiTest, MarkupInTextsIsShownAsTyped) {
    HudWidget hud;
    AppStripWidget strip;
    const auto showBoth = [&](const std::string& text) {
        hud.setContent(std::nullopt, text, std::nullopt);
        strip.setContent({}, text);
    };
    showBoth("<b>A</b><br>B");
    EXPECT_EQ(hud.textLabel()->text(), "<b>A</b><br>B");
    // Heights are compared with those for plain "AB"; rendered markup would turn the <br> into a
    // second line and a taller hint.
    const int hudMarkup = hud.textLabel()->sizeHint().height();
    const int stripMarkup = strip.nameLabel()->sizeHint().height();
    showBoth("AB");
    EXPECT_EQ(hudMarkup, hud.textLabel()->sizeHint().height()) << "the <br> must not break the line";
    EXPECT_EQ(stripMarkup, strip.nameLabel()->sizeHint().height()) << "the <br> must not break the line";
}

TEST_F(UiTest, PanelsNeverTakeFocusOrTheMouse) {
    HudWidget hud;
    AppStripWidget strip;
    // The same checks apply to both panel types.
    for (QWidget* panel : {static_cast<QWidget*>(&hud), static_cast<QWidget*>(&strip)}) {
        Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        // The panel is shown without becoming active, and the mouse passes through it.
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(UiTest, EverySymbolDrawsSomething) {
    // Each of these names must be one IconProvider draws itself, at exactly the requested 56×56
    // size.
    const char* own[] = {"speaker.wave.2.fill",
                         "speaker.slash.fill",
                         "speaker.badge.exclamationmark",
                         "forward.fill",
                         "backward.fill",
                         "goforward",
                         "gobackward",
                         "arrow.right.square",
                         "arrow.left.square",
                         "plus.magnifyingglass",
                         "minus.magnifyingglass",
                         "light.max",
                         "light.min",
                         "sun.max.fill",
                         "mic.fill",
                         "mic.slash.fill",
                         "mic.badge.xmark",
                         "macwindow",
                         "macwindow.badge.plus",
                         "play.fill",
                         "pause.fill",
                         "playpause.fill",
                         "doc.on.clipboard",
                         "speaker.wave.2",
                         "speaker.slash",
                         "airpods",
                         "airplayaudio",
                         "headphones",
                         "laptopcomputer",
                         "tv",
                         "hifispeaker"};
    for (const char* name : own) {
        EXPECT_TRUE(IconProvider::hasOwnSymbol(name)) << name;
        QPixmap pixmap = IconProvider::symbol(name, 56, Qt::white);
        EXPECT_EQ(pixmap.size(), QSize(56, 56)) << name;
        EXPECT_TRUE(hasInk(pixmap)) << name;
    }
    // Neither ours nor in any theme: the placeholder.
    EXPECT_FALSE(IconProvider::hasOwnSymbol("no.such.symbol"));
    EXPECT_TRUE(hasInk(IconProvider::symbol("no.such.symbol", 56, Qt::white)));
    // An empty path and a missing file both still give a visible icon.
    EXPECT_TRUE(hasInk(IconProvider::appIcon("", 44)));
    EXPECT_TRUE(hasInk(IconProvider::appIcon("/nonexistent/icon.png", 44)));
}

TEST_F(UiTest, StripSizesIconsAndFollowsItsContent) {
    AppStripWidget view;
    // Empty paths keep the test independent of real icon files; the middle item is 72 square, the
    // sides 44.
    view.setContent({{"", 44, 0.45}, {"", 72, 1.0}, {"", 44, 0.45}}, "Music");
    ASSERT_EQ(view.iconRow()->count(), 3);
    EXPECT_EQ(view.iconRow()->itemAt(1)->widget()->size(), QSize(72, 72));
    EXPECT_EQ(view.iconRow()->itemAt(0)->widget()->size(), QSize(44, 44));
    EXPECT_EQ(view.nameLabel()->text(), "Music");
    auto wide = view.fittingSize();
    view.setContent({{"", 72, 1.0}}, "Music");
    ASSERT_EQ(view.iconRow()->count(), 1);
    auto narrow = view.fittingSize();
    ASSERT_TRUE(wide && narrow);
    // Dropping the two side icons must narrow the strip's fitting width.
    EXPECT_GT(wide->width, narrow->width);
}

TEST_F(UiTest, StripIconsKeepTheirProportions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("wide.png");
    // A 2:1 image fitted into 72×72 becomes 72×36, centred with 18 empty rows above and below. Row
    // 4 and row 67 are therefore transparent, and row 36 is red from edge to edge.
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(path));
    AppStripWidget view;
    view.setContent({{path.toStdString(), 72, 1.0}}, "Wide");
    const QImage shown = qobject_cast<QLabel*>(view.iconRow()->itemAt(0)->widget())->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(72, 72));
    // 72 × 36, centred: empty above and below, filled across the middle.
    EXPECT_EQ(qAlpha(shown.pixel(36, 4)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(36, 67)), 0);
    EXPECT_EQ(shown.pixelColor(36, 36), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(2, 36), QColor(Qt::red));
}

TEST_F(UiTest, AStepKeepsTheStripsIconsAndTheNextShowingDrawsThemAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("app.png");
    // Rewrites the same file with a new colour, so the icon on disk can change between showings.
    const auto paint = [&](Qt::GlobalColor colour) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    };
    paint(Qt::red);
    const std::string icon = path.toStdString();
    const std::vector<AppStripView::Item> first{{icon, 72, 1.0}, {"", 44, 0.45}};
    // The same icon as in `first`, at the other size, so stepping only resizes.
    const std::vector<AppStripView::Item> second{{icon, 44, 0.45}, {"", 72, 1.0}};
    AppStripWidget view;
    const auto shown = [&](int index) { return qobject_cast<QLabel*>(view.iconRow()->itemAt(index)->widget()); };
    view.setContent(first, "One");
    QLabel* const label = shown(0);
    const qint64 drawn = label->pixmap().cacheKey();
    // Stepping reuses the labels and only resizes them, here to 44.
    view.setContent(second, "Two");
    EXPECT_EQ(shown(0), label) << "the labels stay";
    EXPECT_EQ(shown(0)->size(), QSize(44, 44));
    // Back at 72, the pixmap drawn for that size earlier is reused.
    view.setContent(first, "One");
    EXPECT_EQ(shown(0)->pixmap().cacheKey(), drawn) << "an icon already drawn at that size is not drawn again";

    // Changed while the strip was away: shown as it is now.
    paint(Qt::blue);
    // After orderOut the next setContent reads the file again, so the blue version is shown.
    view.orderOut();
    view.setContent(first, "One");
    EXPECT_EQ(shown(0)->pixmap().toImage().pixelColor(36, 36), QColor(Qt::blue));
    renderToPng(view, QStringLiteral("app-strip"));
}

// What happens to a window: mapped, unmapped, raised, moved.
class WindowEvents : public QObject {
public:
    explicit WindowEvents(QWidget& window) { window.installEventFilter(this); }
    int shows = 0;
    int hides = 0;
    int raises = 0;
    int moves = 0;

protected:
    // A z-order change is counted as a raise; nothing is filtered out.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            ++shows;
            break;
        case QEvent::Hide:
            ++hides;
            break;
        case QEvent::ZOrderChange:
            ++raises;
            break;
        case QEvent::Move:
            ++moves;
            break;
        default:
            break;
        }
        return false;
    }
};

TEST_F(UiTest, StepMapsAndRaisesTheWindowOnlyWhenItIsNotOnScreen) {
    // Previously fully shown, halfway through the fade, or already hidden: only the last case must
    // map and raise the window.
    enum class Before { Shown, Fading, Hidden };
    struct Case {
        const char* name;
        Before before;
        bool mapped;
    };
    for (const Case& c : {Case{"shown", Before::Shown, false}, Case{"fading", Before::Fading, false},
                          Case{"hidden", Before::Hidden, true}}) {
        SCOPED_TRACE(c.name);
        HudWidget view;
        ManualScheduler main;
        HUD hud(view, main);
        hud.show("speaker.wave.2.fill", "Volume", 0.5);
        QCoreApplication::processEvents();
        if (c.before == Before::Fading) {
            // Reaching hideDelay starts the fade. Jumping the animation to half its duration
            // brings the opacity below 0.9.
            main.advance(HUD::hideDelay);
            ASSERT_EQ(view.fadeAnimation()->state(), QAbstractAnimation::Running);
            view.fadeAnimation()->setCurrentTime(view.fadeAnimation()->duration() / 2);
            ASSERT_LT(view.windowOpacity(), 0.9);
        } else if (c.before == Before::Hidden) {
            // A full delay plus fade ends with the window hidden.
            main.advance(HUD::hideDelay + HUD::fadeDuration);
            ASSERT_FALSE(view.isVisible());
        }

        // Installed after the setup, so only the new show's events are counted.
        WindowEvents events(view);
        hud.show("speaker.wave.2.fill", "Volume", 0.55);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(view.windowOpacity(), 1.0);
        EXPECT_NE(view.fadeAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(events.hides, 0);
        EXPECT_EQ(events.shows, c.mapped ? 1 : 0);
        EXPECT_EQ(events.raises > 0, c.mapped);
        EXPECT_EQ(events.moves, 0) << "the display stays where it is on the same screen";

        // The order-out of the cancelled fade comes due and must leave the display up; the new hide takes it away.
        main.advance(HUD::fadeDuration);
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(view.windowOpacity(), 1.0);
        // The new show's own hide comes due after another full delay plus fade.
        main.advance(HUD::hideDelay + HUD::fadeDuration);
        EXPECT_FALSE(view.isVisible());
    }
}

// `widget` drawn at `ratio` as its window holds it, then laid over `desktop`.
QImage renderOver(QWidget& widget, qreal ratio, const QColor& desktop) {
    // Sized in device pixels, so a 200×200 widget at ratio 2 gives 400×400. The ratio set on the
    // image lets the widget paint in logical coordinates.
    QImage window(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    window.fill(Qt::transparent);
    // The image starts transparent and only the window background and children are drawn, so the
    // desktop shows through wherever the widget leaves pixels uncovered.
    widget.render(&window, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(desktop);
    QPainter painter(&image);
    // The default source-over mode blends translucent pixels with the desktop colour, as a
    // compositor would.
    painter.drawImage(QPoint(0, 0), window);
    return image;
}

// Sum of channel differences, ignoring alpha; for example (10,20,30) against (13,18,30) gives 5.
double distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST_F(UiTest, BarFillsExactlyItsLevelAndStaysVisibleInEveryPalette) {
    QPalette deepAccent = darkPalette();
    // A dark accent checks that the fill still stands out when the highlight colour is close to
    // the panel.
    deepAccent.setColor(QPalette::Highlight, QColor(20, 30, 90));
    struct Look {
        const char* name;
        QPalette palette;
    };
    const Look looks[] = {{"light", QPalette()}, {"dark", darkPalette()}, {"deep accent", deepAccent}};
    for (const Look& look : looks) {
        for (const qreal ratio : {1.0, 2.0}) {
            HudWidget view;
            view.setPalette(look.palette);
            HudLevelBar* bar = view.levelBar();
            bar->setValue(100);
            const QImage full = renderOver(*bar, ratio, Qt::black);
            bar->setValue(0);
            const QImage empty = renderOver(*bar, ratio, Qt::black);
            const int middle = full.height() / 2;
            // The fill and track colours are sampled from the middle row of a full bar and an
            // empty bar.
            const QColor fill = full.pixelColor(full.width() / 2, middle);
            const QColor track = empty.pixelColor(empty.width() / 2, middle);
            const QColor panel = OverlayPanel::backgroundColor();
            SCOPED_TRACE(std::string(look.name) + (ratio == 1 ? " 1x" : " 2x"));
            // Only the panel's RGB is used for the contrast, dropping its alpha.
            EXPECT_GE(Style::contrastRatio(fill, QColor(panel.rgb())), 3.0) << "the level stands out from the panel";
            EXPECT_GE(Style::contrastRatio(fill, track), 2.0) << "and from the empty track";
            EXPECT_GE(Style::contrastRatio(track, QColor(panel.rgb())), 1.5) << "the empty track shows";

            for (const int level : {0, 1, 37, 50, 99, 100}) {
                bar->setValue(level);
                const QImage image = renderOver(*bar, ratio, Qt::black);
                int filled = 0;
                // Counts, from the left edge, the pixels closer to the fill than to the track; the
                // count is the filled width in device pixels.
                while (filled < image.width() && distance(image.pixelColor(filled, middle), fill) <
                                                     distance(image.pixelColor(filled, middle), track)) {
                    ++filled;
                }
                // A bar W device pixels wide at level L should fill W·L/100, within one pixel. At
                // ratio 2 both the width and the expected fill double.
                EXPECT_NEAR(filled, image.width() * level / 100.0, 1.0) << "level " << level;
            }
        }
    }
}

TEST_F(UiTest, LevelStepRepaintsTheBarAloneAndLooksAsAWholeRepaint) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.37);
    QCoreApplication::processEvents();
    // A synchronous repaint makes the backing store hold the whole panel before it is grabbed.
    view.repaint();
    // The offscreen screen reads the window's backing store: what the desktop would be handed.
    const QImage whole = view.screen()->grabWindow(view.winId()).toImage();
    ASSERT_EQ(whole.size(), view.size());

    PaintCounter counter({&view, view.levelBar()});
    // The level goes to 0.8 and back to 0.37, so the final pixels must match the first grab.
    hud.show("speaker.wave.2.fill", "Volume", 0.8);
    QCoreApplication::processEvents();
    hud.show("speaker.wave.2.fill", "Volume", 0.37);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints[&view], 0) << "a new level does not repaint the panel";
    EXPECT_EQ(counter.paints[view.levelBar()], 2);
    // The same pixels, around the bar's rounded ends too: neither a hole in the panel nor a second layer of it.
    EXPECT_EQ(view.screen()->grabWindow(view.winId()).toImage(), whole);
}

TEST_F(UiTest, PanelRepaintedInPartsLooksAsWhenPaintedWhole) {
    HudWidget view;
    // Content is set directly, without the HUD or showing the window.
    view.setContent(HudImage{"speaker.wave.2.fill", {}}, "Volume", 37);
    // Polishing and activating the layout fixes the children's geometry, which is otherwise only
    // done on show.
    view.ensurePolished();
    view.layout()->activate();
    const auto paint = [&](const QRegion& region) {
        // Drawn at twice the resolution, so seams at half pixels would show up as mismatches.
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        // A region is drawn with its top left at the offset given.
        view.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
        return image;
    };
    const QImage whole = paint(QRegion(view.rect()));
    const QRect bar = view.levelBar()->geometry();
    // The panel's top-left corner and a stretch of its left edge, then the bar together with the
    // corner.
    const QRect corner(0, 0, 40, 40);
    const QRect edge(0, 90, 30, 20);
    for (const QRect& part : {bar, corner, edge, bar.united(corner)}) {
        const QImage parts = paint(QRegion(part));
        // Logical rows and columns map to two device pixels each, hence bottom*2+1; a part
        // spanning 0..39 covers device pixels 0..79.
        for (int y = part.top() * 2; y <= part.bottom() * 2 + 1; ++y) {
            for (int x = part.left() * 2; x <= part.right() * 2 + 1; ++x) {
                ASSERT_EQ(parts.pixel(x, y), whole.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

// The display as it appears on the desktop: drawn at `ratio` over a mid-grey desktop, saved into renders/.
QImage renderDisplay(HudWidget& view, qreal ratio, const QString& name) {
    view.ensurePolished();
    view.layout()->activate();
    const QImage image = renderOver(view, ratio, QColor(128, 128, 128));
    // FERLUNE_RENDER_DIR is created if absent; a failed save is ignored.
    QDir().mkpath(QStringLiteral(FERLUNE_RENDER_DIR));
    image.save(QStringLiteral(FERLUNE_RENDER_DIR "/%1.png").arg(name));
    return image;
}

// Sets the application's font for one scope, as a desktop's font setting does, and puts the old one back.
class ApplicationFont {
public:
    // The old font is kept and only the pixel size changes. The destructor restores the old font,
    // so later tests see the default.
    explicit ApplicationFont(int pixels) : before_(QApplication::font()) {
        QFont font = before_;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(before_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont before_;
};

TEST_F(UiTest, OverlaysTakeTheDesktopsFontAndGrowWithItKeepingTheirLookAtTheDefault) {
    struct Case {
        int desktopPixels;
        // Of the display's and the strip's names.
        int textPixels;
        int panelSide;
    };
    // 12 pixels is the default desktop font (9 points at 96 dpi); a smaller one shrinks only the text.
    const Case cases[] = {{12, 15, 200}, {10, 12, 200}, {18, 22, 300}, {24, 30, 400}};
    const QString longTitle = QStringLiteral("Symphony No. 9 in D minor, Op. 125 Choral - IV. Presto");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopPixels);
        const ApplicationFont desktop(c.desktopPixels);
        HudWidget view;
        ManualScheduler main;
        HUD hud(view, main);
        hud.show("speaker.wave.2.fill", longTitle.toStdString(), 0.5);
        QCoreApplication::processEvents();
        // QFontInfo reports the resolved font, which may differ from the request by a pixel.
        EXPECT_NEAR(QFontInfo(view.textLabel()->font()).pixelSize(), c.textPixels, 1);
        EXPECT_EQ(view.size(), QSize(c.panelSide, c.panelSide));
        // Symbol, text and bar one under the other, none cut by the panel.
        const QRect symbol = view.symbolLabel()->geometry();
        const QRect text = view.textLabel()->geometry();
        const QRect bar = view.levelBar()->geometry();
        EXPECT_LE(symbol.bottom(), text.top());
        EXPECT_LE(text.bottom(), bar.top());
        EXPECT_LE(bar.bottom(), view.height());
        const QStringList lines = view.textLabel()->text().split('\n');
        // At every size the long title is fitted to exactly two lines within the label's line
        // width.
        EXPECT_EQ(lines.size(), 2);
        EXPECT_GE(text.height(), QFontMetrics(view.textLabel()->font()).height() * 2);
        for (const QString& line : lines) {
            EXPECT_LE(QFontMetrics(view.textLabel()->font()).horizontalAdvance(line), view.textLineWidth());
        }
        // A larger panel stays centred above the same bottom edge.
        const auto frame = view.mainScreenVisibleFrame();
        ASSERT_TRUE(frame.has_value());
        // The panel's horizontal centre lies on the visible frame's centre. Its bottom sits
        // heightShare of the frame's height above the frame's bottom.
        EXPECT_NEAR(view.x() + view.width() / 2.0, frame->minX() + frame->width / 2, 1);
        EXPECT_NEAR(view.y() + view.height(), frame->maxY() - HUD::heightShare * frame->height, 1);

        AppStripWidget strip;
        strip.setContent({{"", 72, 1.0}}, "Music");
        // The strip's name follows the same desktop font as the display's text.
        EXPECT_NEAR(QFontInfo(strip.nameLabel()->font()).pixelSize(), c.textPixels, 1);
    }
}

TEST_F(UiTest, DisplayRendersInLightAndDarkAtOneAndTwoTimes) {
    struct Case {
        const char* name;
        bool dark;
        qreal ratio;
    };
    for (const Case& c : {Case{"hud-light-1x", false, 1}, Case{"hud-light-2x", false, 2}, Case{"hud-dark-1x", true, 1},
                          Case{"hud-dark-2x", true, 2}}) {
        HudWidget view;
        if (c.dark) {
            view.setPalette(darkPalette());
        }
        view.setContent(HudImage{"speaker.wave.2.fill", {}}, "Volume", 37);
        // Each case is also saved under its name in the render directory.
        const QImage image = renderDisplay(view, c.ratio, c.name);
        EXPECT_GT(inkShare(image), 0.05) << c.name;
    }
}

} // namespace
} // namespace ferlune
