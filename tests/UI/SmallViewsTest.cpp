#include "UI/ElidedLabel.h"
#include "UI/MMSlider.h"
#include "UI/PresetThumbnail.h"
#include "UI/SegmentedControl.h"
#include "UI/ToggleSwitch.h"
#include "ViewTestSupport.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace ferlune {
namespace {

using SmallViewsTest = ViewTest;

SlotMap edgesOnly() {
    SlotMap map;
    map.set(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    map.set(Slot::edgeRight, ActionConfig(ActionKind::brightness));
    map.set(Slot::edgeTop, ActionConfig(ActionKind::zoom));
    map.set(Slot::edgeBottom, ActionConfig(ActionKind::tracks));
    map.set(Slot::cornerTopLeft, ActionConfig::asUsual());
    return map;
}

TEST_F(SmallViewsTest, ThumbnailSizeSummaryAndMarks) {
    PresetThumbnail thumbnail(100);
    EXPECT_EQ(thumbnail.size(), QSize(100, 62));
    EXPECT_DOUBLE_EQ(thumbnail.cornerRadius(), 8.68);
    EXPECT_EQ(thumbnail.accessibleName(), "");
    thumbnail.setSlots(edgesOnly());
    EXPECT_EQ(thumbnail.accessibleName(), "Left edge: Volume, Right edge: Brightness, Top edge: Zoom, Bottom edge: "
                                          "Tracks, Top-left corner: As usual");
    EXPECT_EQ(thumbnail.slotAt(QPointF(50, 0.83 * 62)), Slot::edgeBottom);
    EXPECT_EQ(thumbnail.slotAt(QPointF(50, 31)), std::nullopt) << "the middle cell is empty";

    PresetThumbnail large(240);
    large.setSlots(edgesOnly());
    const QImage image = renderToPng(large, "preset-thumbnail");
    // Symbols stand in the middle cells of the outer rows and columns; the corners hold small dots.
    auto inkAround = [&image](double fx, double fy, int threshold) {
        int ink = 0;
        const int background = QColor(image.pixel(image.width() / 2, image.height() / 2)).lightness();
        const int cx = static_cast<int>(fx * image.width());
        const int cy = static_cast<int>(fy * image.height());
        for (int dy = -24; dy <= 24; ++dy) {
            for (int dx = -24; dx <= 24; ++dx) {
                ink += std::abs(QColor(image.pixel(cx + dx, cy + dy)).lightness() - background) > threshold ? 1 : 0;
            }
        }
        return ink;
    };
    EXPECT_GT(inkAround(0.12, 0.5, 60), 40);
    EXPECT_GT(inkAround(0.5, 0.83, 60), 40);
    EXPECT_EQ(inkAround(0.88, 0.83, 60), 0);
    EXPECT_GT(inkAround(0.88, 0.83, 5), 20) << "a faint dot";
}

TEST_F(SmallViewsTest, SliderValueTexts) {
    EXPECT_EQ(MMSlider::valueText(349.9, "ms"), "349 ms");
    EXPECT_EQ(MMSlider::valueText(350, "ms"), "350 ms");
    EXPECT_EQ(MMSlider::valueText(12, "mm"), "12.0 mm");
    EXPECT_EQ(MMSlider::valueText(8, ""), "8.0 ");
}

TEST_F(SmallViewsTest, SliderEmitsOnlyForTheUsersMoves) {
    MMSlider slider("Edge width", 4, 16, 0.5, "mm", QStringLiteral("How deep the edge band is."));
    QSignalSpy edited(&slider, &MMSlider::valueEdited);
    slider.setValue(8);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(slider.valueLabelText(), "8.0 mm");
    EXPECT_EQ(slider.slider()->accessibleName(), "Edge width");

    slider.show();
    slider.slider()->setFocus();
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_DOUBLE_EQ(edited.at(0).at(0).toDouble(), 8.5);
    EXPECT_EQ(slider.valueLabelText(), "8.5 mm");
    EXPECT_EQ(slider.slider()->accessibleDescription(), "8.5 mm");
    EXPECT_GT(inkShare(renderToPng(slider, "mm-slider")), 0.01);
}

TEST_F(SmallViewsTest, SegmentsReportClicksNotRefreshes) {
    SegmentedControl control;
    control.addSegment(0, "Normal");
    control.addSegment(1, "Holding Super");
    QSignalSpy clicked(&control, &SegmentedControl::idClicked);
    control.setCurrentId(1);
    EXPECT_EQ(control.currentId(), 1);
    EXPECT_EQ(clicked.count(), 0);
    control.segment(0)->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 0);
    EXPECT_EQ(control.currentId(), 0);
}

TEST_F(SmallViewsTest, ToggleAndElidedLabel) {
    ToggleSwitch toggle;
    QSignalSpy clicked(&toggle, &ToggleSwitch::clicked);
    toggle.setChecked(true);
    EXPECT_EQ(clicked.count(), 0);
    toggle.click();
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 1);

    ElidedLabel label(nullptr, Qt::ElideMiddle);
    label.setText("A rather long application name");
    label.resize(80, label.sizeHint().height());
    label.show();
    EXPECT_TRUE(label.shownText().contains("…"));
    EXPECT_TRUE(label.shownText().startsWith("A "));
    EXPECT_EQ(label.toolTip(), "A rather long application name");
    EXPECT_LT(label.minimumSizeHint().width(), 30);
}

} // namespace
} // namespace ferlune
