#include "BinaryData.h"
#include "ColourPalette.h"
#include "ComponentSnapshot.h"
#include "ModuleHeaderBar.h"
#include "PolvaneWorksLook.h"

#include <gtest/gtest.h>

TEST(GuiLook, Builds)
{
    juce::ScopedJuceInitialiser_GUI gui;
    pvwk::gui::PolvaneWorksLook look;
    ModuleHeaderBar bar("MIXER");
    auto image =
        snapshot::renderToPng(bar, 200, 24, juce::File(QUORVASTINE_SNAPSHOT_DIR).getChildFile("bar.png"));
    EXPECT_TRUE(image.isValid());
}
