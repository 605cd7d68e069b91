// Loading and saving an element's two texts, by edit type, without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/pages/descriptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/error.h"
#include "platform/db/db.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testsupport.h"

namespace {

// One row per edit type: the table its texts are read from and written to, and whether it has a
// short text besides the full one.
struct TypeCase {
    long lType;
    const char* sTable;
    bool bShort;
};

// Edit types 0 to 14, two to a table, except type 4: it has FileProcedureParams to itself and no
// short text. Types -1 and 15 are checked below as outside the range.
const TypeCase kTypes[] = {
    {0, "FileStructure", true},
    {1, "FileStructure", true},
    {2, "FileProcedures", true},
    {3, "FileProcedures", true},
    {4, "FileProcedureParams", false},
    {5, "FileRedirects", true},
    {6, "FileRedirects", true},
    {7, "FilePosts", true},
    {8, "FilePosts", true},
    {9, "FileHRefs", true},
    {10, "FileHRefs", true},
    {11, "Databasetables", true},
    {12, "Databasetables", true},
    {13, "DatabaseFields", true},
    {14, "DatabaseFields", true},
};

// Every table kTypes names, each once; SetUp puts rows 7 and 8 in each.
const char* kTables[] = {"FileStructure", "FileProcedures", "FileProcedureParams", "FileRedirects",
                         "FilePosts",     "FileHRefs",      "Databasetables",      "DatabaseFields"};

class DescriptionsTest : public ::testing::Test {
protected:
    // A new project database is made in dir and opened on cn. Each row gets texts made from its
    // own key ("short 7", "full 8"), so a write that reaches the wrong row shows up as a changed
    // text.
    void SetUp() override {
        cn.OpenFile(modDBFunctions::CreateProjectDatabase(dir.Path()));
        // Rows 7 and 8 in every table, each with its own texts.
        for (const char* table : kTables) {
            // FileProcedureParams rows get the full text alone, as its type has no short text.
            const bool hasShort = std::string(table) != "FileProcedureParams";
            for (long key : {7L, 8L}) {
                const std::string k = std::to_string(key);
                if (hasShort)
                    cn.Execute(std::string("INSERT INTO [") + table +
                                   "] ([PKID], [ShortDescription], [Description]) VALUES (?, ?, ?)",
                               {key, "short " + k, "full " + k});
                else
                    cn.Execute(
                        std::string("INSERT INTO [") + table + "] ([PKID], [Description]) VALUES (?, ?)",
                        {key, "full " + k});
            }
        }
    }
    // Reads one column of one row straight from the table, without going through pages. "<no row>"
    // and "<null>" are kept apart from an empty text, so a failed check shows which case it hit.
    std::string Column(const std::string& table, const std::string& column, long key) {
        db::Recordset rs =
            cn.OpenRecordset("SELECT [" + column + "] AS v FROM [" + table + "] WHERE [PKID]=?", {key});
        return rs.EOF_() ? "<no row>" : rs.Field("v").IsNull() ? "<null>" : rs.Field("v").AsText();
    }

    // dir is declared before cn, so cn is destroyed first and the database is closed before the
    // folder goes.
    zvtest::TempDir dir;
    db::Connection cn;
};

// Each type reads and writes its own table's row, and no other row; a
// parameter has only its remarks.
TEST_F(DescriptionsTest, EachTypeReadsAndWritesItsTableAndColumns) {
    // Each type reads and writes row 7. Row 8 must still hold "full 8" afterwards, which it would
    // not if the update missed its key.
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(t.lType);
        const pages::DescriptionKind* kind = pages::DescriptionKindOf(t.lType);
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->sTable, t.sTable);
        EXPECT_EQ(kind->bHasShortDescription, t.bShort);

