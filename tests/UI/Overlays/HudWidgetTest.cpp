#include "UI/Overlays/HudWidget.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Overlays/AppStripWidget.h"
#include "UI/Overlays/HudLevelBar.h"
#include "UI/UiTestApp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace ferlune {
namespace {

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uiTestApp(); }
};

bool hasInk(const QPixmap& pixmap) {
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
    EXPECT_EQ(view.levelBar()->value(), 37);
    EXPECT_FALSE(view.levelBar()->isHidden());
    EXPECT_EQ(view.textLabel()->text(), "Volume of Music");
    EXPECT_FALSE(view.symbolLabel()->pixmap().isNull());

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
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
};

TEST_F(UiTest, SeveralShowsInOneTurnPaintOnceAndReuseTheDrawnSymbol) {
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.1);
    QCoreApplication::processEvents();
    const qint64 symbol = view.symbolLabel()->pixmap().cacheKey();

    PaintCounter counter({&view, view.symbolLabel(), view.textLabel(), view.levelBar()});
    for (int i = 2; i <= 6; ++i) {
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

    hud.show("speaker.slash.fill", "Volume", 0.0);
    hud.show("speaker.wave.2.fill", "Volume", 0.1);
    EXPECT_EQ(view.symbolLabel()->pixmap().cacheKey(), symbol) << "nor after another one";
}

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
    const Case cases[] = {
        {encodedImage(10, 10, "PNG"), QSize(96, 96), true},    // small art is scaled up
        {encodedImage(400, 200, "JPEG"), QSize(96, 48), true}, // wide art keeps its proportions
        {encodedImage(50, 300, "PNG"), QSize(16, 96), true},
        {garbage, QSize(56, 56), false},
        {{}, QSize(56, 56), false},
    };
    const QImage symbol = IconProvider::symbol("pause.fill", HudWidget::symbolSize, Qt::white).toImage();
    for (const Case& c : cases) {
        hud.show(HudImage{"pause.fill", c.artwork}, "Song\nBand", std::nullopt);
        const QImage shown = view.symbolLabel()->pixmap().toImage();
        EXPECT_EQ(shown.size(), c.expectedSize);
        EXPECT_EQ(view.symbolLabel()->size(), c.expectedSize);
        if (c.artworkShown) {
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
        EXPECT_EQ(fitted.endsWith(QChar(0x2026)), c.cut) << fitted.toStdString();
        if (!c.cut) {
            EXPECT_EQ(fitted, c.text);
        }
    }
    // The first line of a long title is filled before the tail is cut.
    const QStringList lines = HudWidget::fitLines(longTitle, font, HudWidget::textWidth).split('\n');
    ASSERT_EQ(lines.size(), 2);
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
    const int hudMarkup = hud.textLabel()->sizeHint().height();
    const int stripMarkup = strip.nameLabel()->sizeHint().height();
    showBoth("AB");
    EXPECT_EQ(hudMarkup, hud.textLabel()->sizeHint().height()) << "the <br> must not break the line";
    EXPECT_EQ(stripMarkup, strip.nameLabel()->sizeHint().height()) << "the <br> must not break the line";
}

TEST_F(UiTest, PanelsNeverTakeFocusOrTheMouse) {
    HudWidget hud;
    AppStripWidget strip;
    for (QWidget* panel : {static_cast<QWidget*>(&hud), static_cast<QWidget*>(&strip)}) {
        Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(UiTest, EverySymbolDrawsSomething) {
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
    EXPECT_TRUE(hasInk(IconProvider::appIcon("", 44)));
    EXPECT_TRUE(hasInk(IconProvider::appIcon("/nonexistent/icon.png", 44)));
}

TEST_F(UiTest, StripSizesIconsAndFollowsItsContent) {
    AppStripWidget view;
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
    EXPECT_GT(wide->width, narrow->width);
}

TEST_F(UiTest, StripIconsKeepTheirProportions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("wide.png");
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

} // namespace
} // namespace ferlune
