/*
 * Builds description texts in the markup a description editor stores, and writes them over a share
 * of one scan's rows in eight tables. Each row gets a seed from its key and its table. Its first
 * draw decides whether the row is described, and the seed then drives EditorDescription, which
 * picks a shape and builds it from Sentence, Formatted, List and Table. Word text is escaped
 * before tags wrap it. Every draw comes from the one Rng in a fixed order, so the same project
 * always gets the same texts, and any change to the order of draws changes every later text.
 */
#include "bench/describegen.h"

#include <algorithm>
#include <vector>

namespace zvbench {

namespace {

// A small deterministic generator (xorshift), so the same project gets the
// same texts.
struct Rng {
    // Never 0 once constructed: a xorshift state of zero would stay zero forever.
    std::uint32_t s;
    // The seed is mixed before use, a zero result is replaced by 1, and the first four outputs are
    // thrown away.
    explicit Rng(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {
        if (s == 0) s = 1;
        for (int i = 0; i < 4; ++i) Next();
    }
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Inclusive at both ends, with hi >= lo: Range(2, 4) is 2 + Next() % 3, so 2, 3 or 4.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
    // True when Next() % 100 falls in 0 to percent-1; Chance(15) is true for 15 of the 100 values.
    bool Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }
};

// Plain words picked uniformly. "the" is listed twice, so it comes up twice as often as the
// others.
const char* const kWords[] = {
    "the",      "customer", "order",     "is",       "stored",   "in",       "table",     "when",
    "page",     "submits",  "form",      "and",      "a",        "new",      "record",    "for",
    "each",     "item",     "session",   "variable", "holds",    "user",     "login",     "name",
    "after",    "checking", "password",  "against",  "database", "if",       "fails",     "redirect",
    "to",       "error",    "with",      "message",  "otherwise", "list",    "shows",     "all",
    "open",     "invoices", "of",        "current",  "month",    "sorted",   "by",        "date",
    "this",     "include",  "file",      "defines",  "common",   "functions", "used",     "on",
    "every",    "admin",    "report",    "builds",   "an",       "HTML",     "grid",      "from",
    "recordset", "paging",  "twenty",    "rows",     "at",       "time",     "the",       "price",
    "includes", "tax",      "rounded",   "two",      "decimals", "before",   "display",   "note",
    "that",     "old",      "browsers",  "need",     "extra",    "script",   "call",      "which",
    "was",      "added",    "during",    "migration", "server",  "returns",  "empty",     "string",
    "value",    "not",      "found",     "counter",  "increments", "visitor", "cookie",   "expires",
    "days",     "caching",  "disabled",  "because",  "stock",    "levels",   "change",    "often",
    "newsletter", "signup", "validates", "address",  "sends",    "confirmation", "mail",  "through",
    "component", "configured", "global", "settings", "maintenance", "mode",  "blocks",    "access",
};
// Counted from the array itself, so adding a word needs no other change; the same holds for
// kLongWordCount.
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// Names as a site's texts hold them: long identifiers, paths and addresses.
const char* const kLongWords[] = {
    "GetCustomerInvoiceSummaryReportForArchive",
    "/admin/reports/customer_invoice_summary.asp?id=12&mode=full",
    "tblCustomerOrderHistoryArchive2004",
    "Session(\"ShoppingBasketCurrentItemCount\")",
    "Request.ServerVariables(\"HTTP_X_FORWARDED_FOR\")",
    "ADODB.Connection.ConnectionTimeout",
    "intNumberOfRecordsPerPageInResultGrid",
    "https://intranet.example.com/shop/checkout/confirm_payment.asp",
    "strDatabaseConnectionStringForReporting",
    "OrderStatusPendingApprovalByRegionalManager",
};
constexpr int kLongWordCount = sizeof kLongWords / sizeof kLongWords[0];

const char* const kFaces[] = {"Courier New", "Times New Roman", "Arial", "Verdana"};
const char* const kColors[] = {"#ff0000", "#0000ff", "#008000", "#800080"};

// Returns n words separated by single spaces; each has a longPercent in 100 chance of being a long
// name instead. An n of 0 gives an empty string.
std::string Words(Rng& r, int n, int longPercent = 2) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        if (r.Chance(longPercent))
            out += kLongWords[r.Range(0, kLongWordCount - 1)];
        else
            out += kWords[r.Range(0, kWordCount - 1)];
    }
    return out;
}

