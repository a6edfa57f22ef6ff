#include "gui/ShadowBlur.h"

#include <gtest/gtest.h>

namespace
{
TEST (ShadowImage, LeavesOutOnlyAFringeOfTheFaintestLevelsAndKeepsEveryOtherLevelExact)
{
    // One row of levels (of 255 in an opaque colour): 0 0 1 1 2 40 255 40 2 1 0 1.
    const float levels[] { 0, 0, 1, 1, 2, 40, 255, 40, 2, 1, 0, 1 };
    ko::gui::ShadowPlane plane { { 100, 50, 12, 1 }, {} };

    for (const auto level : levels)
        plane.values.push_back (level / 255.0f);

    const auto shadow = ko::gui::shadowImageOf (plane, juce::Colour (0xFF102030));

    ASSERT_TRUE (shadow.image.isValid());
    EXPECT_EQ (shadow.origin, juce::Point<int> (104, 50));
    ASSERT_EQ (shadow.image.getWidth(), 5);

    for (int x = 0; x < 5; ++x)
    {
        const auto pixel = shadow.image.getPixelAt (x, 0);
        EXPECT_EQ (pixel.getAlpha(), static_cast<int> (levels[x + 4])) << x;

        if (pixel.getAlpha() == 255)
        {
            EXPECT_EQ (pixel, juce::Colour (0xFF102030));
        }
    }

    // The colour's own alpha scales the levels before the faint ones are left out.
    const auto halfStrength = ko::gui::shadowImageOf (plane, juce::Colour (0x80102030));
    EXPECT_EQ (halfStrength.origin, juce::Point<int> (105, 50));
    EXPECT_EQ (halfStrength.image.getWidth(), 3);

    // Nothing above the faintest levels: no image at all.
    ko::gui::ShadowPlane faint { { 0, 0, 3, 1 }, { 1.0f / 255.0f, 0.0f, 1.0f / 255.0f } };
    EXPECT_FALSE (ko::gui::shadowImageOf (faint, juce::Colours::black).image.isValid());
}
} // namespace