        // The full text loaded must equal the raw column, "full 7" as SetUp wrote it.
        EXPECT_EQ(pages::LoadDescription(cn, t.lType, 7, pages::DescriptionColumn::Full),
                  Column(t.sTable, "Description", 7));
        pages::DescriptionUpdate up;
        up.sFull = "<b>full</b> of type " + std::to_string(t.lType);
        if (t.bShort) {
            EXPECT_EQ(pages::LoadDescription(cn, t.lType, 7, pages::DescriptionColumn::Short),
                      Column(t.sTable, "ShortDescription", 7));
            up.sShort = "short of type " + std::to_string(t.lType);
        } else {
            // A short text asked of a parameter throws zv::Error instead of reading as empty.
            EXPECT_THROW(pages::LoadDescription(cn, t.lType, 7, pages::DescriptionColumn::Short), zv::Error);
        }
        pages::SaveDescriptions(cn, t.lType, 7, up);
        EXPECT_EQ(Column(t.sTable, "Description", 7), *up.sFull);
        if (t.bShort) {
            EXPECT_EQ(Column(t.sTable, "ShortDescription", 7), *up.sShort);
        }
        EXPECT_EQ(Column(t.sTable, "Description", 8), "full 8");
    }
    // Types outside 0..14 have no kind. A save to type 15 throws rather than writing nowhere.
    EXPECT_EQ(pages::DescriptionKindOf(-1), nullptr);
    EXPECT_EQ(pages::DescriptionKindOf(15), nullptr);
    EXPECT_THROW(pages::SaveDescriptions(cn, 15, 7, {std::string("x"), std::string("y")}), zv::Error);
    // A short text for a parameter is refused, not silently dropped.
    EXPECT_THROW(pages::SaveDescriptions(cn, 4, 7, {std::string("x"), std::nullopt}), zv::Error);
}

