// Shared by the editor tests: a home folder of the test's own (the preferences file lives there),
// running the message loop for a while, and mouse events aimed at a component.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace juce
{
// The framework's own step of its message loop (the loop itself is not compiled in).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Points HOME at a fresh temporary folder for the object's lifetime.
struct TemporaryHome
{
    TemporaryHome()
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        ::setenv("HOME", previous.c_str(), 1);
        folder.deleteRecursively();
    }
    juce::File preferencesFile() const { return folder.getChildFile("Polvane_Works/Quorvastine.prefs"); }

    juce::File folder = juce::File::createTempFile("quorvastine-home");
    std::string previous;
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

inline juce::MouseEvent mouseEventOn(juce::Component& target, int numberOfClicks,
                                     juce::ModifierKeys modifiers = {})
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, numberOfClicks, false);
}
