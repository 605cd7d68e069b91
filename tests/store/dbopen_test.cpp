// Deciding whether a file is a project database of this program, and
// upgrading older ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/scanner/carryover/carryover.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/schema.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/store/storetest.h"

namespace fs = std::filesystem;
using namespace modDBFunctions;

namespace {

class OpenTest : public zvtest::StoreTest {
public:
    // A project file whose Version row reads major.minor.revision.
    std::string Project(const std::string& name, int major, int minor, int revision) {
        const std::string path = CreateProjectDatabase(dir_.Path() + name);
        db::Connection cn;
        cn.OpenFile(path);
        cn.Execute("UPDATE [Version] SET [Major]=?, [Minor]=?, [Revision]=?, [LastUpdated]=1",
                   {major, minor, revision});
        return path;
    }
    // Drops the project's indexes, as in a file written before it held them.
    static void DropIndexes(const std::string& path) {
        db::Connection cn;
        cn.OpenFile(path);
        for (const store::IndexDef& index : store::ProjectIndexes())
            cn.Execute(std::string("DROP INDEX ") + index.name);
    }
    static std::string VersionOf(const std::string& path) {
        db::Connection cn;
        cn.OpenFile(path, true);
        auto rs = cn.OpenRecordset("SELECT * FROM [Version]");
        std::string out;
        for (; !rs.EOF_(); rs.MoveNext())
            out += rs["Application"].AsText() + " " + rs["Major"].AsText() + "." + rs["Minor"].AsText() +
                   "." + rs["Revision"].AsText() + ";";
        return out;
    }
};

struct Case {
    const char* name;
    std::function<std::string(OpenTest&, zvtest::TempDir&)> make;
    bool accepted;
    size_t messages;
    bool mended = false;  // a damaged project opened: what it lost is written anew
};

TEST_F(OpenTest, ValidityTable) {
    const Case cases[] = {
        {"missing file", [](OpenTest&, zvtest::TempDir& d) { return d.Path() + "none/Qmark.qmk"; }, false, 0},
        {"text file", [](OpenTest&, zvtest::TempDir& d) { return d.Write("t/Qmark.qmk", "hello, world\n"); },
         false, 0},
        {"zero bytes", [](OpenTest&, zvtest::TempDir& d) { return d.Write("z/Qmark.qmk", ""); }, false, 0},
        // A project that lost its Version table is told of in one box and
        // gets it anew; a database without it and without the tables of
        // scans is no project, refused without a box of its own (the
        // caller's plain one says so).
        {"a project without its Version table",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("nv", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             cn.Execute("DROP TABLE [Version]");
             return p;
         },
         true, 1, true},
        {"a database of another program",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("ap", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             for (const char* table : {"Version", "Sites", "FileStructure"})
                 cn.Execute(std::string("DROP TABLE [") + table + "]");
             return p;
         },
         false, 0},
        // Another program's database may hold a Version table of its own:
        // refused as no project, without a box of its own.
        {"a database of another program with a Version table",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("av", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             for (const char* table : {"Version", "Sites", "FileStructure"})
                 cn.Execute(std::string("DROP TABLE [") + table + "]");
             cn.Execute("CREATE TABLE [Version] ([Name] TEXT, [Number] INTEGER)");
             cn.Execute("INSERT INTO [Version] VALUES ('schema', 3)");
             return p;
         },
         false, 0},
        // A project that lost the list of its scans, or their folders and
        // files, has no scan to show: one box says so, and it is refused
        // as it is.
        {"a project without its Sites table",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("ns", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             cn.Execute("DROP TABLE [Sites]");
             return p;
         },
         false, 1},
        {"a project without its FileStructure table",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("nf", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             cn.Execute("DROP TABLE [FileStructure]");
             return p;
         },
         false, 1},
        {"other application",
         [](OpenTest& t, zvtest::TempDir&) {
             std::string p = t.Project("oa", 1, 0, 7);
             db::Connection cn;
             cn.OpenFile(p);
             cn.Execute("UPDATE [Version] SET [Application]='SomethingElse'");
             return p;
         },
         false, 0},
        {"same version", [](OpenTest& t, zvtest::TempDir&) { return t.Project("sv", 1, 0, 7); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.messages.clear();
        const std::string path = c.make(*this, dir_);
        const std::string before = fs::exists(path) ? zvtest::ReadFile(path) : "";
        EXPECT_EQ(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()), c.accepted);
        ASSERT_EQ(messages_.messages.size(), c.messages);
        for (const auto& m : messages_.messages) EXPECT_EQ(m.text.find(" - "), std::string::npos) << m.text;
        // Neither acceptance at this version nor a refusal writes the file.
        if (c.mended) {
            EXPECT_EQ(VersionOf(path), std::string(zv::kProgramFileName) + " " +
                                           std::to_string(zv::kVersionMajor) + "." +
                                           std::to_string(zv::kVersionMinor) + "." +
                                           std::to_string(zv::kVersionRevision) + ";");
        } else if (fs::exists(path)) {
            EXPECT_EQ(zvtest::ReadFile(path), before);
        }
    }
}

// A project that lost what its scans are shown from is refused in one box
// that says what is true, and the caller is told the box was shown; a file
// refused as no project is the caller's to tell.
TEST_F(OpenTest, AProjectWithoutItsScansIsRefusedInOneTrueBox) {
    struct Refusal {
        const char* drop;
        const char* told;  // nullptr: no box, the caller tells
    } const cases[] = {
        {"DROP TABLE [Sites]", "its table Sites is missing"},
        {"DROP TABLE [FileStructure]", "its table FileStructure is missing"},
        {"DROP TABLE [Sites];DROP TABLE [FileHRefs]", "its tables FileHRefs and Sites are missing"},
        {"DROP TABLE [Version];DROP TABLE [Sites];DROP TABLE [FileStructure]", nullptr},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.drop);
        const std::string path = Project("r" + std::to_string(n++), 1, 0, 7);
        {
            db::Connection cn;
            cn.OpenFile(path);
            const std::string drops = c.drop;
            for (size_t at = 0; at < drops.size();) {
                const size_t end = std::min(drops.find(';', at), drops.size());
                cn.Execute(drops.substr(at, end - at));
                at = end + 1;
            }
        }
        messages_.messages.clear();
        bool told = true;
        EXPECT_FALSE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing(),
                                                 FileAccess::AsPermitted, &told));
        EXPECT_EQ(told, c.told != nullptr);
        if (!c.told) {
            EXPECT_TRUE(messages_.messages.empty());
            continue;
        }
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_EQ(messages_.messages[0].text,
                  "The project file '" + path + "' is damaged: " + c.told +
                      ", so none of its scans can be shown and it is not opened. The file is left as it was: "
                      "what it holds stays in it.");
    }
}

