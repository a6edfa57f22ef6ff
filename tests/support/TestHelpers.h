/*
 * Gives the tests a temporary "APPDATA" folder that lasts as long as one object, a call that lets
 * the JUCE message loop deliver what is queued, and a listener that counts a processor's parameter
 * traffic per parameter. ScopedAppData keeps the old value when it is built and puts it back, or
 * removes it, when it is destroyed, so nested objects must be destroyed in the reverse order of
 * their creation. ParameterTraffic is registered with the processor for exactly its own lifetime,
 * and gesturesOf finds a parameter's index from its ID.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <functional>

namespace ko::tests
{

/** Points "APPDATA" at a fresh temporary folder for the lifetime of the object. */
class ScopedAppData
{
public:
    // An unset variable is kept as "", so the destructor treats unset and empty alike and unsets
    // both.
    ScopedAppData()
        : previous (std::getenv ("APPDATA") != nullptr ? std::getenv ("APPDATA") : "")
    {
        folder = juce::File::createTempFile ("appdata");
        // createTempFile only gives a name, and this turns it into the folder.
        folder.createDirectory();
        setenv ("APPDATA", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedAppData()
    {
        if (previous.isEmpty())
            unsetenv ("APPDATA");
        else
            setenv ("APPDATA", previous.toRawUTF8(), 1);

        // Runs after the variable is restored, so nothing built after this point can still point
        // into the folder.
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::String previous;
    juce::File folder;
};

/** Delivers pending change messages and async callbacks. */
inline void pumpMessages (int milliseconds = 50)
{
    // Needs the MessageManager, and returns after about that many milliseconds even when nothing
    // was queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Counts the host-visible traffic of a processor's parameters. */
struct ParameterTraffic : juce::AudioProcessorListener
{
    explicit ParameterTraffic (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~ParameterTraffic() override { processor.removeListener (this); }

    // operator[] starts a missing index at 0, so each map holds only the indices that have had
    // traffic.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gestures[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++gestureEnds[index]; }

    // Returns -1 when no parameter has that ID, and 0 when one has it but has begun no gesture.
    int gesturesOf (const juce::String& id) const
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId->paramID == id)
                return gestures.count (parameter->getParameterIndex()) ? gestures.at (parameter->getParameterIndex())
                                                                       : 0;
        return -1;
    }

    int totalGestures() const
    {
        int total = 0;
        // Counts gesture begins only; gestureEnds is kept apart so the two can be compared.
        for (const auto& entry : gestures)
            total += entry.second;
        return total;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> changes, gestures, gestureEnds;
};

} // namespace ko::tests
