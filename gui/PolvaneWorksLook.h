#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace pvwk::gui
{
/** The plug-in's look-and-feel: dark colours, one typeface (Roboto Medium, compiled in) for all
    text, knobs drawn from two images with a coloured arc, bar sliders, flat rounded buttons and
    thin scroll bars.

    A slider whose component property "bipolar" is 1 is drawn from its zero point outwards, both as
    a bar and as a knob. */
class PolvaneWorksLook : public juce::LookAndFeel_V4
{
public:
    PolvaneWorksLook();
    ~PolvaneWorksLook() override;

    /** Takes ownership of the knob back and front images (back first), replacing earlier ones. */
    void setKnobImages(std::unique_ptr<juce::Drawable> back, std::unique_ptr<juce::Drawable> front);

    // Scroll bars
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar&) override;

    // Text
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    // Buttons
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Tree views
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area,
                                  juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    // Sliders
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Value texts on bars: opaque, with a dark halo, legible over the fill and the background alike
    void drawLabel(juce::Graphics&, juce::Label&) override;

    // The bubble that shows a control's value while it is hovered or dragged
    juce::Font getSliderPopupFont(juce::Slider&) override;
    int getSliderPopupPlacement(juce::Slider&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    // The window's corner resizer: diagonal grip lines, kept clear of the right and bottom fifth of
    // its square so that they stay inside the footer's empty corner
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Keyboard focus: a ring in the palette's accent just outside the focused control (round
    // around a knob), drawn in the window's coordinates so that it scales with the window. No ring
    // is drawn while the control or one of its parents has the component property
    // "focusRingHidden" set to true (the window hides it while the mouse is in use).
    static constexpr const char* focusRingHiddenProperty = "focusRingHidden";
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent(juce::Component&) override;
    static void drawFocusRing(juce::Graphics&, juce::Rectangle<float> area, bool round);
    // How far the ring lies outside the control, in design pixels; it is 2 pixels wide, so a
    // pixel of the background stays between the ring and the control.
    static constexpr int focusRingGap = 4;

    // Tabs
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void createTabButtonShape(juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver,
                            bool isMouseDown) override;

private:
    juce::Typeface::Ptr typeface;

    // A private copy of the first thirteen palette entries.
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

    std::unique_ptr<juce::Drawable> knobBack;
    std::unique_ptr<juce::Drawable> knobFront;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PolvaneWorksLook)
};

} // namespace pvwk::gui
