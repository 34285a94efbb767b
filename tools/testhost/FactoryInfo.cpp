/*
 * Loads a VST3 module only long enough to copy its factory and per-class descriptions into plain
 * framework strings and arrays, then lets it unload. It prefers the extended class info when the
 * factory answers the second factory interface, and falls back to the basic class info otherwise.
 * The bundle path rules and the hex form of class ids used when printing them also live here.
 */
#include "testhost/FactoryInfo.h"

#include "testhost/VstModule.h"

#include "pluginterfaces/base/ipluginbase.h"

namespace tormeldrizzek::testhost
{
namespace
{
// The SDK's text fields are fixed-size char arrays that need not end in a null when full, so the
// length is capped at the array size.
juce::String fromUtf8(const char* s, std::size_t max)
{
    return juce::String::fromUTF8(s, (int) strnlen(s, max));
}

// IIDs written out here rather than taken from the SDK's compiled tables, so this file does
// not depend on which translation unit defines them.
const Steinberg::TUID factory2Iid = INLINE_UID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
} // namespace

juce::File moduleFileInBundle(const juce::File& bundle)
{
    // For a bundle named Foo.vst3 this gives Foo.vst3/Contents/x86_64-linux/Foo.so, the only
    // layout this code looks for.
    return bundle.getChildFile("Contents/x86_64-linux").getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}

juce::String cidToHex(const std::array<std::uint8_t, 16>& cid)
{
    // A zero group size gives one unbroken run of 32 hex digits, in the byte order the id is
    // stored.
    return juce::String::toHexString(cid.data(), 16, 0).toUpperCase();
}

bool readFactoryInfo(const juce::File& bundle, FactoryInfo& info, juce::String& error)
{
    // The module is held only for this call; it unloads on return, after factory2 is released
    // below.
    const auto module = VstModule::open(bundle, error);
    if (module == nullptr)
        return false;
    auto& factory = module->factory();
    Steinberg::PFactoryInfo fi{};
    // The result is not checked; on failure the zero-initialised struct yields empty strings and
    // flags of 0.
    factory.getFactoryInfo(&fi);
    info.vendor = fromUtf8(fi.vendor, sizeof(fi.vendor));
    info.url = fromUtf8(fi.url, sizeof(fi.url));
    info.email = fromUtf8(fi.email, sizeof(fi.email));
    info.flags = fi.flags;

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // When this query fails factory2 stays null and every class takes the basic path below,
    // leaving subCategories, vendor, version, sdkVersion and classFlags at their defaults.
    factory.queryInterface(factory2Iid, (void**) &factory2);
    const int count = factory.countClasses();
    for (int i = 0; i < count; ++i)
    {
        FactoryClass c;
        if (factory2 != nullptr)
        {
            Steinberg::PClassInfo2 ci{};
            factory2->getClassInfo2(i, &ci);
            std::memcpy(c.cid.data(), ci.cid, 16);
            c.category = fromUtf8(ci.category, sizeof(ci.category));
            c.name = fromUtf8(ci.name, sizeof(ci.name));
            c.subCategories = fromUtf8(ci.subCategories, sizeof(ci.subCategories));
            c.vendor = fromUtf8(ci.vendor, sizeof(ci.vendor));
            c.version = fromUtf8(ci.version, sizeof(ci.version));
            c.sdkVersion = fromUtf8(ci.sdkVersion, sizeof(ci.sdkVersion));
            c.classFlags = ci.classFlags;
            c.cardinality = ci.cardinality;
        }
        else
        {
            Steinberg::PClassInfo ci{};
            factory.getClassInfo(i, &ci);
            std::memcpy(c.cid.data(), ci.cid, 16);
            c.category = fromUtf8(ci.category, sizeof(ci.category));
            c.name = fromUtf8(ci.name, sizeof(ci.name));
            c.cardinality = ci.cardinality;
        }
        info.classes.push_back(c);
    }
    if (factory2 != nullptr)
        factory2->release();
    return true;
}
} // namespace tormeldrizzek::testhost
