/*
 * The plug-in's look-and-feel, built on LookAndFeel_V4. The constructor sets the colour ids of
 * standard widgets from the look's own colour fields, and each override paints one kind of widget;
 * where only some styles change, the rest fall back to the V4 or V2 drawing. All text uses one
 * process-wide typeface made from embedded font data, and the typeface cache is cleared both when
 * a look is created and when it is destroyed. The knob images are set after construction and may
 * be absent. Bar sliders, their value labels and knobs share the "bipolar" test, and focus rings
 * are drawn in separate outline windows.
 */
#include "PolvaneWorksLook.h"

#include "BinaryData.h"
#include "ColourPalette.h"

namespace pvwk::gui
{
namespace
{
bool isBipolar(const juce::Component& component)
{
    // Only a property value that converts to exactly 1 counts. Any other value gives a unipolar
    // drawing.
    return static_cast<int>(component.getProperties()["bipolar"]) == 1;
}

// JUCE measures rotary angles clockwise from twelve o'clock, so this angle points straight up.
// Bipolar knob arcs start or end here.
constexpr float fullTurn = juce::MathConstants<float>::twoPi;

// One copy of the embedded font for the whole process. The renderer's glyph cache keeps the
// typefaces it has drawn with after a look is gone, so a typeface of each look's own would pile up,
// one copy of the font for every opening of the window. This one lives until JUCE shuts down.
class EmbeddedTypeface : private juce::DeletedAtShutdown
{
public:
    // Clears the stored instance pointer when the shutdown deletion runs, so that a later
    // getInstance() does not return a deleted object.
    ~EmbeddedTypeface() override { clearSingletonInstance(); }

    // Created once per singleton instance, from the font bytes linked into the binary. Every look
    // holds a counted reference to this same typeface.
    const juce::Typeface::Ptr typeface{juce::Typeface::createSystemTypefaceFor(
        BinaryData::RobotoMedium_ttf, static_cast<size_t>(BinaryData::RobotoMedium_ttfSize))};

    // The false argument lets getInstance() make a new instance if it is called after the shutdown
    // deletion.
    JUCE_DECLARE_SINGLETON(EmbeddedTypeface, false)
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypeface)
} // namespace

PolvaneWorksLook::PolvaneWorksLook()
    : typeface(EmbeddedTypeface::getInstance()->typeface)
{
    // Fonts resolved before this look existed would otherwise keep the system's typeface.
    juce::Typeface::clearTypefaceCache();

    // Highlighted menu rows invert the normal colours: a light background with dark text.
    setColour(juce::PopupMenu::textColourId, lightGrey);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, lightGrey);
    setColour(juce::PopupMenu::highlightedTextColourId, darkGrey);
    setColour(juce::TooltipWindow::backgroundColourId, lightGrey);
    setColour(juce::TooltipWindow::textColourId, darkGrey);
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xff000000));
    setColour(juce::ComboBox::backgroundColourId, darkGrey);
    setColour(juce::ComboBox::textColourId, lightGrey);
    setColour(juce::ComboBox::outlineColourId, outlineGrey);
    setColour(juce::ComboBox::arrowColourId, lightGrey);
    setColour(juce::ListBox::backgroundColourId, darkGrey);
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, lightGrey);
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, teal);
    setColour(juce::TreeView::backgroundColourId, darkGrey);
    setColour(juce::TreeView::linesColourId, lightGrey);
    // Fully transparent, so drawable buttons show only their drawable, whether on or off.
    setColour(juce::DrawableButton::backgroundOnColourId, juce::Colour(0x00ffffff));
    setColour(juce::DrawableButton::backgroundColourId, juce::Colour(0x00ffffff));
    // Value bubbles look like tooltips; their text takes the tooltip's text colour.
    setColour(juce::BubbleComponent::backgroundColourId, lightGrey);
    setColour(juce::BubbleComponent::outlineColourId, juce::Colour(0xff000000));
}

PolvaneWorksLook::~PolvaneWorksLook()
{
    // Nothing resolved through this look may outlive it in the shared font cache.
    juce::Typeface::clearTypefaceCache();
}

void PolvaneWorksLook::setKnobImages(std::unique_ptr<juce::Drawable> back,
                                     std::unique_ptr<juce::Drawable> front)
{
    // Either pointer may be null. With no back image nothing is drawn behind the arc, and with no
    // front image drawRotarySlider paints a dark disc instead.
    knobBack = std::move(back);
    knobFront = std::move(front);
}