// A file whose row names a newer version is opened like an older one: its
// row then names this version; what the file holds stays.
TEST_F(OpenTest, NewerFileIsAcceptedAndItsRowRewritten) {
    for (const auto& [name, major, minor, revision] :
         {std::tuple{"newerversion", 2, 0, 0}, std::tuple{"newerrevision", 1, 0, 8}}) {
        SCOPED_TRACE(name);
        const std::string path = Project(name, major, minor, revision);
        {
            db::Connection cn;
            cn.OpenFile(path);
            cn.Execute(
                "INSERT INTO [ExtendedOptions] ([OptionID], [Type], [Value]) VALUES ('Footer', 1, 'kept')");
        }
        EXPECT_TRUE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()));
        EXPECT_TRUE(messages_.messages.empty());
        EXPECT_EQ(VersionOf(path), "ZVQuill 1.0.7;");
        db::Connection cn;
        cn.OpenFile(path, true);
        EXPECT_GT(cn.OpenRecordset("SELECT [LastUpdated] FROM [Version]")["LastUpdated"].AsDouble(),
                  20000101000000.0);
        EXPECT_EQ(cn.OpenRecordset("SELECT [Value] FROM [ExtendedOptions] WHERE [OptionID]='Footer'")["Value"]
                      .AsText(),
                  "kept");
    }
}

TEST_F(OpenTest, OlderFileIsUpgradedAndGetsTheOptionTables) {
    const std::string path = Project("older", 1, 0, 5);
    {
        db::Connection cn;
        cn.OpenFile(path);
        cn.Execute("DROP TABLE [Options]; DROP TABLE [ExtendedOptions]");
        cn.Execute("INSERT INTO [Version] ([Application], [Major]) VALUES ('OtherTool', 3)");
    }
    EXPECT_TRUE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()));
    EXPECT_TRUE(messages_.messages.empty());
    EXPECT_EQ(VersionOf(path), "OtherTool 3..;ZVQuill 1.0.7;");
    db::Connection cn;
    cn.OpenFile(path);
    EXPECT_EQ(cn.ColumnNames("Options"), (std::vector<std::string>{"PKID", "OptionID", "Type", "Value"}));
    EXPECT_EQ(cn.ColumnNames("ExtendedOptions"),
              (std::vector<std::string>{"PKID", "OptionID", "Type", "Value"}));
    EXPECT_TRUE(cn.OpenRecordset("SELECT * FROM [Options]").EOF_());
    // The added tables work as the option store expects: a long value is
    // refused in Options only.
    EXPECT_THROW(cn.Execute("INSERT INTO [Options] ([OptionID], [Type], [Value]) VALUES ('a', 1, ?)",
                            {std::string(256, 'x')}),
                 zv::Error);
    cn.Execute("INSERT INTO [ExtendedOptions] ([OptionID], [Type], [Value]) VALUES ('a', 1, ?)",
               {std::string(256, 'x')});
    auto rs = cn.OpenRecordset("SELECT [LastUpdated] FROM [Version] WHERE [Application]='ZVQuill'");
    EXPECT_GT(rs["LastUpdated"].AsDouble(), 20000101000000.0);
}

