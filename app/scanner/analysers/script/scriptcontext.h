#pragma once
// Where a page's text is script code: the HTML around it, HTML comments,
// server blocks ("<% ... %>"), script elements, and inside the code its
// strings and comments. The page analysers read a page through it, line by
// line: the procedure analyser gets the places where a procedure keyword
// begins a declaration, so running text, comments, strings and expressions
// never become procedures; the others ask what stands at their markers (a
// tag in HTML or inside a string, a redirect in server code or in text).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace modFileAnalysis {

enum class ScriptLanguage { VBScript, JavaScript };

// A procedure keyword where a declaration may begin: in VBScript "Sub" or
// "Function" (any case) as the first word of a statement, after "Public",
// "Private" or "Default"; in JavaScript "function" as a word anywhere in the
// code. The keyword is followed by a blank or a tab, in JavaScript also by
// the "*" of a generator.
struct DeclarationMark {
    std::size_t pos = 0;  // byte offset of the keyword in its line
    bool isFunction = false;
    ScriptLanguage language = ScriptLanguage::VBScript;
};

// A place of a line the caller asks about, and what stands there.
struct Probe {
    enum Where { kText, kCode, kString, kComment };
    std::size_t pos = 0;  // byte offset in the line, set by the caller
    int kind = 0;         // the caller's own

    // Set by ReadLine. kText is everything outside script code: HTML, its
    // comments, and a page taken as code only because it has neither server
    // blocks nor script elements. A regular expression counts as code.
    Where where = kText;
    bool server = false;  // server code: a server block, a server script element, a script file
    ScriptLanguage language = ScriptLanguage::VBScript;
    bool statementStart = false;  // VBScript code: a statement begins here
    char quote = 0;               // of a string: its quote, "`" for a template
    // Where the string's opening quote, or the comment's text, begins on
    // this line; npos when it began on an earlier line.
    std::size_t start = static_cast<std::size_t>(-1);
};

// Gives the probes of one line in parts, each in the order of its places,
// so a line of millions of markers is never held as one list of them.
class ProbeSource {
public:
    virtual ~ProbeSource() = default;
    // The next part of the line's probes; false when none is left. Asked
    // for once every probe of the part before is passed: each is told what
    // stands at it (one it was not told of stands in text).
    virtual bool Next(Probe*& begin, Probe*& end) = 0;
};

// True for a byte of an identifier as the page's languages read names:
// ASCII letters, digits and "_", "$" in JavaScript, and every byte of a
// character beyond ASCII (the names analysers cut tell letters from other
// characters themselves).
inline bool IsWordByte(char c, ScriptLanguage language) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (c == '$' && language == ScriptLanguage::JavaScript) || static_cast<unsigned char>(c) >= 0x80;
}

class ScriptContext {
public:
    // `extension` (without its dot, any case) and the page's upper-cased text
    // decide how the page begins: a script file (JS, VBS) is code from its
    // first byte; a page with server blocks or script elements begins as
    // HTML; any other file, having neither, is taken as VBScript code.
    ScriptContext(std::string_view extension, std::string_view upperText);

    // Reads the next line (the line and its upper-cased copy, byte for byte
    // the same positions) and appends the marks found on it. The probes
    // that `probes` gives are told what stands at each; the part given last
    // may still be unasked for when ReadLine returns (its probes after the
    // last one passed, and any the source still holds, stand in text).
    void ReadLine(std::string_view line, std::string_view upper, std::vector<DeclarationMark>& marks,
                  ProbeSource* probes = nullptr);

    // The state of the code of one language context.
    struct Code {
        enum Mode { kCode, kLineComment, kString, kBlockComment, kTemplate, kRegex } mode = kCode;
        char quote = 0;              // the string's quote
        bool statementStart = true;  // VBScript: the next word begins a statement
        bool continued = false;      // VBScript: the line ended in "_"
        char lastSignificant = 0;    // JavaScript: tells a regular expression from a division
        std::size_t openedAt = 0;  // where the open string or comment began on its line (text for a comment)
        bool openedHere = false;   // it began on the line being read
    };

private:
    enum class Client { kHtml, kHtmlComment, kScriptTag, kScript, kData };

    template <bool kProbing>
    std::size_t ReadCode(std::string_view line, std::string_view upper, std::size_t from, std::size_t to,
                         Code& code, ScriptLanguage language, bool server,
                         std::vector<DeclarationMark>& marks);
    void ReadCodeOf(std::string_view line, std::string_view upper, std::size_t from, std::size_t to,
                    Code& code, ScriptLanguage language, bool server, std::vector<DeclarationMark>& marks);
    void OpenScript();
    void EndLine(std::string_view line, Code& code, ScriptLanguage language);
    // True when a probe is left: the current part's, or the next part's.
    bool MoreProbes();

    // The line's markers that end an HTML comment, a tag or a script
    // element, and that open a server block. Searched from each element on,
    // a marker far ahead or absent would cost the rest of the line each
    // time: each kind's last result is kept for the line.
    enum Marker { kCommentEnd, kTagEnd, kScriptEnd, kServerOpen, kMarkers };
    struct Search {
        bool valid = false;
        std::size_t from = 0, found = 0;
    };
    std::size_t Find(std::string_view upper, std::size_t from, Marker marker);
    // The first of `a` and a server block's "<%" at or after `from`, and
    // whether it is `a`.
    std::size_t FirstOf(std::string_view upper, std::size_t from, Marker a, bool& isA);
    Search searches_[kMarkers];
    std::size_t lineCode_ = 0;  // where the line's first character but a blank stands

    Client client_ = Client::kHtml;
    bool wholeFile_ = false;           // the file is code from first to last byte
    bool guessedCode_ = false;         // ... only because it has neither server blocks nor script elements
    bool serverScript_ = false;        // the open script element runs at the server
    Probe* probe_ = nullptr;           // the next probe of the line not yet passed
    Probe* probesEnd_ = nullptr;
    ProbeSource* source_ = nullptr;    // gives the next part of the line's probes
    bool htmlCommentsInCode_ = false;  // "<!--" ... "-->" is a comment in that code
    bool inServer_ = false, serverDirective_ = false;
    ScriptLanguage clientLanguage_ = ScriptLanguage::JavaScript;
    ScriptLanguage serverLanguage_ = ScriptLanguage::VBScript;  // the page's default
    ScriptLanguage blockLanguage_ = ScriptLanguage::VBScript;   // of the open server block
    Code client_code_, server_code_;
    bool inCodeHtmlComment_ = false;
    std::string scriptTag_;  // the upper-cased text of a script tag not yet closed
};

}  // namespace modFileAnalysis
