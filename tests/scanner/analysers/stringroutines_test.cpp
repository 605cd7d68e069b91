// The string and tag routines the page analysers cut values with.
#include <gtest/gtest.h>

#include "app/scanner/analysers/stringroutines.h"
#include "app/scanner/analysers/textread.h"
#include "tests/support/testsupport.h"

using namespace modFileAnalysis;

// Each case runs ShouldNextLineBeRead on a copy of the line. The call answers whether a trailing
// "_" carries the statement on, and rewrites the line in place: trailing blanks and tabs go, and
// with a continuation the "_" goes too. "a_b" shows that an underscore inside a word is no mark.
TEST(ScannerStrings, ContinuationMarkAndWhatTheLineKeeps) {
    struct Case {
        std::string line;
        bool continues;
        std::string after;
    } cases[] = {
        {"Sub Add(a, _  ", true, "Sub Add(a, "},
        {"\tFunction X(a,\t_", true, "Function X(a,"},
        {" \t \t", false, ""},
        {"", false, ""},
        {"x = 1\t  ", false, "x = 1"},
        {"a_b", false, "a_b"},
    };
    for (auto& c : cases) {
        // The call changes its argument, so it gets a copy and c.line stays whole for the failure
        // message.
        std::string line = c.line;
        EXPECT_EQ(ShouldNextLineBeRead(line), c.continues) << c.line;
        EXPECT_EQ(line, c.after) << c.line;
    }
}

TEST(ScannerStrings, MaxCharsCountsCharactersNotBytes) {
    zvtest::MessageRecorder quiet;
    EXPECT_EQ(EnsureMaxChars(std::string(255, 'a'), 255), std::string(255, 'a'));
    // 256 characters over a limit of 255 keep 252 and add "...", so the result is exactly 255
    // characters long.
    EXPECT_EQ(EnsureMaxChars(std::string(256, 'a'), 255), std::string(252, 'a') + "...");
    std::string e;
    // Each pass adds one character of two bytes, so e holds 256 characters in 512 bytes.
    for (int i = 0; i < 256; ++i) e += "\xC3\xA9";  // 256 times "é"
    std::string cut = EnsureMaxChars(e, 255);
    EXPECT_EQ(CharCount(cut), 255u);
    // The cut falls after 252 characters, at byte 504, so no character is split; with "..." the
    // count is 255.
    EXPECT_EQ(cut, e.substr(0, 252 * 2) + "...");
    // 255 characters in 510 bytes fit the limit and come back unchanged, though their bytes are
    // well over 255.
    EXPECT_EQ(EnsureMaxChars(e.substr(0, 255 * 2), 255), e.substr(0, 255 * 2));
    EXPECT_EQ(EnsureMaxChars("abcdef", 2), "");  // a limit below 3 cannot be kept
    EXPECT_TRUE(quiet.messages.empty());         // this module only logs
}

// Keys carry a leading blank and "=" and match in any case. A double-quoted value ends at its
// closing quote, or at the tag's end when unclosed. A bare value ends at a blank or ">". Single
// quotes stay part of the value, blanks around "=" give no match, and tabs inside a value are
// dropped.
TEST(ScannerStrings, AttributeValues) {
    zvtest::MessageRecorder quiet;
    struct Case {
        const char* key;
        const char* tag;
        const char* value;
    } cases[] = {
        {" HREF=", "<a href=\"my page.asp\" class=\"x\">", "my page.asp"},
        {" HREF=", "<a href=page.asp>", "page.asp"},
        {" HREF=", "<a href=page.asp target=_top>", "page.asp"},
        {" HREF=", "<a href = \"x.asp\">", ""},
        {" HREF=", "<a href='x.asp'>", "'x.asp'"},
        {" HREF=", "<a href=\"\">", ""},
        {" href=", "<A HREF=\"Up.ASP\">", "Up.ASP"},
        {" HREF=", "<a href=\"abc", "abc"},
        {" HREF=", "<a href=\"a\tb\">", "ab"},
        {" HREF=", "<a name=\"x\">", ""},
        {" HREF=", "<a href=\">", ""},  // would be a negative length: logged, empty
        {" HREF=", "<a href=x", ""},    // bare value with neither blank nor ">": logged, empty
        {" ID=", "<form name=\"f\" id=\"main\" action=\"a.asp\">", "main"},
    };
    for (auto& c : cases) EXPECT_EQ(ObtainValueFromString(c.key, c.tag), c.value) << c.tag;
}

