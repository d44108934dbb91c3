/*
 * Covers four small controls: the text and signal of MMSlider, the id reporting of
 * SegmentedControl, clicks on ToggleSwitch, and ElidedLabel. Each test checks that setting a value
 * in code emits nothing and that only a user's key press or click emits.
 */
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MMSlider.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/ViewTestSupport.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace ferlune {
namespace {

using SmallViewsTest = ViewTest;

// "ms" values show no decimals and are cut rather than rounded (349.9 becomes 349). Other units
// keep one decimal, and an empty unit still leaves the trailing space.
TEST_F(SmallViewsTest, SliderValueTexts) {
    EXPECT_EQ(MMSlider::valueText(349.9, "ms"), "349 ms");
    EXPECT_EQ(MMSlider::valueText(350, "ms"), "350 ms");
    EXPECT_EQ(MMSlider::valueText(12, "mm"), "12.0 mm");
    EXPECT_EQ(MMSlider::valueText(8, ""), "8.0 ");
}

TEST_F(SmallViewsTest, SliderEmitsOnlyForTheUsersMoves) {
    // The range is 4 to 16 mm in steps of 0.5, with a label and a description for accessibility.
    MMSlider slider("Edge width", 4, 16, 0.5, "mm", QStringLiteral("How deep the edge band is."));
    QSignalSpy edited(&slider, &MMSlider::valueEdited);
    slider.setValue(8);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(slider.valueLabelText(), "8.0 mm");
    EXPECT_EQ(slider.slider()->accessibleName(), "Edge width");

    slider.show();
    slider.slider()->setFocus();
    // One Right key press moves the value by one step, from 8 to 8.5, and emits valueEdited
    // exactly once.
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_DOUBLE_EQ(edited.at(0).at(0).toDouble(), 8.5);
    EXPECT_EQ(slider.valueLabelText(), "8.5 mm");
    EXPECT_EQ(slider.slider()->accessibleDescription(), "8.5 mm");
    // renderToPng also writes the image; at least 1% ink shows that the slider drew something.
    EXPECT_GT(inkShare(renderToPng(slider, "mm-slider")), 0.01);
}

TEST_F(SmallViewsTest, SegmentsReportClicksNotRefreshes) {
    SegmentedControl control;
    control.addSegment(0, "Normal");
    control.addSegment(1, "Holding Super");
    QSignalSpy clicked(&control, &SegmentedControl::idClicked);
    // setCurrentId changes the selection without emitting idClicked.
    control.setCurrentId(1);
    EXPECT_EQ(control.currentId(), 1);
    EXPECT_EQ(clicked.count(), 0);
    // A click on segment 0 both reports id 0 and makes it the current id.
    control.segment(0)->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 0);
    EXPECT_EQ(control.currentId(), 0);
}

TEST_F(SmallViewsTest, ToggleAndElidedLabel) {
    ToggleSwitch toggle;
    QSignalSpy clicked(&toggle, &ToggleSwitch::clicked);
    // setChecked emits no clicked signal; the click that follows toggles the state back and emits
    // once.
    toggle.setChecked(true);
    EXPECT_EQ(clicked.count(), 0);
    toggle.click();
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 1);

    ElidedLabel label(nullptr, Qt::ElideMiddle);
    label.setText("A rather long application name");
    // At 80 px the text no longer fits, so the middle is elided, keeping "A " at the start.
    label.resize(80, label.sizeHint().height());
    label.show();
    EXPECT_TRUE(label.shownText().contains("…"));
    EXPECT_TRUE(label.shownText().startsWith("A "));
    // The tooltip keeps the whole text, and the minimum size hint stays below 30 px, so layouts
    // can shrink the label.
    EXPECT_EQ(label.toolTip(), "A rather long application name");
    EXPECT_LT(label.minimumSizeHint().width(), 30);
}

} // namespace
} // namespace ferlune
