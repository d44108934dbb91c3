// The colours that carry a meaning (problems, successes, destructive buttons, notes), measured against what they are
// really drawn on: the views are rendered in a light and a dark palette, and the background under each coloured
// text is read from the picture.
#include "Core/ProblemList.h"
#include "UI/Controls/Style.h"
#include "UI/Panel/PanelFixture.h"
#include "UI/Panel/PanelView.h"
#include "UI/PanelTestSupport.h"
#include "UI/SettingsView/SettingsView.h"
#include "UI/SettingsView/SettingsWorld.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// The most common colour of `area` other than `text` itself: the background the text is drawn on, a button's face
// included (its gradient gives no one colour most of the box, and the text's own pixels would win).
QColor backgroundUnder(const QImage& source, QRect area, const QColor& text) {
    // A box with no pixel to count (an empty area) reads as black.
    const QColor most = area.isEmpty() ? QColor() : inkColour(source, area, text);
    return most.isValid() ? most : QColor(Qt::black);
}

// Every shown text of `root` whose colour a view chose (rather than the palette's), with its contrast against the
// most common colour of the picture under it, when below the goal.
QStringList faintColouredTexts(QWidget& root, const QString& where) {
    const QImage picture = renderToPng(root, where);
    QStringList faint;
    int measured = 0;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->property("ferluneTextColor").isValid() || !widget->isVisibleTo(&root)) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        if ((label == nullptr || label->text().isEmpty()) && (button == nullptr || button->text().isEmpty())) {
            continue;
        }
        const QRect place(widget->mapTo(&root, QPoint()), widget->size());
        // The picture is drawn at twice the size; the background is what most of the text's box shows.
        const QRect inPicture(place.topLeft() * 2, place.size() * 2);
        const QColor text = widget->palette().color(button != nullptr ? QPalette::ButtonText : QPalette::WindowText);
        const QColor under =
            backgroundUnder(picture, inPicture.adjusted(4, 4, -4, -4).intersected(picture.rect()), text);
        ++measured;
        const double ratio = Style::contrastRatio(text, under);
        if (ratio < Style::textContrast) {
            faint << QStringLiteral("%1 \"%2\": %3 on %4, %5:1")
                         .arg(QString::fromLatin1(widget->metaObject()->className()),
                              label != nullptr ? label->text() : button->text(), text.name(), under.name())
                         .arg(ratio, 0, 'f', 2);
        }
    }
    if (measured == 0) {
        faint << where + ": no coloured text to measure";
    }
    return faint;
}

class PanelContrastTest : public PanelFixture {};

TEST_F(PanelContrastTest, ProblemAndCallTextsReadOnTheirCardsInLightAndDark) {
    problems.report(ProblemSource::settingsFile,
                    Problem{.symbol = "exclamationmark.triangle.fill", .text = "Settings cannot be saved: disk full"});
    coordinator().callPresetActive.set(true);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PanelView panel(
            panelServices(), [] {}, [] {}, false);
        panel.setPalette(dark ? darkPalette() : QApplication::palette());
        panel.show();
        drainEvents();
        panel.resize(panel.sizeHint());
        drainEvents();
        const QStringList faint = faintColouredTexts(panel, dark ? "contrast-panel-dark" : "contrast-panel-light");
        EXPECT_TRUE(faint.isEmpty()) << faint.join('\n').toStdString();
    }
}

TEST(SettingsContrast, WarningsDangerButtonsAndCallStatusReadInLightAndDark) {
    SettingsWorld world;
    // The favourites file read, and one favourite: the Clipboard page shows "Delete all favourites".
    world.main.runPending();
    world.history.togglePin(Clip{Uuid::random(), ClipItem::text("kept"), std::nullopt, 0});
    Settings settings;
    settings.general.modifierLayers = true;
    settings.general.layerKey1 = ModifierKey::option; // shows the note on the Gestures page
    settings.call.autoPreset = true;
    world.store.setSettings(settings);
    world.harness.coordinator->inCall.set(true);
    for (const char* page : {"gestures", "general", "calls", "clipboard"}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(page) + (dark ? " dark" : " light"));
            world.defaults.setValue(SettingsView::tabKey, QString::fromLatin1(page));
            SettingsView view(world.services());
            view.setPalette(dark ? darkPalette() : QApplication::palette());
            view.show();
            drainEvents();
            const QStringList faint = faintColouredTexts(
                view, QStringLiteral("contrast-%1-%2").arg(QString::fromLatin1(page), dark ? "dark" : "light"));
            EXPECT_TRUE(faint.isEmpty()) << faint.join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace ferlune