//==============================================================================
void PolvaneWorksLook::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool,
                                     bool)
{
    // The whole bar is painted first, so the corners around the rounded slot show dark grey.
    g.fillAll(darkGrey);

    // A 1-pixel inset only when the bar is at least 16 pixels thick. At the default width of 8 the
    // slot fills the bar and the thumb is inset by 1.
    const int indent = juce::jmin(width, height) >= 16 ? 1 : 0;
    const int thumbIndent = indent + 1;

    const auto slot =
        juce::Rectangle<int>(x + indent, y + indent, width - 2 * indent, height - 2 * indent).toFloat();
    g.setColour(lightGrey);
    // The corner radius is half the bar's thickness, which gives a pill shape.
    g.fillRoundedRectangle(slot, (isScrollbarVertical ? slot.getWidth() : slot.getHeight()) * 0.5f);

    // Without a thumb, only the slot is drawn.
    if (thumbSize <= 0)
        return;

    const auto thumb =
        (isScrollbarVertical ? juce::Rectangle<int>(x + thumbIndent, thumbStartPosition + thumbIndent,
                                                    width - 2 * thumbIndent, thumbSize - 2 * thumbIndent)
                             : juce::Rectangle<int>(thumbStartPosition + thumbIndent, y + thumbIndent,
                                                    thumbSize - 2 * thumbIndent, height - 2 * thumbIndent))
            .toFloat();
    // A thumb shorter than twice its inset has no area. For example, thumbSize 2 with an inset of
    // 1 gives a length of 0, and nothing is drawn.
    if (thumb.isEmpty())
        return;

    juce::Path thumbPath;
    thumbPath.addRoundedRectangle(thumb, (isScrollbarVertical ? thumb.getWidth() : thumb.getHeight()) * 0.5f);
    g.setColour(darkGrey);
    g.fillPath(thumbPath);
    g.setColour(juce::Colour(0x4c000000));
    g.strokePath(thumbPath, juce::PathStrokeType(0.4f));
}

int PolvaneWorksLook::getDefaultScrollbarWidth()
{
    return 8;
}

int PolvaneWorksLook::getScrollbarButtonSize(juce::ScrollBar&)
{
    // Zero removes the arrow buttons, so the thumb can use the whole length of the bar.
    return 0;
}

//==============================================================================
juce::Typeface::Ptr PolvaneWorksLook::getTypefaceForFont(const juce::Font&)
{
    // The same typeface is returned for every font, whatever name or style it asks for. Only the
    // size and other font settings still vary.
    return typeface;
}

//==============================================================================
void PolvaneWorksLook::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool, bool)
{
    // Inset by half a pixel and one pixel smaller, so that the 1-pixel outline is centred on pixel
    // centres and stays sharp.
    const juce::Rectangle<float> bounds(0.5f, 0.5f, static_cast<float>(juce::jmax(0, button.getWidth() - 1)),
                                        static_cast<float>(juce::jmax(0, button.getHeight() - 1)));

    // Disabled buttons are half transparent, and pressed buttons are darkened to 70% brightness.
    const auto colour =
        backgroundColour.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f)
            .withMultipliedBrightness(button.getState() == juce::Button::buttonDown ? 0.7f : 1.0f);
    // Button outlines take the combo box outline colour, so that buttons and combo boxes share one
    // border colour.
    const auto outline = button.findColour(juce::ComboBox::outlineColourId);
    constexpr float cornerSize = 6.0f;

    const bool squareLeft = button.isConnectedOnLeft();
    const bool squareRight = button.isConnectedOnRight();

    // The flag order is top-left, top-right, bottom-left, bottom-right. A side connected to a
    // neighbour gets square corners, so that joined buttons meet flush.
    if (squareLeft || squareRight)
    {
        juce::Path shape;
        shape.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize, !squareLeft, !squareRight, !squareLeft,
                                  !squareRight);
        g.setColour(colour);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
    }
    else
    {
        g.setColour(colour);
        g.fillRoundedRectangle(bounds, cornerSize);
        g.setColour(outline);
        g.drawRoundedRectangle(bounds, cornerSize, 1.0f);
    }
}

