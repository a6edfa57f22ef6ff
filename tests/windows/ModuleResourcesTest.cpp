// The version resource and manifest of each Windows module, read back under Wine the way Windows
// reads them: the version through the version API, both resources also from the raw image.

#include "WindowsTestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using namespace ko::tests::windows;

/** One node of a version resource: a key, its value and its children. */
struct VersionNode
{
    std::u16string key;
    bool isText = false;
    std::vector<std::uint8_t> value;
    std::vector<VersionNode> children;
};

std::size_t alignedTo4 (std::size_t offset)
{
    // Rounds up to the next multiple of 4, the boundary every part of a version node starts on: 6
    // becomes 8, 8 stays 8, 9 becomes 12.
    return (offset + 3) & ~std::size_t { 3 };
}

std::uint16_t wordAt (const std::uint8_t* data, std::size_t offset)
{
    // Reads a little-endian 16-bit word. It checks no bounds, so callers keep offset + 1 inside
    // the data.
    return static_cast<std::uint16_t> (data[offset] | (data[offset + 1] << 8));
}

/** Parses the node at data[0..]: length, value length, type, key, value, children; each part
    starting on a 32-bit boundary. */
bool parseNode (const std::uint8_t* data, std::size_t available, VersionNode& node)
{
    // The length, value length and type words take the first six bytes.
    if (available < 6)
        return false;

    const std::size_t length = wordAt (data, 0);
    const std::size_t valueLength = wordAt (data, 2);
    node.isText = wordAt (data, 4) == 1;

    // The length covers the whole node, children included. A node shorter than its own header, or
    // longer than the bytes it was given, is rejected.
    if (length < 6 || length > available)
        return false;

    std::size_t offset = 6;

    // The key is read one UTF-16 unit at a time until a zero unit or the end of the node.
    for (; offset + 1 < length && wordAt (data, offset) != 0; offset += 2)
        node.key.push_back (static_cast<char16_t> (wordAt (data, offset)));

    // Steps over the zero terminator and aligns. For "VS_VERSION_INFO" (15 units), 6 + 30 = 36,
    // then 38 past the terminator, then 40 once aligned.
    offset = alignedTo4 (offset + 2);
    // A text value's length counts 16-bit characters, so 5 characters occupy 10 bytes. A binary
    // value's length is already in bytes.
    const std::size_t valueBytes = node.isText ? valueLength * 2 : valueLength;

    // A value that does not fit is accepted only when it is empty. The node then ends here, and no
    // children are read.
    if (offset + valueBytes > length)
        return valueBytes == 0;

    node.value.assign (data + offset, data + offset + valueBytes);
    offset = alignedTo4 (offset + valueBytes);

    // The bytes left in this node are its children. Each child is given only what remains of this
    // node, so it cannot read past its parent.
    while (offset < length)
    {
        VersionNode child;

        if (!parseNode (data + offset, length - offset, child))
            return false;

        // Advances by the child's own length word, which parseNode has already checked to be at
        // least 6, so the loop always moves forward.
        offset = alignedTo4 (offset + wordAt (data, offset));
        node.children.push_back (std::move (child));
    }

    return true;
}

juce::String textOf (const VersionNode& node)
{
    // Any odd trailing byte is dropped by the halving. Trailing zero units are then removed so
    // that comparisons see the text alone.
    std::u16string text (reinterpret_cast<const char16_t*> (node.value.data()), node.value.size() / 2);

    while (!text.empty() && text.back() == 0)
        text.pop_back();

    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text.c_str())));
}

juce::String keyOf (const VersionNode& node)
{
    // The stored key holds no terminator. c_str supplies one for the conversion.
    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (node.key.c_str())));
}

/** The element at the end of a path of child names, or null. */
const juce::XmlElement* descendant (const juce::XmlElement& root, std::initializer_list<const char*> names)
{
    // Once a name is missing the element stays null, so the path returns null as a whole.
    const juce::XmlElement* element = &root;

    for (const auto* name : names)
        if (element != nullptr)
            element = element->getChildByName (name);

    return element;
}