// Files written before the project held its indexes, older or of this
// version, get them when they are opened and lose the copies earlier runs
// made under names of their own; the text in them stays.
TEST_F(OpenTest, FileWithoutIndexesGetsThemWhenOpened) {
    std::vector<std::string> expected;
    {
        db::Connection cn;
        cn.OpenFile(CreateProjectDatabase(dir_.Path() + "fresh"));
        expected = zvtest::IndexLayout(cn);
    }
    ASSERT_EQ(expected.size(), store::ProjectIndexes().size());
    for (const auto& [name, revision] : {std::pair{"old", 5}, std::pair{"same", 7}}) {
        SCOPED_TRACE(name);
        const std::string path = Project(name, 1, 0, revision);
        {
            db::Connection cn;
            cn.OpenFile(path);
            cn.Execute(
                "INSERT INTO [FileProcedures] ([SiteID], [tblFileStructureID], [ProcedureName], "
                "[Description]) VALUES (1, 4, 'Go', 'kept')");
        }
        DropIndexes(path);
        {
            db::Connection cn;
            cn.OpenFile(path);
            // As an earlier Word run and website run left them.
            cn.Execute("CREATE INDEX zv_FileHRefs_tblFileStructureID ON [FileHRefs] ([tblFileStructureID])");
            cn.Execute("CREATE INDEX zvix_FileStructure_Parent ON [FileStructure] ([SiteID], [ParentID])");
            EXPECT_FALSE(HasProjectIndexes(cn));
            EXPECT_EQ(zvtest::IndexLayout(cn).size(), 2u);
        }
        EXPECT_TRUE(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing()));
        db::Connection cn;
        cn.OpenFile(path, true);
        EXPECT_EQ(zvtest::IndexLayout(cn), expected);
        EXPECT_EQ(VersionOf(path), "ZVQuill 1.0.7;");
        auto rs = cn.OpenRecordset("SELECT [Description] FROM [FileProcedures] WHERE [tblFileStructureID]=4");
        ASSERT_FALSE(rs.EOF_());
        EXPECT_EQ(rs["Description"].AsText(), "kept");
    }
    EXPECT_TRUE(messages_.messages.empty());
}

// The store's one call for callers that open a file themselves: adds only
// what is missing, leaves a read-only file alone, and a file it cannot index
// (a table gone) is logged and reported, not thrown.
TEST_F(OpenTest, EnsureProjectIndexesAddsWhatIsMissing) {
    const std::string path = Project("ensure", 1, 0, 7);
    std::vector<std::string> expected;
    {
        db::Connection cn;
        cn.OpenFile(path);
        expected = zvtest::IndexLayout(cn);
        cn.Execute("DROP INDEX zvix_FileHRefs_File");
        EXPECT_FALSE(HasProjectIndexes(cn));
        EXPECT_TRUE(EnsureProjectIndexes(cn));
        EXPECT_EQ(zvtest::IndexLayout(cn), expected);
        EXPECT_TRUE(EnsureProjectIndexes(cn));  // nothing to do
        EXPECT_EQ(zvtest::IndexLayout(cn), expected);
        cn.Execute("CREATE INDEX zvix_FileStructure_Parent ON [FileStructure] ([SiteID], [ParentID])");
        EXPECT_FALSE(HasProjectIndexes(cn));
        EXPECT_TRUE(EnsureProjectIndexes(cn));
        EXPECT_EQ(zvtest::IndexLayout(cn), expected);
    }
    DropIndexes(path);
    {
        db::Connection cn;
        cn.OpenFile(path, true);
        EXPECT_FALSE(EnsureProjectIndexes(cn));
        EXPECT_TRUE(zvtest::IndexLayout(cn).empty());
    }
    EXPECT_TRUE(messages_.messages.empty());
    {
        db::Connection cn;
        cn.OpenFile(path);
        cn.Execute("DROP TABLE [FilePosts]");
        EXPECT_FALSE(EnsureProjectIndexes(cn));
        // One transaction: none of the others was kept either.
        EXPECT_TRUE(zvtest::IndexLayout(cn).empty());
        EXPECT_FALSE(cn.InTransaction());
    }
    EXPECT_EQ(messages_.messages.size(), 1u);  // the failure, logged
}

