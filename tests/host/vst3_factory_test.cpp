/*
 * Loads the module as a plain shared library, calls its entry point and reads the factory's vendor
 * and its two classes: their categories, names, subcategory, versions and the second half of each
 * class ID. Both factory interfaces are then released and the exit point is called.
 */
#include <juce_core/juce_core.h>

// The SDK's own headers do not pass this project's warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <string>

// Opens the built module the way a VST3 host does, without the framework's
// hosting, and reads what its factory says about the plug-in's two classes.
namespace {

using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*)();
using ModuleEntry = bool (*)(void*);
using ModuleExit = bool (*)();

// A TUID is 16 bytes; this returns bytes 8 to 15 as an 8-character string for comparison.
std::string suffix(const Steinberg::TUID id)
{
    return std::string(reinterpret_cast<const char*>(id) + 8, 8);
}

} // namespace

TEST(HostedModule, FactoryDescribesAnEffectAndItsControllerWithTheIdentityCodes)
{
    const auto binary = juce::File(SORVEL_VST3_BUNDLE).getChildFile("Contents/x86_64-linux/ZV_Sorvel.so");
    juce::DynamicLibrary library;
    ASSERT_TRUE(library.open(binary.getFullPathName()));

    auto entry = reinterpret_cast<ModuleEntry>(library.getFunction("ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExit>(library.getFunction("ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory>(library.getFunction("GetPluginFactory"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(getFactory, nullptr);
    // ModuleEntry gets the native library handle and must succeed before the factory is requested;
    // ModuleExit at the end balances it.
    ASSERT_TRUE(entry(library.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Korb");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference held by factory2, so both interface pointers are released
    // separately at the end.
    ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)),
        Steinberg::kResultOk);
    ASSERT_EQ(factory2->countClasses(), 2);

    // Class 0 is expected to be the audio module and class 1 its controller. Apart from the
    // category, both must report the same name, subcategory, versions and ID suffix.
    const char* categories[] = { "Audio Module Class", "Component Controller Class" };
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        Steinberg::PClassInfo2 classInfo {};
        ASSERT_EQ(factory2->getClassInfo2(index, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ(classInfo.category, categories[index]);
        EXPECT_STREQ(classInfo.name, "ZV_Sorvel");
        EXPECT_STREQ(classInfo.subCategories, "Fx");
        EXPECT_STREQ(classInfo.version, "1.1.0");
        EXPECT_STREQ(classInfo.sdkVersion, "VST 3.7.2");
        EXPECT_EQ(suffix(classInfo.cid), "KorbTql4");
    }

    factory2->release();
    factory->release();
    EXPECT_TRUE(exit());
}