/** The module loaded as data only: its resources can be read, none of its code runs. */
class ModuleImage
{
public:
    // Loading as a data file and resource image runs none of the module's code. If loading fails
    // the handle is null, and every resource lookup then returns empty.
    explicit ModuleImage (const juce::File& file)
        : handle (LoadLibraryExW (file.getFullPathName().toWideCharPointer(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }

    ~ModuleImage()
    {
        if (handle != nullptr)
            FreeLibrary (handle);
    }

    // A copy would free the same handle twice.
    ModuleImage (const ModuleImage&) = delete;
    ModuleImage& operator= (const ModuleImage&) = delete;

    /** The raw bytes of the resource of that type and id, empty when there is none. */
    std::vector<std::uint8_t> resource (LPCWSTR type, int id) const
    {
        // Each lookup step runs only if the previous one succeeded. A missing resource, or a
        // failed load or lock, all end in an empty vector.
        const HRSRC found = handle != nullptr ? FindResourceW (handle, MAKEINTRESOURCEW (id), type) : nullptr;
        const HGLOBAL loaded = found != nullptr ? LoadResource (handle, found) : nullptr;
        const auto* bytes = loaded != nullptr ? static_cast<const std::uint8_t*> (LockResource (loaded)) : nullptr;

        if (bytes == nullptr)
            return {};

        // The bytes are copied out of the mapped image, so the vector outlives this ModuleImage.
        return { bytes, bytes + SizeofResource (handle, found) };
    }

    HMODULE handle;
};

class WindowsModuleResources : public ::testing::TestWithParam<BuiltModule>
{
protected:
    juce::File module() const { return fromBuildPath (GetParam().path); }
};

TEST_P (WindowsModuleResources, VersionApiReadsTheVersionResource)
{
    const auto path = module().getFullPathName();
    DWORD ignored = 0;
    // A size of zero means the version API found no version resource in the file.
    const DWORD size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    ASSERT_GT (size, 0u) << path;

    std::vector<std::uint8_t> block (size);
    ASSERT_TRUE (GetFileVersionInfoW (path.toWideCharPointer(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query "\\" returns the fixed-size information block.
    ASSERT_TRUE (VerQueryValueW (block.data(), L"\\", reinterpret_cast<void**> (&fixed), &fixedSize));
    ASSERT_EQ (fixedSize, sizeof (VS_FIXEDFILEINFO));
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00010000u); // 1.0
    EXPECT_EQ (fixed->dwFileVersionLS, 0x00000000u); // .0.0
    // Product version, flags, OS and file type are all expected to be zero.
    EXPECT_EQ (fixed->dwProductVersionMS, 0u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ (fixed->dwFileFlags, 0u);
    EXPECT_EQ (fixed->dwFileOS, 0u);
    EXPECT_EQ (fixed->dwFileType, 0u);
    EXPECT_EQ (fixed->dwFileSubtype, 0u);

    WORD* translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE (VerQueryValueW (block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation),
                                 &translationSize));
    // Exactly one language and code page pair of two words.
    ASSERT_EQ (translationSize, 4u);
    EXPECT_EQ (translation[0], 0x0409);
    // 0x0409 and 1252 (0x04E4) together form the "040904E4" key that the string table is queried
    // under below.
    EXPECT_EQ (translation[1], 1252);

    const auto name = juce::String (GetParam().name);
    const std::map<juce::String, juce::String> expected { { "CompanyName", "De Zarir" },
                                                          { "FileDescription", name },
                                                          { "FileVersion", "1.0.0" },
                                                          { "ProductName", name },
                                                          { "ProductVersion", "1.0.0" } };

    for (const auto& [key, value] : expected)
    {
        // The string table's key is the language and then the code page, each written as four hex
        // digits.
        const auto query = "\\StringFileInfo\\040904E4\\" + key;
        wchar_t* text = nullptr;
        UINT length = 0;
        ASSERT_TRUE (
            VerQueryValueW (block.data(), query.toWideCharPointer(), reinterpret_cast<void**> (&text), &length))
            << key;
        EXPECT_EQ (juce::String (text), value) << key;
    }
}

TEST_P (WindowsModuleResources, VersionResourceHoldsExactlyOneStringTable)
{
    const ModuleImage image (module());
    // Read from the raw image this time, so the resource's exact layout is checked and not just
    // what the version API returns.
    const auto raw = image.resource (MAKEINTRESOURCEW (16) /* RT_VERSION */, 1);
    ASSERT_FALSE (raw.empty());

    VersionNode root;
    ASSERT_TRUE (parseNode (raw.data(), raw.size(), root));
    EXPECT_EQ (keyOf (root), "VS_VERSION_INFO");
    // The root's value is the fixed information block.
    EXPECT_EQ (root.value.size(), sizeof (VS_FIXEDFILEINFO));
    // StringFileInfo and then VarFileInfo, in that order and nothing more.
    ASSERT_EQ (root.children.size(), 2u);

    const auto& strings = root.children[0];
    EXPECT_EQ (keyOf (strings), "StringFileInfo");
    ASSERT_EQ (strings.children.size(), 1u);
    EXPECT_EQ (keyOf (strings.children[0]), "040904E4");

    juce::StringArray entries;
    // Joined in table order, so a reordered, missing or extra entry fails the single comparison
    // below.
    for (const auto& entry : strings.children[0].children)
        entries.add (keyOf (entry) + "=" + textOf (entry));

    const auto name = juce::String (GetParam().name);
    EXPECT_EQ (entries.joinIntoString ("|"), "CompanyName=De Zarir|FileDescription=" + name +
                                                 "|FileVersion=1.0.0|ProductName=" + name + "|ProductVersion=1.0.0");

    const auto& vars = root.children[1];
    EXPECT_EQ (keyOf (vars), "VarFileInfo");
    ASSERT_EQ (vars.children.size(), 1u);
    EXPECT_EQ (keyOf (vars.children[0]), "Translation");
    // The little-endian bytes of 0x0409 and 0x04E4, the same pair the version API returned.
    EXPECT_EQ (vars.children[0].value, (std::vector<std::uint8_t> { 0x09, 0x04, 0xE4, 0x04 }));
}

TEST_P (WindowsModuleResources, ManifestRunsAsInvokerWithCommonControls6)
{
    const ModuleImage image (module());
    // Id 2: the manifest the loader applies to a DLL.
    const auto raw = image.resource (MAKEINTRESOURCEW (24) /* RT_MANIFEST */, 2);
    ASSERT_FALSE (raw.empty());

    // The explicit length bounds the read to the resource's size.
    const auto xml = juce::parseXML (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (raw.data()), static_cast<int> (raw.size())));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("assembly"));

    // Any missing element on the path makes this null, so one assertion covers the whole chain.
    const auto* level =
        descendant (*xml, { "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel" });
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");

    const auto* identity = descendant (*xml, { "dependency", "dependentAssembly", "assemblyIdentity" });
    ASSERT_NE (identity, nullptr);
    EXPECT_EQ (identity->getStringAttribute ("type"), "win32");
    EXPECT_EQ (identity->getStringAttribute ("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ (identity->getStringAttribute ("version"), "6.0.0.0");
}

// Each test is named after the module it loads.
INSTANTIATE_TEST_SUITE_P (Modules, WindowsModuleResources, ::testing::ValuesIn (builtModules()),
                          [] (const auto& test) { return test.param.name; });

} // namespace
