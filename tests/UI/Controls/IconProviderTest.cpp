#include "UI/Controls/IconProvider.h"

#include "UI/Controls/Names.h"
#include "UI/ViewTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

namespace ferlune {
namespace {

using IconProviderTest = ViewTest;

// Every symbol name the program's sources pass around: the vocabulary's tables and every quoted name in the
// sources of the views and the platform services that looks like one.
QSet<QString> symbolNamesInUse() {
    QSet<QString> names;
    for (ActionKind kind : allCases<ActionKind>()) {
        names << symbol(kind);
    }
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        names << QString::fromUtf8(Presets::symbol(preset).data());
    }
    for (std::string_view custom : Presets::customSymbols()) {
        names << QString::fromUtf8(custom.data(), static_cast<qsizetype>(custom.size()));
    }
    // One-word symbols look like any other word to the scan below.
    names << QStringLiteral("trash") << QStringLiteral("scope");
    const QRegularExpression quoted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));
    // Bus names, file names and the sound server's property keys ("device.class") are dotted too.
    const QRegularExpression notSymbol(QStringLiteral("^(org|com|io|application|device|media|factory|node)\\.|\\.(json|"
                                                      "desktop|svg|png|conf|qrc|so|xml|txt|list|ini|log)$|^\\d"));
    for (const char* folder : {"/src/UI", "/src/Platform", "/src/Core"}) {
        QDirIterator it(QStringLiteral(FERLUNE_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : quoted.globalMatch(text)) {
                if (!notSymbol.match(match.captured(1)).hasMatch()) {
                    names << match.captured(1);
                }
            }
        }
    }
    return names;
}

TEST_F(IconProviderTest, EverySymbolInUseHasAnOwnDrawing) {
    const QSet<QString> names = symbolNamesInUse();
    // The scan finds the vocabulary's symbols and the quoted ones of every view and service.
    EXPECT_GT(names.size(), 60);
    EXPECT_TRUE(names.contains("arrow.clockwise"));
    for (const QString& name : names) {
        EXPECT_TRUE(IconProvider::hasOwnSymbol(name)) << name.toStdString();
    }
}

TEST_F(IconProviderTest, OwnDrawingsRenderSharpAtHighDensity) {
    const QPixmap normal = IconProvider::symbol(QStringLiteral("lock.fill"), 16, Qt::black, 1.0);
    const QPixmap dense = IconProvider::symbol(QStringLiteral("lock.fill"), 16, Qt::black, 2.0);
    EXPECT_EQ(normal.size(), QSize(16, 16));
    EXPECT_EQ(dense.size(), QSize(32, 32));
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_GT(inkShare(dense.toImage()), 0.1);
}

// A view that refreshes asks for the same symbols again and again: they are drawn once and kept, but a symbol
// that differs in any way that shows (name, size, colour, ratio, second colour) is drawn for itself.
TEST_F(IconProviderTest, ASymbolIsDrawnOnceForEachLookAndRatio) {
    const auto star = [](const QString& name, int size, const QColor& colour, qreal ratio) {
        return IconProvider::symbol(name, size, colour, ratio);
    };
    const QPixmap first = star("star.fill", 16, Qt::red, 1.0);
    EXPECT_EQ(star("star.fill", 16, Qt::red, 1.0).cacheKey(), first.cacheKey()) << "drawn again";
    struct Variant {
        const char* what;
        QPixmap pixmap;
    };
    const Variant variants[] = {
        {"another name", star("star", 16, Qt::red, 1.0)},
        {"another size", star("star.fill", 17, Qt::red, 1.0)},
        {"another colour", star("star.fill", 16, Qt::blue, 1.0)},
        {"another opacity", star("star.fill", 16, QColor(255, 0, 0, 128), 1.0)},
        {"another ratio", star("star.fill", 16, Qt::red, 2.0)},
        {"two colours", IconProvider::twoColourSymbol("star.fill", 16, Qt::white, Qt::red, 1.0)},
    };
    for (const Variant& v : variants) {
        EXPECT_NE(v.pixmap.cacheKey(), first.cacheKey()) << v.what;
    }
    EXPECT_EQ(variants[4].pixmap.size(), QSize(32, 32)) << "the ratio's own pixels";
    EXPECT_EQ(IconProvider::twoColourSymbol("star.fill", 16, Qt::white, Qt::red, 1.0).cacheKey(),
              variants[5].pixmap.cacheKey());
}

TEST_F(IconProviderTest, WhiteDetailsAreCutOutOrDrawnInTheFirstColour) {
    const QColor accent(0, 90, 200);
    const QImage mono = IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), 64, accent, 1.0).toImage();
    const QImage twoColour =
        IconProvider::twoColourSymbol(QStringLiteral("checkmark.circle.fill"), 64, Qt::white, accent, 1.0).toImage();
    // (29, 39) lies on the check's stroke, (32, 12) on the disc.
    EXPECT_LT(qAlpha(mono.pixel(29, 39)), 40);
    EXPECT_EQ(QColor(twoColour.pixel(29, 39)).lightness(), 255);
    EXPECT_EQ(QColor::fromRgba(twoColour.pixel(32, 12)).rgb(), accent.rgb());
    EXPECT_EQ(QColor::fromRgba(mono.pixel(32, 12)).rgb(), accent.rgb());
}

TEST_F(IconProviderTest, UnknownNameFallsBackToAPlaceholder) {
    const QPixmap pixmap = IconProvider::symbol(QStringLiteral("no.such.symbol.anywhere"), 20, Qt::black, 2.0);
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_GT(inkShare(pixmap.toImage()), 0.02);
}

// A sheet of every own drawing, for looking at them side by side.
TEST_F(IconProviderTest, RendersTheSymbolSheet) {
    ASSERT_TRUE(IconProvider::hasOwnSymbol(QStringLiteral("lock.fill")));
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name)) {
        names << file.chopped(4);
    }
    EXPECT_GE(names.size(), 103);
    const int cell = 44;
    const int columns = 12;
    QImage sheet(columns * cell, static_cast<int>((names.size() + columns - 1) / columns) * cell,
                 QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        p.drawPixmap((i % columns) * cell + 6, (i / columns) * cell + 6,
                     IconProvider::symbol(names[i], 32, Qt::black, 1.0));
    }
    p.end();
    QDir().mkpath(QStringLiteral(FERLUNE_RENDER_DIR));
    ASSERT_TRUE(sheet.save(QStringLiteral(FERLUNE_RENDER_DIR "/symbols.png")));
}

} // namespace
} // namespace ferlune
