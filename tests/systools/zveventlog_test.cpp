#include "systools/zveventlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "systools/zverrors.h"
#include "systools/zvregistry.h"
#include "tests/systools/regtest.h"

namespace {

const std::string kKeyBase = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\";

// Records every entry in place of syslog while it lives.
struct SinkRecorder {
    explicit SinkRecorder(bool ok = true) {
        ZVSetEventSink([this, ok](const ZVEventRecord& r) {
            records.push_back(r);
            return ok;
        });
    }
    ~SinkRecorder() { ZVSetEventSink(nullptr); }
    std::vector<ZVEventRecord> records;
};

using zvtest::Raised;

ZVVariant Reg(const std::string& log, const std::string& source, const std::string& name) {
    return ZVRegistry().GetSetting(HKEY_LOCAL_MACHINE, kKeyBase + log + "\\" + source, name, "<none>");
}

}  // namespace

TEST(ZVEventLog, NamesMustBeGivenAndArgumentsStayInTheProperties) {
    zvtest::RegistryDir dir;
    SinkRecorder sink;
    ZVEventLog ev;
    EXPECT_EQ(ev.EventLog(), "Application");
    EXPECT_EQ(ev.EventSource(), "");
    zv::Error e = Raised([&] { ev.LogEvent("hello"); });
    EXPECT_EQ(e.Number(), zvsys::ErrorNumber(14001));
    EXPECT_EQ(e.Source(), "ZVSystemTools.ZVEventLog");
    EXPECT_EQ(e.Description(), "You must specify an EventSource or set a value in the EventSource property.");

    ev.SetEventLog("");
    e = Raised([&] { ev.LogEvent("hello", 4, 200, 0, "Names.Src"); });
    EXPECT_EQ(e.Number(), zvsys::ErrorNumber(14000));
    EXPECT_EQ(e.Description(), "You must specify an EventLog or set a value in the EventLog property.");
    e = Raised([&] { ev.SetupEventSource("Names.Src"); });
    EXPECT_EQ(e.Number(), zvsys::ErrorNumber(14000));
    EXPECT_TRUE(sink.records.empty());

    ev.LogEvent("hello", 4, 200, 0, "Names.Src", "Application");
    EXPECT_EQ(ev.EventSource(), "Names.Src");
    EXPECT_EQ(ev.EventLog(), "Application");
    ev.LogEvent("again");
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[1].source, "Names.Src");
    EXPECT_EQ(sink.records[1].log, "Application");

    // SetupEventSource uses its arguments without keeping them.
    ev.SetupEventSource("Other.Src", "Custom");
    EXPECT_EQ(ev.EventSource(), "Names.Src");
    EXPECT_EQ(ev.EventLog(), "Application");
    EXPECT_EQ(Reg("Custom", "Other.Src", "CategoryCount"), ZVVariant(13));
}