TEST_F(OpenTest, FailedUpgradeChangesNothing) {
    const std::string path = Project("stuck", 1, 0, 1);
    {
        db::Connection cn;
        cn.OpenFile(path);
        cn.Execute("DROP TABLE [Options]");
        // The new Version row cannot be written: the upgrade fails after its
        // first statement.
        cn.Execute(
            "CREATE TRIGGER [NoInsert] BEFORE INSERT ON [Version] "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    db::Connection cn;
    cn.OpenFile(path);
    EXPECT_FALSE(ReviseDatabase(cn));
    EXPECT_TRUE(cn.IsOpen());
    EXPECT_EQ(messages_.messages.size(), 1u);
    cn.Close();
    EXPECT_EQ(VersionOf(path), "ZVQuill 1.0.1;");
    cn.OpenFile(path);
    EXPECT_FALSE(cn.TableExists("Options"));
}

TEST_F(OpenTest, ReadOnlyFileOpensUnchanged) {
    const std::string same = Project("ro-same", 1, 0, 7);
    const std::string older = Project("ro-old", 1, 0, 3);
    // Without the indexes, too: a read-only file does without them.
    DropIndexes(same);
    DropIndexes(older);
    for (const auto& p : {same, older}) ::chmod(p.c_str(), 0444);
    // root may write anything: make the engine open the files read-only.
    const FileAccess access = ::geteuid() == 0 ? FileAccess::ReadOnly : FileAccess::AsPermitted;
    const std::string beforeSame = zvtest::ReadFile(same);
    const std::string beforeOlder = zvtest::ReadFile(older);

    EXPECT_TRUE(IsThisAValidProjectDatabase(same, modFileAnalysis::RescanPairing(), access));
    EXPECT_TRUE(messages_.messages.empty());

    // An older file that cannot be upgraded is still opened, after a message.
    EXPECT_TRUE(IsThisAValidProjectDatabase(older, modFileAnalysis::RescanPairing(), access));
    EXPECT_EQ(messages_.messages.size(), 1u);

    EXPECT_EQ(zvtest::ReadFile(same), beforeSame);
    EXPECT_EQ(zvtest::ReadFile(older), beforeOlder);

    // Damage that cannot be mended here is told once, in words: a version
    // that cannot be read opens as it is; a lost table refuses the file.
    struct Damage {
        const char* sql;
        bool accepted;
        const char* told;
    } const damages[] = {
        {"UPDATE [Version] SET [Major]='one'", true, "Version.Major holds 'one'"},
        {"DROP TABLE FileHRefs", false, "its table FileHRefs is missing, and the file cannot be written"},
        {"DROP TABLE FileHRefs; DROP TABLE FilePosts; DROP TABLE FileRedirects", false,
         "its tables FileHRefs, FilePosts and FileRedirects are missing, and the file cannot be written to "
         "make them anew"},
    };
    int n = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.sql);
        const std::string path = Project("ro-damaged" + std::to_string(n++), 1, 0, 7);
        {
            db::Connection cn;
            cn.OpenFile(path);
            cn.Execute(d.sql);
        }
        ::chmod(path.c_str(), 0444);
        const std::string before = zvtest::ReadFile(path);
        messages_.messages.clear();
        EXPECT_EQ(IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing(), access), d.accepted);
        ASSERT_EQ(messages_.messages.size(), 1u);
        EXPECT_NE(messages_.messages[0].text.find(d.told), std::string::npos) << messages_.messages[0].text;
        EXPECT_EQ(messages_.messages[0].text.rfind("The project file '" + path + "' is damaged: ", 0), 0u);
        EXPECT_EQ(zvtest::ReadFile(path), before);
    }
}

TEST_F(OpenTest, EngineCheckOpensTheTemplateOrShowsTheWindow) {
    int shown = 0;
    SetEngineMissingWindow([&] { ++shown; });
    EXPECT_TRUE(IsJetInstalled());
    EXPECT_EQ(shown, 0);

    zvtest::TempDir emptyProgramFolder;
    zv::SetProgramFolder(emptyProgramFolder.Path());
    EXPECT_FALSE(IsJetInstalled());
    emptyProgramFolder.Write("quillmark.dat", "");  // a zero-byte template is no database
    EXPECT_FALSE(IsJetInstalled());
    zv::SetProgramFolder("");
    SetEngineMissingWindow(nullptr);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace
