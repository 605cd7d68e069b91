/*
 * Exercises ZVRegistry against the platform registry layer: error numbers and reason texts, the
 * error each member raises, how each value type is stored byte for byte and read back, how values
 * written by other means are read, defaults, deletion and enumeration. Each test that writes holds
 * a zvtest::RegistryDir for its whole body. Raw and WriteRaw call zv::reg directly, so stored
 * bytes can be checked or shaped without ZVRegistry's own conversions. Raised runs a call and
 * hands back the zv::Error it threw, so one case table can check number, description and source
 * alike.
 */
#include "systools/zvregistry.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/registry/registry.h"
#include "systools/zverrors.h"
#include "tests/systools/regtest.h"

namespace {

using std::string_literals::operator""s;

using zvtest::Raised;

// Builds the description the library's errors carry, for example Reason("Cannot read registry
// value.", 2, "Bad Key") gives that message, a CR LF, then "Error code: 2 - Bad Key".
std::string Reason(const char* message, int code, const char* reason) {
    return std::string(message) + "\r\nError code: " + std::to_string(code) + " - " + reason;
}

// The raw type and bytes of a stored value.
bool Raw(zvRootKeyConstants root, const std::string& key, const std::string& name, zv::reg::DWORD& type,
         std::string& data) {
    // Gives false when the key cannot be opened for query or the read fails. The handle is closed
    // before the result is looked at, so both outcomes release it; 512 bytes is room for the small
    // values the tests read this way.
    zv::reg::HKEY h = 0;
    if (zv::reg::RegOpenKeyEx(root, key, zv::reg::KEY_QUERY_VALUE, &h)) return false;
    char buf[512];
    zv::reg::DWORD size = sizeof buf;
    long rc = zv::reg::RegQueryValueEx(h, name, &type, reinterpret_cast<std::uint8_t*>(buf), &size);
    zv::reg::RegCloseKey(h);
    // After a failed read size can hold anything, so only a successful read copies size bytes;
    // assign with a length keeps embedded NULs such as the terminators the tests compare.
    data.assign(buf, rc ? 0 : size);
    return rc == 0;
}

// Stores bytes of any type under HKEY_CURRENT_USER without ZVRegistry's conversion, so a value can
// be left as another writer might: text without its NUL, a DWORD of the wrong length, a type
// ZVRegistry does not write. A failed ASSERT ends only this helper, not the calling test.
void WriteRaw(const std::string& key, const std::string& name, zv::reg::DWORD type, const std::string& data) {
    zv::reg::HKEY h = 0;
    ASSERT_EQ(zv::reg::RegCreateKeyEx(HKEY_CURRENT_USER, key, zv::reg::KEY_ALL_ACCESS, &h), 0);
    ASSERT_EQ(zv::reg::RegSetValueEx(h, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     static_cast<zv::reg::DWORD>(data.size())),
              0);
    zv::reg::RegCloseKey(h);
}

}  // namespace

// Pins each error offset to the absolute number callers see, and each registry result code to its
// reason; 7 and 87 are distinct codes whose texts differ only by a final letter, and code 0 gives
// Unknown.
TEST(ZVRegistry, ErrorNumbersOfTheLibrary) {
    struct Case {
        int offset;
        long number;
    } cases[] = {
        {zvsys::kErrCreateKey, -2147216504},   {zvsys::kErrReadValue, -2147216503},
        {zvsys::kErrWriteValue, -2147216502},  {zvsys::kErrDeleteKey, -2147216501},
        {zvsys::kErrDeleteValue, -2147216500}, {zvsys::kErrWriteINIKey, -2147216404},
        {zvsys::kErrLogEvent, -2147216304},    {zvsys::kErrEventNumber, -2147216303},
        {zvsys::kErrNoEventLog, -2147207504},  {zvsys::kErrNoEventSource, -2147207503},
    };
    for (const auto& c : cases) EXPECT_EQ(zvsys::ErrorNumber(c.offset), c.number) << c.offset;
    struct Reasons {
        long code;
        const char* text;
    } reasons[] = {{1, "Bad Registry Database"},
                   {2, "Bad Key"},
                   {3, "Can't Open"},
                   {4, "Can't Read"},
                   {5, "Can't Write"},
                   {6, "Out of Memory"},
                   {7, "Invalid Parameter"},
                   {8, "Access Denied"},
                   {87, "Invalid Parameters"},
                   {259, "No More Items"},
                   {0, "Unknown"},
                   {33, "Settings Store Locked by Another Process"},
                   {1016, "Settings Store Cannot Be Read or Written"}};
    for (const auto& r : reasons) EXPECT_EQ(zvsys::RegistryReason(r.code), r.text) << r.code;
}