//==============================================================================
void PolvaneWorksLook::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                                juce::Colour, bool isOpen, bool)
{
    // The `| 1` makes the size odd, so that a 1-pixel centre line has the same number of pixels on
    // each side. A 16-pixel area gives round(11.2) = 11, and a 14-pixel area gives round(9.8) =
    // 10, which becomes 11.
    const int boxSize = juce::roundToInt(juce::jmin(16.0f, area.getWidth(), area.getHeight()) * 0.7f) | 1;
    const int x = static_cast<int>(area.getX()) + (static_cast<int>(area.getWidth()) - boxSize) / 2;
    const int y = static_cast<int>(area.getY()) + (static_cast<int>(area.getHeight()) - boxSize) / 2;

    g.setColour(lightGrey);
    g.fillRect(x, y, boxSize, boxSize);
    g.setColour(darkGrey);
    g.drawRect(x, y, boxSize, boxSize);

    const int half = boxSize / 2;
    const int size = half + 1;
    // With a box size of 11, half is 5 and the bars are 6 long, starting 2.5 in from the edge.
    const float centred = static_cast<float>(boxSize - size) * 0.5f;
    g.fillRect(juce::Rectangle<float>(static_cast<float>(x) + centred, static_cast<float>(y + half),
                                      static_cast<float>(size), 1.0f));

    // A closed node adds the vertical bar, which turns the minus into a plus.
    if (!isOpen)
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x + half), static_cast<float>(y) + centred, 1.0f,
                                          static_cast<float>(size)));
}

//==============================================================================
void PolvaneWorksLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                        const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the bar styles are drawn here; every other linear style uses the V4 drawing.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                               style, slider);
        return;
    }

    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.fillRect(x, y, width, height);
    g.setColour(slider.findColour(juce::Slider::trackColourId));

    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);

    if (style == juce::Slider::LinearBarVertical)
    {
        // Filled from the thumb position down to the bottom edge, y + height.
        g.fillRect(juce::Rectangle<float>(fx + 0.5f, sliderPos, fw - 1.0f, fh - sliderPos + fy));
    }
    else if (isBipolar(slider))
    {
        // Drawn outwards from the position of zero, which is marked.
        const float zero = minSliderPos + (maxSliderPos - minSliderPos) * 0.5f;
        g.fillRect(juce::Rectangle<float>(zero - 1.0f, fy + 0.5f, 2.0f, fh - 1.0f));
        g.fillRect(juce::Rectangle<float>(juce::jmin(zero, sliderPos), fy + 0.5f, std::abs(sliderPos - zero),
                                          fh - 1.0f));
    }
    else
    {
        // Filled from the left edge to the thumb. Each bar fill is inset half a pixel at the top
        // and bottom.
        g.fillRect(juce::Rectangle<float>(fx, fy + 0.5f, sliderPos - fx, fh - 1.0f));
    }
}

void PolvaneWorksLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    const bool bipolar = isBipolar(slider);

    // Half the smaller side, minus 2 pixels. A 4 by 4 area gives radius 0 and draws nothing.
    const float radius = static_cast<float>(juce::jmin(width / 2, height / 2)) - 2.0f;
    if (radius <= 0.0f)
        return;

    const float cx = static_cast<float>(x) + static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(y) + static_cast<float>(height) * 0.5f;
    const float diameter = 2.0f * radius;
    const juce::Rectangle<float> knobArea(cx - radius, cy - radius, diameter, diameter);

    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const float alpha = slider.isEnabled() ? 1.0f : 0.5f;
    const auto pointerColour = slider.findColour(juce::Slider::rotarySliderFillColourId).withAlpha(alpha);
    // The arc is slightly more transparent than the pointer, and both are halved when the slider
    // is disabled.
    const auto arcColour = pointerColour.withMultipliedAlpha(0.8f);

    if (knobBack != nullptr)
        knobBack->drawWithin(g, knobArea, juce::RectanglePlacement::fillDestination, 1.0f);

    // The arc: a pie under the front image, visible as a ring between 0.75 and 0.9 of the radius.
    juce::Path arc;
    // The pie has no inner radius. It becomes a ring only because the front image or disc, drawn
    // after it, covers the middle, so that order must be kept.
    const auto arcArea = knobArea.reduced(0.1f * radius);

    if (!bipolar)
    {
        arc.addPieSegment(arcArea, rotaryStartAngle, angle, 0.0f);
    }
    else
    {
        // From the top of the knob (the middle of the range) to the pointer.
        const double proportion = slider.valueToProportionOfLength(slider.getValue());
        // Below the middle of the range, the arc runs clockwise from the pointer up to the top; at
        // or above it, from the top to the pointer.
        if (proportion < 0.5)
            arc.addPieSegment(arcArea, angle, fullTurn, 0.0f);
        else
            arc.addPieSegment(arcArea, fullTurn, angle, 0.0f);
    }

    g.setColour(arcColour);
    g.fillPath(arc);

    const auto frontArea = knobArea.reduced(0.25f * radius);
    if (knobFront != nullptr)
    {
        knobFront->drawWithin(g, frontArea, juce::RectanglePlacement::fillDestination, 1.0f);
    }
    else
    {
        g.setColour(darkGrey);
        g.fillEllipse(frontArea);
    }

    juce::Path pointer;
    // A stroke from 0.3 to 0.6 of the radius above the centre, rotated to the knob's angle and
    // then moved to the centre. At radius 20 it runs from 6 to 12 pixels out and is 1.6 pixels
    // thick.
    pointer.addLineSegment({0.0f, -0.3f * radius, 0.0f, -0.6f * radius}, 0.04f * diameter);
    g.setColour(pointerColour);
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(cx, cy));
}