// The result is the place of the closing ">" counted from the start position, whose own character
// is 1. A ">" inside a "<% %>" block, even in a comparison, does not end the tag. With no ">" at
// all the result is 0.
TEST(ScannerStrings, EndOfTagSkipsServerScript) {
    const std::string withScript = "<a href=\"x.asp?id=<%=a%>&b=<% If x > 1 Then %>2<% End If %>\">link</a>";
    EXPECT_EQ(ObtainEndOfTagPosition(withScript, 1), static_cast<long>(withScript.find("\">link") + 2));
    EXPECT_EQ(ObtainEndOfTagPosition("<a href=\"x.asp\"", 1), 0);
    EXPECT_EQ(ObtainEndOfTagPosition("xx<a>yy", 3), 3);
    const std::string unclosed = "<a href=\"<%=x\">";
    // An unclosed "<%" block gives one less than the characters left from the start: 15 - 1 = 14.
    EXPECT_EQ(ObtainEndOfTagPosition(unclosed, 1), static_cast<long>(unclosed.size()) - 1);
    // Unclosed script block: one character less than the rest of the line,
    // also when that character takes more than one byte.
    const std::string wide = "xx<a href=\"<%=x> \xC3\xA9";
    // From byte 2 on there are size-2 bytes, but one character takes two of them, so size-3
    // characters; one less gives size-4.
    EXPECT_EQ(ObtainEndOfTagPosition(wide, 3), static_cast<long>(wide.size()) - 2 - 2);
    // 9 bytes make 7 characters, since the last takes three; 7 - 1 = 6.
    EXPECT_EQ(ObtainEndOfTagPosition("<a <%>\xE2\x82\xAC", 1), 6);
}

TEST(ScannerStrings, StripServerScriptAndQueries) {
    // Each "<% %>" block is cut out, and an unclosed "<%" takes the rest of the string with it.
    EXPECT_EQ(StripASPFromString("a<%x%>b<%y%>c"), "abc");
    EXPECT_EQ(StripASPFromString("a<%bc"), "a");
    EXPECT_EQ(StripASPFromString("a<%x%>b%>c<%y%>d"), "ab%>c<%y%>d");
    EXPECT_EQ(StripASPFromString("plain"), "plain");

    // The result is everything after the "?" with tabs dropped; with no "?", or nothing after it,
    // it is empty.
    EXPECT_EQ(ObtainParametersFromString("p.asp?a=1\t&b=2"), "a=1&b=2");
    EXPECT_EQ(ObtainParametersFromString("p.asp?"), "");
    EXPECT_EQ(ObtainParametersFromString("p.asp"), "");
    // Quotes, both slashes, ":", "*", "?", "<", ">" and "|" are dropped, while the blank stays.
    EXPECT_EQ(ReplaceInvalidChars1("a\"b'c\\d/e:f*g?h<i>j|k l"), "abcdefghijk l");
}

TEST(ScannerText, DecodingRules) {
    EXPECT_EQ(DecodeText(std::string_view("caf\xC3\xA9")), "caf\xC3\xA9");  // UTF-8 stays
    EXPECT_EQ(DecodeText(std::string_view("caf\xE9 \x93q\x94")),
              "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");                            // 1252
    EXPECT_EQ(DecodeText(std::string_view("\xEF\xBB\xBFx")), "x");                 // BOM dropped
    // The length is given because the text holds NUL bytes, which would end a plain literal early.
    EXPECT_EQ(DecodeText(std::string_view("\xFF\xFEh\0\xE9\0", 6)), "h\xC3\xA9");  // UTF-16LE
    EXPECT_EQ(DecodeText(std::string_view("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8)),
              "h\xF0\x9F\x98\x80");  // UTF-16BE pair
    // These bytes do not form valid UTF-8, so each is read on its own as a 1252 character and
    // comes out as its own sequence.
    EXPECT_EQ(DecodeText(std::string("\xED\xA0\x80")),
              "\xC3\xAD\xC2\xA0\xE2\x82\xAC");  // surrogate bytes: not UTF-8
}

// Lines end at "\n", "\r\n" or a lone "\r". A final end adds no empty line, empty text has none,
// and "\n\r" counts as two ends.
TEST(ScannerText, LinesEndAtCrLfOrCrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"\n\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\nbc\n\nd", {"a", "bc", "", "d"}},
    };
    for (auto& c : cases) {
        PageText page(c.text);
        std::vector<std::string> got;
        // Line(i) counts from 0 and returns one line without its end.
        for (size_t i = 0; i < page.LineCount(); ++i) got.emplace_back(page.Line(i));
        EXPECT_EQ(got, c.lines) << c.text;
        // Read backwards too: each line is found afresh, not from the last one.
        for (size_t i = page.LineCount(); i-- > 0;)
            EXPECT_EQ(page.Line(i), c.lines[i]) << c.text << " line " << i;
    }
}