TEST(ZVEventLog, EventNumbersOutsideTheRangeAreRefusedBeforeAnythingIsTouched) {
    zvtest::RegistryDir dir;
    SinkRecorder sink;
    ZVEventLog ev;
    ev.SetEventSource("Range.Src");
    for (int id : {99, 1000, -1, 0}) {
        zv::Error e = Raised([&] { ev.LogEvent("x", 4, id); });
        EXPECT_EQ(e.Number(), zvsys::ErrorNumber(5201)) << id;
        EXPECT_EQ(e.Source(), "Zorvik System Tools");
        EXPECT_EQ(e.Description(), "Invalid Event Number. Use a number between 100 and 999.");
    }
    EXPECT_TRUE(sink.records.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the registry store was not touched";
    ev.LogEvent("low", 4, 100);
    ev.LogEvent("high", 4, 999);
    EXPECT_EQ(sink.records.size(), 2u);
}

TEST(ZVEventLog, SourceIsRegisteredOncePerPairAndAlwaysBySetup) {
    zvtest::RegistryDir dir;
    SinkRecorder sink;
    ZVRegistry reg;
    ZVEventLog ev;
    ev.LogEvent("first", 4, 200, 0, "Once.Src");
    ZVVariant path = Reg("Application", "Once.Src", "EventMessageFile");
    ASSERT_TRUE(path.IsString());
    EXPECT_TRUE(std::filesystem::exists(path.String())) << path;
    EXPECT_NE(path.String().find("zvsystls"), std::string::npos) << path;
    EXPECT_EQ(Reg("Application", "Once.Src", "CategoryMessageFile"), path);
    EXPECT_EQ(Reg("Application", "Once.Src", "TypesSupported"), ZVVariant(7));
    EXPECT_EQ(Reg("Application", "Once.Src", "CategoryCount"), ZVVariant(13));
    EXPECT_EQ(reg.GetEnum(HKEY_LOCAL_MACHINE, kKeyBase + "Application\\Once.Src", 0), "EventMessageFile");

    // The same pair again in this thread: no registry access at all.
    reg.DeleteKey(HKEY_LOCAL_MACHINE, kKeyBase + "Application\\Once.Src");
    ev.LogEvent("second");
    EXPECT_EQ(Reg("Application", "Once.Src", "EventMessageFile"), ZVVariant("<none>"));

    // A source that already names any message file is left as it is ...
    reg.SaveSetting(HKEY_LOCAL_MACHINE, kKeyBase + "Application\\Known.Src", "EventMessageFile", "elsewhere",
                    zvExpandString);
    ev.LogEvent("third", 4, 200, 0, "Known.Src");
    EXPECT_EQ(Reg("Application", "Known.Src", "EventMessageFile"), ZVVariant("elsewhere"));
    EXPECT_EQ(Reg("Application", "Known.Src", "TypesSupported"), ZVVariant("<none>"));
    // ... but SetupEventSource always writes all four values again.
    ev.SetupEventSource();
    EXPECT_EQ(Reg("Application", "Known.Src", "EventMessageFile"), path);
    EXPECT_EQ(Reg("Application", "Known.Src", "TypesSupported"), ZVVariant(7));
    EXPECT_EQ(sink.records.size(), 3u);
}

TEST(ZVEventLog, FailuresBecomeCannotLogEvent) {
    zvtest::RegistryDir dir;
    ZVEventLog ev;
    {
        SinkRecorder refusing(false);
        zv::Error e = Raised([&] { ev.LogEvent("x", 4, 200, 0, "Fail.Src"); });
        EXPECT_EQ(e.Number(), zvsys::ErrorNumber(5200));
        EXPECT_EQ(e.Source(), "Zorvik System Tools");
        EXPECT_EQ(e.Description(), "Cannot Log Event.");
    }
    SinkRecorder sink;
    EXPECT_EQ(Raised([&] { ev.LogEvent("x", 70000); }).Number(), zvsys::ErrorNumber(5200));
    EXPECT_EQ(Raised([&] { ev.LogEvent("x", 4, 200, 40000); }).Number(), zvsys::ErrorNumber(5200));
    // A registration that cannot be written (the settings folder cannot be
    // made below a file): 5200 from LogEvent, 5002 from SetupEventSource.
    ::setenv("ZV_REGISTRY_DIR", (dir.dir.Write("blocker", "a file") + "/store").c_str(), 1);
    EXPECT_EQ(Raised([&] { ev.LogEvent("x", 4, 200, 0, "Unwritable.Src"); }).Number(),
              zvsys::ErrorNumber(5200));
    EXPECT_EQ(Raised([&] { ev.SetupEventSource(); }).Number(), zvsys::ErrorNumber(5002));
    ::setenv("ZV_REGISTRY_DIR", dir.Path().c_str(), 1);
    EXPECT_TRUE(sink.records.empty());
    // The failed pair was not kept: the next entry registers it.
    ev.LogEvent("x");
    EXPECT_TRUE(Reg("Application", "Unwritable.Src", "EventMessageFile").IsString());
    EXPECT_NE(Reg("Application", "Unwritable.Src", "EventMessageFile"), ZVVariant("<none>"));
}

TEST(ZVEventLog, TextsComeFromTheMessageTable) {
    zvtest::RegistryDir dir;
    SinkRecorder sink;
    ZVEventLog ev;
    ev.SetEventSource("Texts.Src");
    struct Case {
        std::int32_t id, category, type;
        const char* message;
        const char* text;
        const char* categoryText;
    } cases[] = {
        {200, 0, zvLogEventTypeInformation, "Backup done", "Backup done.", ""},
        {100, 7, zvLogEventTypeWarning, "Quill", "The Quill service was installed.", "Database"},
        {101, 1, zvLogEventTypeError, "Quill", "The Quill service was removed.", "General"},
        {102, 13, 4, "Quill", "The Quill service could not be removed.", "Shut Down"},
        {103, 2, 4, "ignored", "The control handler could not be installed.", "Initialization"},
        {107, 12, 4, "ignored", "The service was stopped.", "Backup"},
        {999, 14, 4, "%s%n%1 %%", "%s%n%1 %%.", "(14)"},
        {300, 150, 4, "m", "m.", "(150)"},
        {300, 100, 4, "m", "m.", "(100)"},
    };
    for (const auto& c : cases) ev.LogEvent(c.message, c.type, c.id, c.category);
    ASSERT_EQ(sink.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& r = sink.records[i];
        EXPECT_EQ(r.text, cases[i].text) << cases[i].id;
        EXPECT_EQ(r.categoryText, cases[i].categoryText) << cases[i].id;
        EXPECT_EQ(r.message, cases[i].message);
        EXPECT_EQ(r.id, cases[i].id);
        EXPECT_EQ(r.type, cases[i].type);
    }
    EXPECT_FALSE(ZVMessageText(0).has_value());
    EXPECT_FALSE(ZVMessageText(14).has_value());
    EXPECT_FALSE(ZVMessageText(1000).has_value());
    EXPECT_EQ(ZVMessageText(500).value_or(""), "%1.");
}

TEST(ZVEventLog, SetupEventSourceLeavesTheKeptPairAlone) {
    zvtest::RegistryDir dir;
    SinkRecorder sink;
    ZVRegistry reg;
    ZVEventLog ev;
    ev.LogEvent("first", 4, 200, 0, "Kept.Src");
    ev.SetupEventSource("Setup.Src");
    // Kept.Src is still the pair this thread made sure of: no registry access.
    reg.DeleteKey(HKEY_LOCAL_MACHINE, kKeyBase + "Application\\Kept.Src");
    ev.LogEvent("second");
    EXPECT_EQ(Reg("Application", "Kept.Src", "EventMessageFile"), ZVVariant("<none>"));
    // Setup.Src was registered by SetupEventSource but never kept: its first
    // entry checks the registration, which a deleted key lacks.
    reg.DeleteKey(HKEY_LOCAL_MACHINE, kKeyBase + "Application\\Setup.Src");
    ev.LogEvent("third", 4, 200, 0, "Setup.Src");
    EXPECT_TRUE(Reg("Application", "Setup.Src", "EventMessageFile").IsString());
    EXPECT_NE(Reg("Application", "Setup.Src", "EventMessageFile"), ZVVariant("<none>"));
    EXPECT_EQ(sink.records.size(), 3u);
}
