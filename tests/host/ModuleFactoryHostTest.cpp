// The identity a host reads from each module's VST3 factory, read the way a host reads it.

#include "ModuleTable.h"
#include "OpenedFactory.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;

using ko::tests::host::ModuleIdentity;
using ko::tests::host::OpenedFactory;

// The test plug-in first: it stands for the framework alone.
std::vector<ModuleIdentity> modulesToCheck()
{
    std::vector<ModuleIdentity> modules { ko::tests::host::testModule };
    const auto& shipped = ko::tests::host::shippedModules();
    modules.insert (modules.end(), shipped.begin(), shipped.end());
    return modules;
}

// A class id as the VST3 SDK lays out four 32-bit words: COM order on Windows (first word
// little-endian, then the second's halves little-endian), big-endian words elsewhere; the last two
// words are the manufacturer and plug-in codes as four characters.
std::array<uint8, 16> classId (uint32 word1, uint32 word2, const char* manufacturer, const char* plugin)
{
    std::array<uint8, 16> id {};
#if defined(_WIN32)
    const uint8 head[8] = { uint8 (word1),       uint8 (word1 >> 8),  uint8 (word1 >> 16), uint8 (word1 >> 24),
                            uint8 (word2 >> 16), uint8 (word2 >> 24), uint8 (word2),       uint8 (word2 >> 8) };
#else
    const uint8 head[8] = { uint8 (word1 >> 24), uint8 (word1 >> 16), uint8 (word1 >> 8), uint8 (word1),
                            uint8 (word2 >> 24), uint8 (word2 >> 16), uint8 (word2 >> 8), uint8 (word2) };
#endif
    std::memcpy (id.data(), head, 8);
    std::memcpy (id.data() + 8, manufacturer, 4);
    std::memcpy (id.data() + 12, plugin, 4);
    return id;
}

class ModuleFactory : public ::testing::TestWithParam<ModuleIdentity>
{
};

TEST_P (ModuleFactory, RegistersTheClassesUnderThePluginsIdentity)
{
    const auto& module = GetParam();
    OpenedFactory opened (module.sharedObject);
    ASSERT_NE (opened.factory, nullptr) << module.sharedObject;

    PFactoryInfo factoryInfo;
    ASSERT_EQ (opened.factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "De Zarir");
    EXPECT_STREQ (factoryInfo.email, "");
    EXPECT_EQ (factoryInfo.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (opened.factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    // JUCE 7.0.5's wrapper registers the audio module and its controller.
    ASSERT_EQ (opened.factory->countClasses(), 2);

    const struct
    {
        const char* category;
        uint32 word2;
    } expected[] = { { "Audio Module Class", 0x9182FAEB }, { "Component Controller Class", 0x1234ABCD } };

    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        SCOPED_TRACE (info.category);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, module.name);
        EXPECT_STREQ (info.vendor, "De Zarir");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");
        EXPECT_STREQ (info.subCategories, module.category);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);

        const auto id = classId (0xABCDEF01, expected[i].word2, "Kovi", module.pluginCode);
        EXPECT_EQ (0, std::memcmp (info.cid, id.data(), id.size()));
    }

    factory2->release();
}

INSTANTIATE_TEST_SUITE_P (Modules, ModuleFactory, ::testing::ValuesIn (modulesToCheck()),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