// The editor escapes the text it stores.
std::string Escape(const std::string& s) {
    // Only &, < and > are escaped; quotes pass unchanged. For example, "id=12&mode=full" becomes
    // "id=12&amp;mode=full".
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Every caller asks for at least 2 words, so s[0] exists. It is capitalised before escaping, and
// the period is added after escaping.
std::string Sentence(Rng& r, int lo, int hi) {
    std::string s = Words(r, r.Range(lo, hi));
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return Escape(s) + ".";
}

// A run of text with the editor's inline formats now and then.
std::string Formatted(Rng& r, int sentences) {
    std::string out;
    for (int i = 0; i < sentences; ++i) {
        if (i > 0) out += ' ';
        const std::string s = Sentence(r, 6, 22);
        // The sentence is drawn before this format choice. The bands give 8 bold, 6 italic, 3 bold
        // italic, 4 font size, 2 face, 2 color, 2 underline and 73 plain out of 100.
        const int k = r.Range(0, 99);
        if (k < 8)
            out += "<b>" + s + "</b>";
        else if (k < 14)
            out += "<i>" + s + "</i>";
        else if (k < 17)
            out += "<b><i>" + s + "</i></b>";
        else if (k < 21)
            out += "<font size=\"" + std::to_string(r.Range(1, 7)) + "\">" + s + "</font>";
        else if (k < 23)
            out += "<font face=\"" + std::string(kFaces[r.Range(0, 3)]) + "\">" + s + "</font>";
        else if (k < 25)
            out += "<font color=\"" + std::string(kColors[r.Range(0, 3)]) + "\">" + s + "</font>";
        else if (k < 27)
            out += "<u>" + s + "</u>";
        else
            out += s;
    }
    return out;
}

// 40 in 100 lists are ordered. Each item has 2 to 24 words with a 4 in 100 chance per word of a
// long name, and 15 in 100 items are bold.
std::string List(Rng& r, int lo, int hi) {
    const bool ordered = r.Chance(40);
    std::string out = ordered ? "<ol>" : "<ul>";
    const int n = r.Range(lo, hi);
    for (int i = 0; i < n; ++i) {
        std::string item = Escape(Words(r, r.Range(2, 24), 4));
        if (r.Chance(15)) item = "<b>" + item + "</b>";
        out += "<li>" + item + "</li>";
    }
    return out + (ordered ? "</ol>" : "</ul>");
}

// 2 to maxColumns columns by 2 to maxRows rows. Row 0 is a bold header of 1 to 3 words per cell,
// and later cells hold 1 to 14 words. A cell is a single long name 12 in 100 times, and 10 in 100
// body cells get a second div.
std::string Table(Rng& r, int maxColumns, int maxRows) {
    const int columns = r.Range(2, maxColumns), rows = r.Range(2, maxRows);
    std::string out = "<table";
    if (r.Chance(70)) out += " border=\"1\"";
    out += " cellpadding=\"2\" cellspacing=\"2\"";
    if (r.Chance(60)) out += " width=\"100%\"";
    out += ">";
    for (int row = 0; row < rows; ++row) {
        out += "<tr>";
        for (int c = 0; c < columns; ++c) {
            std::string text;
            if (r.Chance(12))
                text = Escape(kLongWords[r.Range(0, kLongWordCount - 1)]);
            else
                text = Escape(Words(r, r.Range(1, row == 0 ? 3 : 14), 6));
            if (row == 0) text = "<b>" + text + "</b>";
            out += "<td";
            if (r.Chance(5)) out += " valign=\"middle\"";
            out += "><div>" + text + "</div>";
            if (row > 0 && r.Chance(10)) out += "<div>" + Escape(Words(r, r.Range(3, 10))) + "</div>";
            out += "</td>";
        }
        out += "</tr>";
    }
    return out + "</table>";
}

}  // namespace