//==============================================================================
void PolvaneWorksLook::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // Only the text box that a bar slider owns has a bar slider as its parent. Every other label,
    // and this one while it is being edited, gets the V4 drawing.
    const auto* slider = dynamic_cast<const juce::Slider*>(label.getParentComponent());
    const bool onBar = slider != nullptr && (slider->getSliderStyle() == juce::Slider::LinearBar ||
                                             slider->getSliderStyle() == juce::Slider::LinearBarVertical);
    if (!onBar || label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel(g, label);
        return;
    }

    // The text lies across the bar's fill edge and, on bipolar bars, across the zero mark. Outlined
    // in the bar's background colour, it stays whole and readable over both.
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()).toFloat();
    juce::GlyphArrangement glyphs;
    // Fitted onto one line, squeezed horizontally no further than the label's minimum scale.
    glyphs.addFittedText(getLabelFont(label), label.getText(), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), label.getJustificationType(), 1,
                         label.getMinimumHorizontalScale());
    juce::Path text;
    glyphs.createPath(text);

    // The text's own alpha is kept; the halo fades with it, so a hidden text leaves no halo.
    const auto textColour =
        label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f);
    g.setColour(
        slider->findColour(juce::Slider::backgroundColourId).withAlpha(0.85f * textColour.getFloatAlpha()));
    // The stroke is 2.5 wide and centred on the glyph edges. Filling the text afterwards covers
    // its inner half, which leaves a halo about 1.25 pixels wide outside the letters.
    g.strokePath(text,
                 juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(textColour);
    g.fillPath(text);

    // The text box's outline, as the framework draws it.
    g.setColour(
        label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    g.drawRect(label.getLocalBounds());
}

//==============================================================================
juce::Font PolvaneWorksLook::getSliderPopupFont(juce::Slider&)
{
    // Fixed at 13 pixels for every slider.
    return juce::Font(13.0f);
}

int PolvaneWorksLook::getSliderPopupPlacement(juce::Slider&)
{
    // Above the control, where the hand on the mouse does not hide it.
    return juce::BubbleComponent::above;
}

void PolvaneWorksLook::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble,
                                  const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // A flat rounded box with a short pointer towards the control, like the window's buttons.
    juce::Path shape;
    // The bubble is inset half a pixel for a sharp outline. The union with a 1-pixel box at the
    // tip gives addBubble room for the arrow. The arrow's base is at most 6, 20% of the width or
    // 30% of the height; a 40 by 16 body gives 4.8.
    shape.addBubble(body.reduced(0.5f), body.getUnion({tip.x, tip.y, 1.0f, 1.0f}), tip, 4.0f,
                    juce::jmin(6.0f, body.getWidth() * 0.2f, body.getHeight() * 0.3f));
    g.setColour(bubble.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillPath(shape);
    g.setColour(bubble.findColour(juce::BubbleComponent::outlineColourId));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}

//==============================================================================
void PolvaneWorksLook::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver,
                                         bool isMouseDragging)
{
    // Three parallel diagonals. At w = h = 20, right and bottom are 16: f = 0.15 runs from (2.4,
    // 16) to (16, 2.4), and f = 0.75 runs from (12, 16) to (16, 12). The thickness is 7% of the
    // smaller side but never under 1 pixel, so 1.4 here.
    const auto right = (float)w * 0.8f;
    const auto bottom = (float)h * 0.8f;
    const auto thickness = juce::jmax(1.0f, juce::jmin((float)w, (float)h) * 0.07f);
    g.setColour(lightGrey.withAlpha(isMouseOver || isMouseDragging ? 0.9f : 0.45f));
    for (const float f : {0.15f, 0.45f, 0.75f})
        g.drawLine(right * f, bottom, right, bottom * f, thickness);
}

