// Each built module under a bare VST3 host, made of the SDK's interfaces alone: while the host sets
// the plug-in up (setupProcessing, setActive) the module calls nothing back, and the latency the
// host reads after the activation is the plug-in's own at that rate.

#include "ModuleTable.h"
#include "OpenedFactory.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

using ko::tests::host::ModuleIdentity;
using ko::tests::host::OpenedFactory;

/** The host call the test is inside when the module calls the host back. */
enum class HostCall
{
    // Outside any tracked host call; Inside resets to this on destruction.
    none,
    setupProcessing,
    setActive
};

// Lets gtest print the enum by name in failure messages.
void PrintTo (HostCall call, std::ostream* out)
{
    switch (call)
    {
        case HostCall::setupProcessing:
            *out << "setupProcessing";
            return;
        case HostCall::setActive:
            *out << "setActive";
            return;
        case HostCall::none:
            break;
    }

    *out << "no host call";
}

// The minimal context passed to initialize on both component and controller. It answers only its
// name and its own interface, and it creates no host objects.
class HostContext : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const std::string text = "Ko bare host";
        // The loop runs one step past the text so the final index writes the terminating 0 into
        // the String128.
        for (size_t i = 0; i <= text.size(); ++i)
            name[i] = static_cast<Vst::TChar> (i < text.size() ? text[i] : 0);

        return kResultOk;
    }

    // The plug-in may ask for host objects; it gets kNotImplemented and a cleared pointer.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        // FUnknown and IHostApplication are both answered with the same pointer, since this class
        // has one base.
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual (interfaceId, Vst::IHostApplication_iid))
        {
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Outlives every plug-in object of the test: no reference needs counting.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** A component handler that records every call, the host call it came in and its thread. */
class RecordingHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2
{
public:
    // One recorded callback: its text, the host call that was current when it arrived, and the
    // calling thread.
    struct Call
    {
        std::string what;
        HostCall during;
        std::thread::id thread;
    };

    /** Marks the host call the test is inside for as long as it lives. */
    struct Inside
    {
        // Sets current for the scope's lifetime. The destructor restores none rather than any
        // earlier value, so scopes are not nested.
        Inside (RecordingHandler& h, HostCall call)
            : handler (h)
        {
            handler.current = call;
        }

        ~Inside() { handler.current = HostCall::none; }

        Inside (const Inside&) = delete;
        Inside& operator= (const Inside&) = delete;

        RecordingHandler& handler;
    };

    // Returns a copy taken under the lock, so the test can iterate while another thread could
    // still record.
    std::vector<Call> calls() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

    // Every callback only records its text and returns kResultOk, so the plug-in always sees
    // success.
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record ("beginEdit " + std::to_string (id)); }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return record ("performEdit " + std::to_string (id) + " " + std::to_string (value));
    }

    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record ("endEdit " + std::to_string (id)); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        return record ("restartComponent " + std::to_string (flags));
    }

    tresult PLUGIN_API setDirty (TBool state) override { return record ("setDirty " + std::to_string (state)); }

    tresult PLUGIN_API requestOpenEditor (FIDString name) override
    {
        // A null name is recorded as an empty string.
        return record (std::string ("requestOpenEditor ") + (name != nullptr ? name : ""));
    }

    tresult PLUGIN_API startGroupEdit() override { return record ("startGroupEdit"); }

    tresult PLUGIN_API finishGroupEdit() override { return record ("finishGroupEdit"); }

    // With two bases, each interface is handed out through its own cast, because the two base
    // subobjects sit at different addresses.
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual (interfaceId, Vst::IComponentHandler_iid))
        {
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IComponentHandler2_iid))
        {
            *obj = static_cast<Vst::IComponentHandler2*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Outlives every plug-in object of the test: no reference needs counting.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    tresult record (std::string what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // current is atomic because Inside writes it without the mutex while a plug-in thread may
        // be recording.
        recorded.push_back ({ std::move (what), current.load(), std::this_thread::get_id() });
        return kResultOk;
    }

    std::atomic<HostCall> current { HostCall::none };
    mutable std::mutex mutex;
    std::vector<Call> recorded;
};

/** One plug-in of a module as a host sets it up: component and controller made from the factory,
    initialised with the host's context, connected to each other, the handler set, the audio buses
    active. */
class BareHostedPlugin
{
public:
    // Each step returns early on failure and leaves the later members null. processor is queried
    // last, so a non-null processor means every earlier step, including the connection and bus
    // activation, succeeded.
    BareHostedPlugin (IPluginFactory& factory, Vst::IHostApplication& context, Vst::IComponentHandler& handler)
    {
        PClassInfo info;

        // Takes the first class whose category is the audio effect class; the loop stops once
        // component is set.
        for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
            if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                component = create<Vst::IComponent> (factory, info.cid, Vst::IComponent_iid);

        if (component == nullptr || component->initialize (&context) != kResultOk)
            return;

        TUID controllerId;
        if (component->getControllerClassId (controllerId) != kResultOk)
            return;

        controller = create<Vst::IEditController> (factory, controllerId, Vst::IEditController_iid);
        if (controller == nullptr || controller->initialize (&context) != kResultOk)
            return;

        controller->setComponentHandler (&handler);

        componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        // Every audio bus in both directions is activated before processing is set up.
        for (const auto direction : { Vst::kInput, Vst::kOutput })
            for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
                component->activateBus (Vst::kAudio, direction, bus, true);

        processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    }