// Only the exact "<P>&nbsp;</P>", upper case and with nothing before it, is stored as empty. Lower
// case or a leading space is kept as given. Quotes and SQL words are stored as plain text.
TEST_F(DescriptionsTest, TextsAreStoredAsGivenButTheEmptyParagraph) {
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {
        {"<P>&nbsp;</P>", ""},
        {"<p>&nbsp;</p>", "<p>&nbsp;</p>"},
        {" <P>&nbsp;</P>", " <P>&nbsp;</P>"},
        {"  it's O'Brien's page  ", "  it's O'Brien's page  "},
        {"'; DROP TABLE [FileStructure]; --", "'; DROP TABLE [FileStructure]; --"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The same text goes into both columns of row 7 of FileStructure, the table of type 0.
        pages::SaveDescriptions(cn, 0, 7, {std::string(c.in), std::string(c.in)});
        EXPECT_EQ(Column("FileStructure", "ShortDescription", 7), c.stored);
        EXPECT_EQ(Column("FileStructure", "Description", 7), c.stored);
        EXPECT_EQ(pages::LoadDescription(cn, 0, 7, pages::DescriptionColumn::Full), c.stored);
    }
}

// In a DescriptionUpdate the short text comes first and the full one second; a std::nullopt leaves
// its column as it was.
TEST_F(DescriptionsTest, ATextLeftOutKeepsWhatIsStored) {
    pages::SaveDescriptions(cn, 2, 7, {std::nullopt, std::string("new full")});
    EXPECT_EQ(Column("FileProcedures", "ShortDescription", 7), "short 7");
    EXPECT_EQ(Column("FileProcedures", "Description", 7), "new full");
    pages::SaveDescriptions(cn, 2, 7, {std::string("new short"), std::nullopt});
    EXPECT_EQ(Column("FileProcedures", "ShortDescription", 7), "new short");
    EXPECT_EQ(Column("FileProcedures", "Description", 7), "new full");
    // Nothing to write: only the row's presence is checked.
    EXPECT_NO_THROW(pages::SaveDescriptions(cn, 2, 7, {}));
}

// An update that matches no row is a failure, not a save; a missing or Null
// text reads as empty.
TEST_F(DescriptionsTest, AMissingRowFailsTheSaveAndReadsEmpty) {
    // Row 99 does not exist, so a real update and an empty one both fail with 3021; the empty
    // update still checks that the row is there.
    for (const pages::DescriptionUpdate& up :
         {pages::DescriptionUpdate{std::string("a"), std::string("b")}, pages::DescriptionUpdate{}}) {
        try {
            pages::SaveDescriptions(cn, 0, 99, up);
            ADD_FAILURE() << "saved to a missing row";
        } catch (const zv::Error& e) {
            EXPECT_EQ(e.Number(), 3021);
        }
    }
    // Reading the missing row gives "" rather than throwing. A Null column does the same; it is
    // read here through type 1, which shares FileStructure with type 0.
    EXPECT_EQ(pages::LoadDescription(cn, 0, 99, pages::DescriptionColumn::Full), "");
    cn.Execute("UPDATE [FileStructure] SET [Description]=NULL WHERE [PKID]=8");
    EXPECT_EQ(pages::LoadDescription(cn, 1, 8, pages::DescriptionColumn::Full), "");
}

TEST_F(DescriptionsTest, AFailedReadOrWriteThrows) {
    // With the column gone, both the read and the save fail.
    cn.Execute("ALTER TABLE [FileRedirects] DROP COLUMN [Description]");
    EXPECT_THROW(pages::LoadDescription(cn, 5, 7, pages::DescriptionColumn::Full), zv::Error);
    EXPECT_THROW(pages::SaveDescriptions(cn, 5, 7, {std::string("s"), std::string("f")}), zv::Error);
    // The statement failed as a whole: the short text was not written either.
    EXPECT_EQ(Column("FileRedirects", "ShortDescription", 7), "short 7");
}

// A save that fails is told in words that say what failed and why, the
// disk named when it is full; the stored text stays as it was.
TEST_F(DescriptionsTest, ASaveThatFailsIsToldInWords) {
    // The sentence every save-failure text here carries; the full-disk text adds advice after it.
    const std::string kept = " Your text is still in the editor.";
    try {
        pages::SaveDescriptions(cn, 0, 99, {std::string("a"), std::string("b")});
        ADD_FAILURE() << "saved to a missing row";
    } catch (const zv::Error& e) {
        // Error 3021 from the missing row is worded as the element being no longer in the project.
        EXPECT_EQ(pages::SaveFailedText(e, cn.Path()),
                  "The description could not be saved: its element is no longer in the project." + kept);
    }
    // A project on a disk that is full.
    zvtest::TempDir mount;
    const std::string folder = mount.Path();
    const std::string project = cn.Path();
    cn.Close();
    // The small filesystem is sized by the project file, so the copy fits but 200000 more
    // characters of text do not. A non-empty result is the reason the filesystem could not be
    // made, and the test is then skipped.
    const std::string why = zvtest::OnSmallFilesystem(folder, std::filesystem::file_size(project), [&] {
        const std::string full = folder + modDBFunctions::kProjectFileName;
        std::filesystem::copy_file(project, full);
        db::Connection onFull;
        onFull.OpenFile(full);
        try {
            pages::SaveDescriptions(onFull, 0, 7, {std::string(100000, 's'), std::string(100000, 'f')});
            ADD_FAILURE() << "saved on a full disk";
        } catch (const zv::Error& e) {
            // The error must be recognized as no room on the disk; otherwise its number and
            // description are shown.
            EXPECT_TRUE(zv::IsNoRoomError(e)) << e.Number() << " " << e.Description();
            EXPECT_EQ(
                pages::SaveFailedText(e, full),
                "The description could not be saved: the disk that holds \"" + full + "\" is full." + kept +
                    " Make room on the disk and save it again.");
        }
        // After the failed save, row 7 on the full disk still reads "full 7".
        EXPECT_EQ(pages::LoadDescription(onFull, 0, 7, pages::DescriptionColumn::Full), "full 7");
    });
    if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
