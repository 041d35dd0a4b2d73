#include "view/SeekBar.h"

#include <gtest/gtest.h>

namespace orv::view {
namespace {

TEST(SeekBarText, MinutesAndSecondsOfPositionAndLength) {
    struct Case {
        double position, length;
        const char* text;
    } cases[] = {
        {0, 3, "0:00 / 0:03"},
        {2.99, 3, "0:02 / 0:03"},
        {59.5, 61, "0:59 / 1:01"},
        {-1, 10, "0:00 / 0:10"},      // never before the start
        {12, 10, "0:10 / 0:10"},      // nor past the end
        {3599, 7322, "0:59:59 / 2:02:02"},
        {0, 0, "0:00 / 0:00"},        // a container that gives no length
    };
    for (const Case& c : cases) EXPECT_EQ(SeekBarText(c.position, c.length), c.text) << c.position << " of " << c.length;
}

TEST(SeekBar, LiesAlongTheBottomAndMapsTheTrackToTheVideo) {
    SeekBar bar;
    bar.Place(640, 461, 1);
    EXPECT_EQ(bar.Bar().top + bar.Bar().height, 461);
    EXPECT_EQ(bar.Bar().width, 640);
    const SeekBarBox track = bar.Track();
    EXPECT_GT(track.left, 0);
    EXPECT_LT(track.left + track.width, 640);  // the time's text beside it
    EXPECT_DOUBLE_EQ(bar.TimeAt(track.left, 30), 0);
    EXPECT_DOUBLE_EQ(bar.TimeAt(track.left + track.width, 30), 30);
    EXPECT_NEAR(bar.TimeAt(track.left + track.width / 2, 30), 15, 0.1);
    EXPECT_DOUBLE_EQ(bar.TimeAt(0, 30), 0);      // left of the track
    EXPECT_DOUBLE_EQ(bar.TimeAt(639, 30), 30);   // on the text
    // Twice the pixels per point: twice as high.
    SeekBar sharp;
    sharp.Place(1280, 922, 2);
    EXPECT_EQ(sharp.Bar().height, 2 * bar.Bar().height);
    // A view lower than the bar: the bar is the view's height.
    SeekBar low;
    low.Place(300, 10, 1);
    EXPECT_EQ(low.Bar().top, 0);
    EXPECT_EQ(low.Bar().height, 10);
}

TEST(SeekBar, ShowsAfterThePointerMovesAndHidesWhenItRests) {
    SeekBar bar;
    bar.Place(640, 461, 1);
    EXPECT_FALSE(bar.Visible(0));
    bar.PointerMoved(100, 100, 10);  // over the picture
    EXPECT_TRUE(bar.Visible(10));
    EXPECT_TRUE(bar.Visible(10 + kSeekBarShows - 0.1));
    EXPECT_FALSE(bar.Visible(10 + kSeekBarShows));
    // Resting on the bar keeps it.
    bar.PointerMoved(100, 455, 20);
    EXPECT_TRUE(bar.Visible(20 + 10 * kSeekBarShows));
    bar.PointerLeft();
    EXPECT_FALSE(bar.Visible(20 + kSeekBarShows));
    // So does a drag, wherever the pointer went.
    bar.PointerMoved(100, 100, 30);
    bar.SetDragging(true);
    EXPECT_TRUE(bar.Visible(30 + 10 * kSeekBarShows));
    bar.Hide();
    EXPECT_FALSE(bar.Visible(30));
    EXPECT_FALSE(bar.Dragging());
}

}  // namespace
}  // namespace orv::view