// All cases share one ZVRegistry and run in the listed order; several create keys first (Empty,
// P\C, D), and the checks after the loop depend on what the cases left behind.
TEST(ZVRegistry, ErrorsOfEachMember) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    struct Case {
        const char* what;
        std::function<void()> call;
        long number;
        std::string description;
    } cases[] = {
        {"read without default", [&] { reg.GetSetting(HKEY_LOCAL_MACHINE, "No\\Key", "v"); }, -2147216503,
         Reason("Cannot read registry value.", 2, "Bad Key")},
        {"enumerate an empty key",
         [&] {
             // The key exists but holds no value, so index 0 is already past the end and the read
             // fails with 259.
             reg.CreateKey(HKEY_LOCAL_MACHINE, "Empty");
             reg.GetEnum(HKEY_LOCAL_MACHINE, "Empty", 0);
         },
         -2147216503, Reason("Cannot read registry value.", 259, "No More Items")},
        {"no number", [&] { reg.SaveSetting(HKEY_LOCAL_MACHINE, "New\\Key", "n", "abc", zvLong); },
         -2147216502, Reason("Cannot write registry value.", 7, "Invalid Parameter")},
        {"type 11", [&] { reg.SaveSetting(HKEY_LOCAL_MACHINE, "Typed", "n", "abc", 11); }, -2147216502,
         Reason("Cannot write registry value.", 87, "Invalid Parameters")},
        {"setting left out",
         [&] { reg.SaveSetting(HKEY_LOCAL_MACHINE, "Typed", "n", ZVVariant::NotGiven()); }, -2147216502,
         Reason("Cannot write registry value.", 87, "Invalid Parameters")},
        {"Null as binary", [&] { reg.SaveSetting(HKEY_LOCAL_MACHINE, "Typed", "n", zvNull{}, zvBinary); },
         -2147216502, Reason("Cannot write registry value.", 87, "Invalid Parameters")},
        {"delete a missing key", [&] { reg.DeleteKey(HKEY_LOCAL_MACHINE, "A\\Missing"); }, -2147216501,
         Reason("Cannot delete registry key.", 2, "Bad Key")},
        {"delete a key with subkeys",
         [&] {
             // P now has a subkey, so deleting P is refused with code 5 instead of removing the
             // subtree.
             reg.CreateKey(HKEY_LOCAL_MACHINE, "P\\C");
             reg.DeleteKey(HKEY_LOCAL_MACHINE, "P");
         },
         -2147216501, Reason("Cannot delete registry key.", 5, "Can't Write")},
        {"delete a missing value",
         [&] {
             // The key exists, so the failure comes from the value name alone and is still
             // reported as code 2.
             reg.CreateKey(HKEY_LOCAL_MACHINE, "D");
             reg.DeleteSetting(HKEY_LOCAL_MACHINE, "D", "nope");
         },
         -2147216500, Reason("Cannot delete registry value.", 2, "Bad Key")},
        {"create below a bad name", [&] { reg.CreateKey(HKEY_LOCAL_MACHINE, "\\Lead"); }, -2147216504,
         Reason("Cannot create registry key.", 87, "Invalid Parameters")},
    };
    for (const auto& c : cases) {
        zv::Error e = Raised(c.call);
        EXPECT_EQ(e.Number(), c.number) << c.what;
        EXPECT_EQ(e.Description(), c.description) << c.what;
        // Every member reports under the same source, whatever operation failed.
        EXPECT_EQ(e.Source(), "System Tools") << c.what;
    }
    // The refused writes touched nothing, but a failed number write has made its key.
    EXPECT_EQ(reg.GetSetting(HKEY_LOCAL_MACHINE, "Typed", "n", "none"), ZVVariant("none"));
    // Index -1 asks for no name; used here as a check that New\Key exists.
    EXPECT_NO_THROW(reg.GetEnum(HKEY_LOCAL_MACHINE, "New\\Key", -1));
    EXPECT_EQ(reg.GetSetting(HKEY_LOCAL_MACHINE, "New\\Key", "n", "none"), ZVVariant("none"));
}

