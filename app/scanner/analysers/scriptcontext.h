#pragma once
// Where a page's text is script code: the HTML around it, HTML comments,
// server blocks ("<% ... %>"), script elements, and inside the code its
// strings and comments. The procedure analyser reads a page through it, line
// by line, and gets the places where a procedure keyword begins a
// declaration, so running text, comments, strings and expressions never
// become procedures.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace modFileAnalysis {

enum class ScriptLanguage { VBScript, JavaScript };

// A procedure keyword where a declaration may begin: in VBScript "Sub" or
// "Function" (any case) as the first word of a statement, after "Public",
// "Private" or "Default"; in JavaScript "function" as a word anywhere in the
// code. The keyword is followed by a blank or a tab.
struct DeclarationMark {
    std::size_t pos = 0;  // byte offset of the keyword in its line
    bool isFunction = false;
    ScriptLanguage language = ScriptLanguage::VBScript;
};

class ScriptContext {
public:
    // `extension` (without its dot, any case) and the page's upper-cased text
    // decide how the page begins: a script file (JS, VBS) is code from its
    // first byte; a page with server blocks or script elements begins as
    // HTML; any other file, having neither, is taken as VBScript code.
    ScriptContext(std::string_view extension, std::string_view upperText);

    // Reads the next line (the line and its upper-cased copy, byte for byte
    // the same positions) and appends the marks found on it.
    void ReadLine(std::string_view line, std::string_view upper, std::vector<DeclarationMark>& marks);

    // The state of the code of one language context.
    struct Code {
        enum Mode { kCode, kLineComment, kString, kBlockComment, kTemplate, kRegex } mode = kCode;
        char quote = 0;              // the string's quote
        bool statementStart = true;  // VBScript: the next word begins a statement
        bool continued = false;      // VBScript: the line ended in "_"
        char lastSignificant = 0;    // JavaScript: tells a regular expression from a division
    };

private:
    enum class Client { kHtml, kHtmlComment, kScriptTag, kScript, kData };

    std::size_t ReadCode(std::string_view line, std::string_view upper, std::size_t from, std::size_t to,
                         Code& code, ScriptLanguage language, std::vector<DeclarationMark>& marks);
    void OpenScript();
    void EndLine(std::string_view line, Code& code, ScriptLanguage language);

    Client client_ = Client::kHtml;
    bool wholeFile_ = false;           // the file is code from first to last byte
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
