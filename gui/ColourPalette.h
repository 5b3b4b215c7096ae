/*
 * A process-wide set of named colours with fixed values and no behaviour; the static_assert at the
 * end checks that the struct holds nothing but its colour fields, laid end to end.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours every part of the window paints with. One instance per process, shared through
    juce::SharedResourcePointer<ColourPalette>; the values never change. */
struct ColourPalette
{
    /* Must match the number of colour fields below. Adding or removing a colour without changing
       this count makes the static_assert fail to compile. */
    static constexpr int numColours = 19;

    juce::Colour teal{0xff1c91ab};
    juce::Colour green{0xff199143};
    juce::Colour yellow{0xffccb51f};
    juce::Colour red{0xffd8504d};
    juce::Colour orange{0xffc67624};
    juce::Colour lime{0xff96ca30};
    juce::Colour mint{0xff4bc89a};
    juce::Colour pink{0xffdd42c2};
    juce::Colour violet{0xff9731c2};
    juce::Colour outlineGrey{0xff303030};
    juce::Colour lightGrey{0xffbdbdbd};
    juce::Colour darkGrey{0xff232323};
    juce::Colour darkestGrey{0xff191919};
    juce::Colour black{0xff000000};
    juce::Colour panelBackground{0xff191919};
    juce::Colour white{0xffffffff};
    juce::Colour accent{0xff137698};
    juce::Colour masterAccent{0xff137698};
    juce::Colour effectsAccent{0xff421398};
};

/* Breaks the build if a field of another type, padding, or a wrong numColours appears. */
static_assert(sizeof(ColourPalette) == ColourPalette::numColours * sizeof(juce::Colour),
              "the palette is a plain run of colours");