// Per value type: store it, compare the raw registry type and bytes, read it back through a
// differently spelled key, then write the read value again and expect the same bytes. Stored type
// numbers are the registry's own: 1 text, 2 expandable text, 3 binary, 4 DWORD, 7 multi-string.
TEST(ZVRegistry, TypedValuesRoundTripAndAreStoredAsTheRegistryStoresThem) {
    zvtest::RegistryDir dir;
    ::setenv("ZV_REG_TEST_HOME", "/home/someone", 1);
    ZVRegistry reg;
    // Holds a NUL and bytes above 0x7F, so binary storage must keep every byte and not stop at the
    // NUL.
    const std::string binary = "\0\x01\xFF\x80z"s;
    struct Case {
        const char* name;
        ZVVariant setting;
        std::int32_t type;
        // The type number found in storage, which need not equal the zv type constant passed to
        // SaveSetting.
        zv::reg::DWORD storedType;
        // Exact stored bytes: text ends in one NUL, a multi-string in two, a long is four bytes
        // low byte first (1200 is 0x04B0, so B0 04 00 00; 2.5 rounds to 2; &HFFFFFFFF gives all
        // FF, read as -1).
        std::string stored;
        // What GetSetting returns: expandable text with the variable replaced, Null text as an
        // empty string, numbers saved as text as their text.
        ZVVariant read;
    } cases[] = {
        {"text", "abc", zvString, 1, "abc\0"s, "abc"},
        {"empty text", "", zvString, 1, "\0"s, ""},
        {"Null text", zvNull{}, zvString, 1, "\0"s, ""},
        {"number as text", 1200, zvString, 1, "1200\0"s, "1200"},
        {"fraction as text", 1.5, zvString, 1, "1.5\0"s, "1.5"},
        {"large as text", 1e20, zvString, 1, "1E+20\0"s, "1E+20"},
        {"third as text", 1.0 / 3, zvString, 1, "0.333333333333333\0"s, "0.333333333333333"},
        {"expand", "%ZV_REG_TEST_HOME%\\x", zvExpandString, 2, "%ZV_REG_TEST_HOME%\\x\0"s,
         "/home/someone\\x"},
        {"binary", binary, zvBinary, 3, binary, binary},
        {"long", 1200, zvLong, 4, "\xB0\x04\0\0"s, std::int32_t(1200)},
        {"long from text", " -7 ", zvLong, 4, "\xF9\xFF\xFF\xFF"s, std::int32_t(-7)},
        {"long rounds half to even", 2.5, zvLong, 4, "\x02\0\0\0"s, std::int32_t(2)},
        {"long from hex", "&HFFFFFFFF", zvLong, 4, "\xFF\xFF\xFF\xFF"s, std::int32_t(-1)},
        {"multi", "a\0b"s, zvMultiString, 7, "a\0b\0\0"s, "a\0b"s},
        {"multi of one", "one", zvMultiString, 7, "one\0\0"s, "one"},
        {"empty multi", "", zvMultiString, 7, "\0\0"s, ""},
    };
    for (const auto& c : cases) {
        ASSERT_NO_THROW(
            reg.SaveSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", c.name, c.setting, c.type))
            << c.name;
        zv::reg::DWORD type = 0;
        std::string data;
        ASSERT_TRUE(Raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", c.name, type, data)) << c.name;
        EXPECT_EQ(type, c.storedType) << c.name;
        EXPECT_EQ(data, c.stored) << c.name;
        // Lower case with a trailing backslash still finds the key written above.
        ZVVariant got = reg.GetSetting(HKEY_LOCAL_MACHINE, "software\\zorvik\\types\\", c.name);
        EXPECT_EQ(got, c.read) << c.name;
        // What is read back writes the same bytes again.
        if (c.type != zvExpandString) {
            reg.SaveSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", c.name, got, c.type);
            ASSERT_TRUE(Raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", c.name, type, data));
            EXPECT_EQ(data, c.stored) << c.name << " round trip";
        }
    }
    // Names enumerate in the order the cases created them, so index 9 is the tenth case, long.
    EXPECT_EQ(reg.GetEnum(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", 0), "text");
    EXPECT_EQ(reg.GetEnum(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", 9), "long");
    // Index -1 gives an empty name rather than an error.
    EXPECT_EQ(reg.GetEnum(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Types", -1), "");
}

// Values stored directly with WriteRaw: GetSetting reads them by their stored type and length, not
// by the layout ZVRegistry itself would write.
TEST(ZVRegistry, ValuesWrittenByOthersAreReadByTheirType) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    WriteRaw("Other", "no nul", 1, "abc");
    WriteRaw("Other", "with nul", 1, "abc\0"s);
    WriteRaw("Other", "zero size", 1, "");
    WriteRaw("Other", "short dword", 4, "\x05"s);
    // Five bytes are not a DWORD's four: the read fails and the given default comes back.
    WriteRaw("Other", "long dword", 4, "\x01\x02\x03\x04\x05"s);
    WriteRaw("Other", "qword", 11, "12345678");
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Other", "no nul"), ZVVariant("abc"))
        << "a text without its NUL keeps its last character";
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Other", "with nul"), ZVVariant("abc"));
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Other", "zero size"), ZVVariant(""));
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Other", "short dword"), ZVVariant(std::int32_t(5)));
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Other", "long dword", "dflt"), ZVVariant("dflt"));
    EXPECT_TRUE(reg.GetSetting(HKEY_CURRENT_USER, "Other", "qword", "dflt").IsEmpty())
        << "a type it does not read gives Empty, not the default";
}

// The 300-character variable makes the expanded text longer than the stored one; all of it must
// come back.
TEST(ZVRegistry, ExpandedTextIsNotCut) {
    zvtest::RegistryDir dir;
    std::string longText(300, 'p');
    ::setenv("ZV_REG_TEST_LONG", longText.c_str(), 1);
    ZVRegistry reg;
    reg.SaveSetting(HKEY_CURRENT_USER, "E", "v", "%ZV_REG_TEST_LONG%/tail", zvExpandString);
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "E", "v"), ZVVariant(longText + "/tail"));
}

// The key does not exist; each default, Null and Empty included, must come back with its own type
// and value.
TEST(ZVRegistry, DefaultComesBackExactlyAsGiven) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    for (const ZVVariant& d :
         {ZVVariant(""), ZVVariant("x"), ZVVariant(42), ZVVariant(zvNull{}), ZVVariant()})
        EXPECT_EQ(reg.GetSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Quillmark\\", "Last Project", d), d);
}

// Deleting a\b\c removes only C although spelled in another case; the trailing backslash on Top is
// ignored, and DeleteSetting matches X to the value x.
TEST(ZVRegistry, DeleteKeyTakesTheLastComponent) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    reg.SaveSetting(HKEY_CURRENT_USER, "A\\B\\C", "v", "1");
    reg.SaveSetting(HKEY_CURRENT_USER, "Top", "v", "2");
    reg.DeleteKey(HKEY_CURRENT_USER, "a\\b\\c");
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "A\\B\\C", "v", "gone"), ZVVariant("gone"));
    EXPECT_NO_THROW(reg.GetEnum(HKEY_CURRENT_USER, "A\\B", -1)) << "the parent stays";
    reg.DeleteKey(HKEY_CURRENT_USER, "Top\\");
    EXPECT_EQ(reg.GetSetting(HKEY_CURRENT_USER, "Top", "v", "gone"), ZVVariant("gone"));
    reg.SaveSetting(HKEY_CURRENT_USER, "A", "x", "1");
    reg.SaveSetting(HKEY_CURRENT_USER, "A", "y", "2");
    reg.DeleteSetting(HKEY_CURRENT_USER, "A", "X");
    EXPECT_EQ(reg.GetEnum(HKEY_CURRENT_USER, "A", 0), "y");
}

// A 20000-character value name comes back whole; an index one past the last and a far larger one
// both raise the read error.
TEST(ZVRegistry, GetEnumGivesNamesOfAnyLength) {
    zvtest::RegistryDir dir;
    ZVRegistry reg;
    const std::string longName(20000, 'n');
    reg.SaveSetting(HKEY_CURRENT_USER, "Names", "short", "1");
    reg.SaveSetting(HKEY_CURRENT_USER, "Names", longName, "2");
    EXPECT_EQ(reg.GetEnum(HKEY_CURRENT_USER, "Names", 0), "short");
    EXPECT_EQ(reg.GetEnum(HKEY_CURRENT_USER, "Names", 1), longName);
    EXPECT_EQ(Raised([&] { reg.GetEnum(HKEY_CURRENT_USER, "Names", 2); }).Description(),
              Reason("Cannot read registry value.", 259, "No More Items"));
    EXPECT_EQ(Raised([&] { reg.GetEnum(HKEY_CURRENT_USER, "Names", 32767); }).Number(), -2147216503);
}
