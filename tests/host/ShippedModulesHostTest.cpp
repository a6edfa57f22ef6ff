// What every shipped module shows a host: its identity, its parameters in order with "bypass" last
// as the host's bypass, and a state that restores every parameter in a fresh instance.

#include "HostSupport.h"
#include "ModuleTable.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace ko::tests::host;

class ShippedModule : public ::testing::TestWithParam<ModuleIdentity>
{
};

TEST_P (ShippedModule, ShowsItsIdentityAndParameters)
{
    const auto& shipped = GetParam();
    const LoadedModule module (shipped.sharedObject);
    ASSERT_EQ (module.numTypesFound, 1);
    EXPECT_EQ (module.description.name, shipped.name);
    EXPECT_EQ (module.description.manufacturerName, "De Zarir");
    EXPECT_EQ (module.description.version, "1.0.0");
    EXPECT_EQ (module.description.category, shipped.category);
    EXPECT_EQ (module.description.numInputChannels, 2);
    EXPECT_EQ (module.description.numOutputChannels, 2);

    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (parameterNames (*instance).joinIntoString (","), shipped.parameterNames);
    EXPECT_EQ (instance->getBypassParameter(), instance->getParameters().getLast());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST_P (ShippedModule, StateRestoresEveryParameterInAFreshInstance)
{
    const LoadedModule module (GetParam().sharedObject);
    auto source = module.create();
    ASSERT_NE (source, nullptr);

    // Every parameter away from its default, bypass included (switches to their other state).
    for (auto* parameter : source->getParameters())
    {
        const bool isSwitch = parameter->getNumSteps() == 2;
        const bool defaultHigh = parameter->getDefaultValue() > 0.5f;
        parameter->setValueNotifyingHost (isSwitch ? (defaultHigh ? 0.0f : 1.0f) : (defaultHigh ? 0.3f : 0.7f));
    }

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto fresh = module.create();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < source->getParameters().size(); ++i)
    {
        auto* expected = source->getParameters()[i];
        auto* restored = fresh->getParameters()[i];
        EXPECT_EQ (restored->getCurrentValueAsText(), expected->getCurrentValueAsText()) << expected->getName (100);
        // The plug-in snaps values to its steps; the host's own copy is unsnapped.
        EXPECT_NEAR (restored->getValue(), expected->getValue(), 1.0e-4f) << expected->getName (100);
        EXPECT_NE (restored->getValue(), restored->getDefaultValue()) << expected->getName (100);
    }
}

// A host that sends NaN or infinity as a parameter's value, while playing (through the audio
// thread's parameter queue) or not, leaves every parameter at the value it had: the state saved
// afterwards restores that value in a fresh instance.
TEST_P (ShippedModule, ANonFiniteValueFromTheHostLeavesEveryParameterAsItWas)
{
    const LoadedModule module (GetParam().sharedObject);
    auto source = module.create();
    ASSERT_NE (source, nullptr);
    auto reference = module.create();
    ASSERT_NE (reference, nullptr);

    auto buffer = sine (2, 256, 440.0, 48000.0, 0.5f);
    const auto& parameters = source->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i] != source->getBypassParameter())
            for (auto* instance : { source.get(), reference.get() })
                instance->getParameters()[i]->setValueNotifyingHost (0.3f);

    processInBlocks (*source, buffer, 256);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (bad);

        processInBlocks (*source, buffer, 256);
    }

    juce::MemoryBlock state;
    source->getStateInformation (state);
    auto fresh = module.create();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* restored = fresh->getParameters()[i];
        EXPECT_EQ (restored->getCurrentValueAsText(), reference->getParameters()[i]->getCurrentValueAsText())
            << restored->getName (100);
        EXPECT_TRUE (std::isfinite (restored->getValue())) << restored->getName (100);
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, ShippedModule, ::testing::ValuesIn (shippedModules()),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
