// Shared by the editor tests: a home folder of the test's own (the preferences file lives there),
// running the message loop for a while, opening a window on the desktop, and mouse events aimed at a
// component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace juce
{
// The framework's own step of its message loop (the loop itself is not compiled in).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Points HOME at a fresh temporary folder, with XDG_CONFIG_HOME unset, for the object's lifetime.
struct TemporaryHome
{
    TemporaryHome()
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previousConfigHome = old;
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ~TemporaryHome()
    {
        ::setenv("HOME", previous.c_str(), 1);
        if (previousConfigHome.has_value())
            ::setenv("XDG_CONFIG_HOME", previousConfigHome->c_str(), 1);
        folder.deleteRecursively();
    }
    // Where the editor keeps its window size on Linux.
    juce::File preferencesFile() const
    {
        return folder.getChildFile(".config/Polvane_Works/Quorvastine.prefs");
    }

    juce::File folder = juce::File::createTempFile("quorvastine-home");
    std::string previous;
    std::optional<std::string> previousConfigHome;
};

// Dispatches messages (timers, async updates) on this thread for the given time.
inline void runMessageLoop(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Makes the window-manager atoms that a bare X server (no window manager) lacks; call before the
// framework opens the display. In WindowManagerAtoms.cpp, for the tests that open windows.
void makeWindowManagerAtoms();

// Dispatches messages until the condition holds, for at most a second (the machine may be busy);
// returns whether it holds.
template <typename Condition> bool runMessageLoopUntil(Condition condition, int timeoutMs = 1000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    return condition();
}

// Shows the component in a window of its own on the desktop with the given window styles, and
// dispatches messages until it is showing and has its peer; returns whether it has.
inline bool openOnDesktop(juce::Component& window, int styleFlags)
{
    window.setVisible(true);
    window.addToDesktop(styleFlags);
    return runMessageLoopUntil([&window] { return window.isShowing() && window.getPeer() != nullptr; });
}

inline juce::MouseEvent mouseEventOn(juce::Component& target, int numberOfClicks,
                                     juce::ModifierKeys modifiers = {})
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, numberOfClicks, false);
}

// A mouse event on the target as a drag that started at its centre and has moved by the offset.
inline juce::MouseEvent dragEventOn(juce::Component& target, juce::Point<float> offset)
{
    const auto start = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), start + offset, {}, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &target, &target, now, start, now, 1,
                            offset != juce::Point<float>());
}