    // Tears down in reverse: disconnect both ways, detach the handler, terminate the controller,
    // then the component. The IPtr members release their references afterwards.
    ~BareHostedPlugin()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }

        if (component != nullptr)
            component->terminate();
    }

    BareHostedPlugin (const BareHostedPlugin&) = delete;
    BareHostedPlugin& operator= (const BareHostedPlugin&) = delete;

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;

private:
    // createInstance hands back an object that already holds one reference; owned adopts it
    // without adding another.
    template <typename Interface>
    static IPtr<Interface> create (IPluginFactory& factory, const TUID classId, const TUID iid)
    {
        void* object = nullptr;
        if (factory.createInstance (classId, iid, &object) != kResultOk)
            return {};

        return owned (static_cast<Interface*> (object));
    }

    // queryInterface adds a reference on success, which owned adopts; a null object or a failed
    // query gives an empty pointer.
    template <typename Interface>
    static IPtr<Interface> query (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
            return {};

        return owned (static_cast<Interface*> (result));
    }

    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
};

/** A rate the host sets the plug-in up at, with the gate's lookahead there (1.5 ms, rounded). */
struct SetupRate
{
    double sampleRate;
    // Used only when the module under test is KoGate.
    uint32 gateLatency;
};

struct SetupCase
{
    ModuleIdentity module;
    SetupRate rate;
};

void PrintTo (const SetupCase& row, std::ostream* out)
{
    *out << row.module.name << " at " << row.rate.sampleRate << " Hz";
}

std::vector<SetupCase> setupCases()
{
    // At 1.5 ms: 44100 × 0.0015 = 66.15, which rounds to 66; 48000 gives 72; 96000 gives 144.
    const SetupRate rates[] { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 } };
    std::vector<SetupCase> cases;

    // Every shipped module at all three rates; the test plug-in is not among them.
    for (const auto& module : ko::tests::host::shippedModules())
        for (const auto& rate : rates)
            cases.push_back ({ module, rate });

    return cases;
}

class ModuleInHostSetup : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P (ModuleInHostSetup, CallsNothingBackAndReportsItsLatencyOnceActive)
{
    const auto& [module, rate] = GetParam();
    // Every module but KoGate must report zero latency.
    const auto expectedLatency = std::string (module.name) == "KoGate" ? rate.gateLatency : 0u;

    // Declared before context, handler and plugin, so the library is closed last, after the
    // plug-in is torn down.
    OpenedFactory opened (module.sharedObject);
    ASSERT_NE (opened.factory, nullptr) << module.sharedObject;

    HostContext context;
    RecordingHandler handler;
    // Kept outside the plug-in's scope so the check runs after teardown, when any late callbacks
    // have already been recorded.
    uint32 latency = 0;

    {
        BareHostedPlugin plugin (*opened.factory, context, handler);
        ASSERT_NE (plugin.processor, nullptr);
        ASSERT_NE (plugin.controller, nullptr);

        // Realtime mode, 32-bit samples, a maximum block of 512 and the case's rate.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, rate.sampleRate };
        {
            const RecordingHandler::Inside inside (handler, HostCall::setupProcessing);
            // The Inside scope covers only this call, so a callback made during it is tagged
            // setupProcessing.
            ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
        }
        {
            const RecordingHandler::Inside inside (handler, HostCall::setActive);
            ASSERT_EQ (plugin.component->setActive (true), kResultOk);
        }

        // The host reads the latency once the plug-in is active.
        latency = plugin.processor->getLatencySamples();

        // Whatever the module left for its own message loop would arrive now.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        {
            const RecordingHandler::Inside inside (handler, HostCall::setActive);
            ASSERT_EQ (plugin.component->setActive (false), kResultOk);
        }

        // A second dispatch run catches anything that deactivation posted to the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    EXPECT_EQ (latency, expectedLatency);

    // Callbacks are allowed, but only outside setupProcessing and setActive and only on the test's
    // own thread.
    for (const auto& call : handler.calls())
    {
        EXPECT_EQ (call.during, HostCall::none) << call.what;
        EXPECT_EQ (call.thread, std::this_thread::get_id()) << call.what << " from a thread other than the host's";
    }
}

INSTANTIATE_TEST_SUITE_P (ModulesAndRates, ModuleInHostSetup, ::testing::ValuesIn (setupCases()),
                          [] (const auto& row) {
                              // Gives names such as KoGate_44100.
                              return std::string (row.param.module.name) + "_" +
                                     std::to_string (static_cast<int> (row.param.rate.sampleRate));
                          });

} // namespace