std::string EditorDescription(std::uint32_t seed, bool bShort) {
    Rng r(seed);
    // For short texts, the bands are 0–77 one sentence, 78–85 one formatted sentence, 86–90 two
    // sentences split by <br>, 91–95 a sentence and a 2–4 item list, and 96–99 a table of at most
    // 3 by 3.
    const int k = r.Range(0, 99);
    if (bShort) {
        if (k < 78) return "<div>" + Sentence(r, 3, 16) + "</div>";
        if (k < 86) return "<div>" + Formatted(r, 1) + "</div>";
        if (k < 91) return "<div>" + Sentence(r, 4, 12) + "<br>" + Sentence(r, 4, 12) + "</div>";
        if (k < 96) return "<div>" + Sentence(r, 2, 6) + "</div>" + List(r, 2, 4);
        return Table(r, 3, 3);
    }
    std::string out;
    // For long texts, the bands from here are 30 formatted, 22 paragraphs, 10 list, 11 table, 8
    // heading with list, 5 aligned and indented, 4 picture, 5 several hundred words and 5 mixed.
    if (k < 30) {
        out = "<div>" + Formatted(r, r.Range(1, 2)) + "</div>";
    } else if (k < 52) {
        for (int p = r.Range(2, 4); p > 0; --p) out += "<p>" + Formatted(r, r.Range(3, 9)) + "</p>";
    } else if (k < 62) {
        out = "<div>" + Sentence(r, 5, 14) + "</div>" + List(r, 3, 8);
    } else if (k < 73) {
        out = "<div>" + Sentence(r, 5, 14) + "</div>" + Table(r, 6, 8) + "<div>" + Sentence(r, 5, 20) + "</div>";
    } else if (k < 81) {
        out = "<div><font size=\"" + std::to_string(r.Range(4, 6)) + "\"><b>" + Escape(Words(r, r.Range(2, 5))) +
              "</b></font></div><div>" + Formatted(r, r.Range(2, 5)) + "</div>" + List(r, 2, 5) + "<div>" +
              Formatted(r, r.Range(1, 3)) + "</div>";
    } else if (k < 86) {
        out = "<div align=\"center\">" + Formatted(r, r.Range(1, 3)) + "</div><div style=\"margin-left:" +
              std::to_string(40 * r.Range(1, 3)) + "px\">" + Formatted(r, r.Range(2, 6)) + "</div><div>" +
              Sentence(r, 5, 12) + "</div>";
    } else if (k < 90) {
        // A picture stands in the text where the user put it.
        out = "<div>" + Sentence(r, 4, 12) + "</div><div><img src=\"" +
              std::string(r.Chance(50) ? "images/logo.gif" : "http://www.example.com/img/banner.jpg") +
              "\"></div><div>" + Formatted(r, r.Range(1, 4)) + "</div>";
    } else if (k < 95) {
        // Several hundred words, as a page's history or a procedure's notes.
        for (int p = r.Range(4, 8); p > 0; --p) out += "<p>" + Formatted(r, r.Range(4, 10)) + "</p>";
    } else {
        // The mixed shape puts a table and a list together, followed by a div holding only &nbsp;.
        out = "<div>" + Formatted(r, r.Range(2, 4)) + "<br>" + Formatted(r, r.Range(1, 3)) + "</div><div>" +
              Sentence(r, 3, 8) + "</div>" + Table(r, 4, 5) + List(r, 2, 6) + "<div>&nbsp;</div><div>" +
              Formatted(r, r.Range(1, 2)) + "</div>";
    }
    return out;
}

DescribeCounts DescribeScan(db::Connection& cn, long siteId, double share) {
    DescribeCounts counts;
    // The share becomes a threshold per thousand, truncated. A share of 0.25 gives 250, and a row
    // is described when its first draw % 1000 is below 250, so about a quarter of the rows.
    const std::uint32_t threshold = static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * 1000);
    struct Kind {
        const char* table;
        bool bShort;  // has a ShortDescription column
    };
    // Only FileProcedureParams has no ShortDescription column; its rows get just a Description.
    const Kind kinds[] = {{"FileStructure", true},  {"FileProcedures", true}, {"FileProcedureParams", false},
                          {"FileRedirects", true},  {"FilePosts", true},      {"FileHRefs", true},
                          {"Databasetables", true}, {"DatabaseFields", true}};
    // All updates of all kinds are committed together, only after the last table.
    db::Transaction tr(cn);
    for (const Kind& kind : kinds) {
        std::vector<long> keys;
        {
            auto rs = cn.OpenRecordset(std::string("SELECT PKID FROM ") + kind.table + " WHERE SiteID=?",
                                       {siteId});
            for (; !rs.EOF_(); rs.MoveNext()) keys.push_back(static_cast<long>(rs.Field(0).AsLong()));
        }
        counts.rows += static_cast<long>(keys.size());
        for (long key : keys) {
            // The seed mixes the key with the table name's fifth character ("FileStructure" gives
            // 'S'). FileProcedures, FileProcedureParams and FilePosts share 'P', so equal keys in
            // them get equal seeds.
            const std::uint32_t seed = static_cast<std::uint32_t>(key) * 7919u + kind.table[4] * 104729u;
            // A fresh Rng, so a row's choice depends on its seed alone.
            if (Rng(seed).Next() % 1000 >= threshold) continue;
            ++counts.described;
            // The long text uses seed + 1 and the short text uses seed, so the two differ.
            const std::string remark = EditorDescription(seed + 1, false);
            if (remark.find("<table") != std::string::npos) ++counts.tables;
            if (remark.find("<li>") != std::string::npos) ++counts.lists;
            if (remark.find("<img") != std::string::npos) ++counts.pictures;
            // Length is measured on the escaped markup, in bytes.
            if (remark.size() > 2000) ++counts.longTexts;
            // For kinds without a short column, the short text is written as Description, while
            // `remark` has still been counted above.
            if (kind.bShort)
                cn.Execute(std::string("UPDATE ") + kind.table +
                               " SET ShortDescription=?, Description=? WHERE PKID=?",
                           {EditorDescription(seed, true), remark, key});
            else
                cn.Execute(std::string("UPDATE ") + kind.table + " SET Description=? WHERE PKID=?",
                           {EditorDescription(seed, true), key});
        }
    }
    tr.Commit();
    return counts;
}

}  // namespace zvbench