//==============================================================================
void PolvaneWorksLook::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                     bool isMouseDown)
{
    juce::Path tabShape;
    // The shape is made relative to the active area, so it is translated to it before drawing. The
    // shadow, then the fill, then the text are painted in that order, each on top of the last.
    createTabButtonShape(button, tabShape, isMouseOver, isMouseDown);

    const auto activeArea = button.getActiveArea();
    tabShape.applyTransform(juce::AffineTransform::translation(static_cast<float>(activeArea.getX()),
                                                               static_cast<float>(activeArea.getY())));

    juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 2, {0, 1}).drawForPath(g, tabShape);

    fillTabButtonShape(button, g, tabShape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

void PolvaneWorksLook::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                         bool isMouseDown)
{
    // Calls the V2 text drawing directly, skipping any override between V2 and this class.
    juce::LookAndFeel_V2::drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

// Paints nothing, so the parent shows behind the tab bar.
void PolvaneWorksLook::drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) {}

void PolvaneWorksLook::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w,
                                                    int h)
{
    juce::LookAndFeel_V2::drawTabAreaBehindFrontButton(bar, g, w, h);
}

void PolvaneWorksLook::createTabButtonShape(juce::TabBarButton& button, juce::Path& path, bool isMouseOver,
                                            bool isMouseDown)
{
    juce::LookAndFeel_V2::createTabButtonShape(button, path, isMouseOver, isMouseDown);
}

void PolvaneWorksLook::fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g,
                                          const juce::Path& path, bool, bool)
{
    const bool isFrontTab = button.isFrontTab();
    const auto tabBackground = button.getTabBackgroundColour();

    // Back tabs are darkened to 70% so that the front tab stands out.
    g.setColour(isFrontTab ? tabBackground : tabBackground.withMultipliedBrightness(0.7f));
    g.fillPath(path);

    // A line along the bottom of the tab instead of an outline around it.
    g.setColour(button
                    .findColour(isFrontTab ? juce::TabbedButtonBar::frontOutlineColourId
                                           : juce::TabbedButtonBar::tabOutlineColourId,
                                false)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const auto box = path.getBounds();
    g.fillRect(juce::Rectangle<float>(box.getX(), box.getBottom() - 1.0f, box.getWidth(), 1.0f));
}

//==============================================================================
void PolvaneWorksLook::drawFocusRing(juce::Graphics& g, juce::Rectangle<float> area, bool round)
{
    // The method is static and cannot reach the look's colour fields, so it reads the accent from
    // the shared palette.
    const juce::SharedResourcePointer<ColourPalette> palette;
    g.setColour(palette->accent);
    // The 2-pixel stroke is centred on an edge 1 pixel in, so it fills the outer 2 pixels of the
    // area exactly.
    const auto ring = area.reduced(1.0f);
    if (round)
        g.drawEllipse(ring, 2.0f);
    else
        g.drawRoundedRectangle(ring, 3.0f, 2.0f);
}

std::unique_ptr<juce::FocusOutline>
PolvaneWorksLook::createFocusOutlineForComponent(juce::Component& component)
{
    struct Ring : public juce::FocusOutline::OutlineWindowProperties
    {
        Ring(juce::Component& c, bool isRound)
            : target(&c)
            , round(isRound)
        {
        }

        juce::Rectangle<int> getOutlineBounds(juce::Component& c) override
        {
            // In screen coordinates through every transform, so the ring follows the window's scale.
            return c.localAreaToGlobal(c.getLocalBounds().expanded(focusRingGap));
        }

        void drawOutline(juce::Graphics& g, int width, int height) override
        {
            // The SafePointer becomes null if the control is deleted; the loop then checks nothing
            // and the ring is drawn.
            for (auto* c = target.getComponent(); c != nullptr; c = c->getParentComponent())
                if (static_cast<bool>(c->getProperties()[focusRingHiddenProperty]))
                    return;
            drawFocusRing(g, juce::Rectangle<int>(width, height).toFloat(), round);
        }

        juce::Component::SafePointer<juce::Component> target;
        const bool round;
    };

    const auto* slider = dynamic_cast<const juce::Slider*>(&component);
    // Rotary sliders get a round ring, and every other component gets a rounded rectangle.
    const bool round = slider != nullptr && slider->isRotary();
    return std::make_unique<juce::FocusOutline>(std::make_unique<Ring>(component, round));
}

} // namespace pvwk::gui
