#include "systools/zvinifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "systools/zverrors.h"
#include "tests/systools/regtest.h"

using zvtest::Raised;

TEST(ZVINIFile, FileNameRule) {
    zvtest::RegistryDir dir;
    struct Case {
        std::string given, path;
    } cases[] = {
        {"settings", dir.Path() + "settings.ini"},
        {"A.INI", dir.Path() + "A.INI"},
        {"b.Ini", dir.Path() + "b.Ini"},
        {"notes.txt", dir.Path() + "notes.txt.ini"},
        {"ini", dir.Path() + "ini.ini"},
        {".ini", dir.Path() + ".ini"},
        {"/some/where/app", "/some/where/app.ini"},
        {"rel/app.ini", "rel/app.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(modINIFile::ProfilePath(c.given), c.path) << c.given;

    // Both routines apply it: a name without the ending reads the file with it.
    ZVINIFile ini;
    ini.SaveSetting("plain", "S", "k", "v");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "plain.ini"));
    EXPECT_EQ(ini.GetSetting("plain.ini", "s", "K"), "v");
    zvtest::TempDir other;
    other.Write("t.ini", "[S]\nk=from t.ini\n");
    EXPECT_EQ(ini.GetSetting(other.Path() + "t", "S", "k"), "from t.ini");
}

TEST(ZVINIFile, ReadingEntries) {
    zvtest::RegistryDir dir;
    std::string file = dir.dir.Write(
        "r.ini",
        "top=before any section\n"
        "[Main]\n"
        "  Name =  spaced value  \n"
        "Quoted=\"  kept inside  \"\n"
        "Single='x'\n"
        "Empty=\n"
        "; Hidden=comment\n"
        "Long=" +
            std::string(300, 'x') +
            "\n"
            "Wide=" +
            [] {
                std::string s;
                for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
                return s;
            }() +
            "\n"
            "[other]\n"
            "Name=other section\n");
    ZVINIFile ini;
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        std::string expected;
    } cases[] = {
        {"main", "NAME", "d", "spaced value"},
        {"Main", "Quoted", "d", "  kept inside  "},
        {"Main", "Single", "d", "x"},
        {"Main", "Empty", "d", ""},
        {"Main", "; Hidden", "d", "d"},
        {"Main", "Hidden", "d", "d"},
        {"Main", "top", "d", "d"},
        {"Main", "Missing", "d", "d"},
        {"Missing", "Name", "", ""},
        {"OTHER", "name", "d", "other section"},
        {"Main", "Long", "d", std::string(254, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetSetting(file, c.section, c.key, c.defaultValue), c.expected) << c.key;
    std::string wide = ini.GetSetting(file, "Main", "Wide");
    EXPECT_EQ(wide.size(), 254u * 2) << "254 characters, none cut in half";
    EXPECT_EQ(ini.GetSetting(dir.Path() + "missing", "Main", "Name"), "");
    EXPECT_EQ(ini.GetSetting(dir.Path() + "missing", "Main", "Name", "fallback"), "fallback");
}

TEST(ZVINIFile, WritingKeepsEveryOtherLine) {
    zvtest::RegistryDir dir;
    std::string before =
        "; settings of the tool\r\n"
        "loose line\r\n"
        "[Main]\r\n"
        "Name=old\r\n"
        "  Indented = 1\r\n"
        "; trailing comment of Main\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=1";
    std::string file = dir.dir.Write("w.ini", before);
    ZVINIFile ini;
    ini.SaveSetting(file, "MAIN", "name", "new");
    ini.SaveSetting(file, "main", "indented", "2");
    ini.SaveSetting(file, "Main", "Added", "");
    ini.SaveSetting(file, "Third", "k", "v");
    EXPECT_EQ(zvtest::ReadFile(file),
              "; settings of the tool\r\n"
              "loose line\r\n"
              "[Main]\r\n"
              "Name=new\r\n"
              "  Indented=2\r\n"
              "Added=\r\n"
              "; trailing comment of Main\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=1\r\n"
              "[Third]\r\n"
              "k=v\r\n");
    EXPECT_EQ(ini.GetSetting(file, "Main", "Added", "default"), "") << "an empty value keeps its key";
}

TEST(ZVINIFile, WriteFailuresRaise5100) {
    zvtest::RegistryDir dir;
    ZVINIFile ini;
    std::string readOnly = dir.dir.Write("ro.ini", "[S]\nk=1\n");
    ::chmod(readOnly.c_str(), 0444);
    std::string kept = dir.dir.Write("kept.ini", "[S]\nk=1\n");
    struct Case {
        const char* what;
        std::string file, section, key, value;
    } cases[] = {
        {"missing folder", dir.Path() + "no/such/folder/x.ini", "S", "k", "v"},
        {"read-only file", readOnly, "S", "k", "v"},
        {"line break in the value", kept, "S", "k", "1\n[Injected]\nevil=1"},
        {"line break in the key", kept, "S", "k\r\nx", "1"},
        {"bracket in the section", kept, "S]x", "k", "1"},
        {"key that reads as a comment", kept, "S", "; k", "1"},
        {"empty key", kept, "S", " ", "1"},
    };
    for (const auto& c : cases) {
        zv::Error e = Raised([&] { ini.SaveSetting(c.file, c.section, c.key, c.value); });
        EXPECT_EQ(e.Number(), -2147216404) << c.what;
        EXPECT_EQ(e.Source(), "System Tools");
        EXPECT_EQ(e.Description(), "Cannot write key.");
    }
    EXPECT_EQ(zvtest::ReadFile(readOnly), "[S]\nk=1\n");
    EXPECT_EQ(zvtest::ReadFile(kept), "[S]\nk=1\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "no"));
}

TEST(ZVINIFile, ByteOrderMarkAndLoneCarriageReturns) {
    zvtest::RegistryDir dir;
    std::string file = dir.dir.Write("mac.ini", "\xEF\xBB\xBF[S]\rk=1\r; note\r");
    ZVINIFile ini;
    EXPECT_EQ(ini.GetSetting(file, "S", "k"), "1");
    ini.SaveSetting(file, "S", "j", "2");
    EXPECT_EQ(zvtest::ReadFile(file), "\xEF\xBB\xBF[S]\rk=1\rj=2\r; note\r");
}

TEST(ZVINIFile, NewFileIsCreated) {
    zvtest::RegistryDir dir;
    ZVINIFile ini;
    ini.SaveSetting(dir.Path() + "fresh", "Sec", "Key", "Value");
    EXPECT_EQ(zvtest::ReadFile(dir.Path() + "fresh.ini"), "[Sec]\nKey=Value\n");
}

TEST(ZVINIFile, BlanksAroundSectionAndKeyNamesDoNotCount) {
    zvtest::RegistryDir dir;
    std::string file = dir.Path() + "blanks.ini";
    ZVINIFile ini;
    ini.SaveSetting(file, " Sec ", " Key ", "1");
    EXPECT_EQ(ini.GetSetting(file, " Sec ", " Key ", "d"), "1");
    EXPECT_EQ(ini.GetSetting(file, "sec", "key", "d"), "1");
    ini.SaveSetting(file, "Sec", "Key", "2");
    ini.SaveSetting(file, " sec", "key ", "3");
    EXPECT_EQ(zvtest::ReadFile(file), "[Sec]\nKey=3\n") << "one section, one entry";
}
