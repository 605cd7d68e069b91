#pragma once
// What a rescan carries over from earlier scans: the file types of the
// extensions and the user's descriptions of every element that is still
// there. Earlier scans are only read.
#include <vector>

#include "app/store/projectfile/project.h"
#include "app/store/projectfile/scanstate.h"

namespace db {
class Connection;
}
namespace store {
class IProgress;
}

namespace modFileAnalysis {

// The scan a rescan carries over from: the newest Sites row older than the
// new one that recorded more than its root row (an older empty scan never
// wins over a full one; when every older scan is empty, the newest of them).
// 0 when there is none.
long PreviousSiteID(db::Connection& cn, long lNewSiteID);

// Replaces the new scan's FileExt rows by a copy of the previous scan's. When
// the previous scan has none, the new scan keeps its own.
bool HackFileExtentions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID);
// The same on its own connection to the project file.
bool HackFileExtentions(const store::Project& project, long lPreviousSiteID, long lNewSiteID);

// Copies the short and full descriptions of every element of earlier scans
// to the matching element of the new one, then the file types of the newest
// earlier scan. `earlierCompleteScans` lists the scans to take texts from,
// newest first.
//
// Files and folders match by their place in the site (folder below the root
// and name, without regard to letter case), so a changed root folder keeps
// them; the two roots always match (the new root takes the newest earlier
// root's texts). Each file or folder takes its texts from the newest listed
// scan that holds it, even when its texts there are empty (the user cleared
// them); one missing from a scan (a folder that could not be read) takes them
// from the next older scan holding it. Elements of a file (links, forms,
// procedures and their parameters, redirects, tables and their fields,
// includes) come from that same scan, matched within their file by their own
// keys (link target and parameters; form id, name and action; procedure type
// and name; parameter name; redirect target; table name; field name; the
// path an include names). Values an earlier version stored otherwise match
// the values stored now: a link's or form's values written inside a script
// string, which kept that string's quotes, escapes and the script after it
// ("default.asp", "a.asp?id="& id & "", set_datetime('+dt.valueOf()+')),
// pair as the page is read now, by the literal part it holds before the run
// time writes on; the new rows are compared as stored, and an earlier value
// pairs as stored first. A
// form whose earlier values were script and that pairs by none of them
// takes the form at its place in the file (the only one, or the same one
// in order where both sides hold as many). A redirect's target, which kept
// the rest of its line ("default.asp" %>) or was cut out of a call on it
// (past its statement, the file's page is read again to tell which redirect
// it was), and parameters, which kept the code after their list: each
// procedure's list is read again up to its ")", and a parameter whose value
// that reading changed pairs by the name it declares, in its place first.
//
// Alike rows under one parent are paired in the order they were found, each
// earlier row with one new row, so each keeps its own texts; where the
// earlier rows outnumber the new ones, described rows pair first. Names equal
// in their exact letters pair before names equal in another case. A new row
// left over beside alike rows that all paired takes the texts of one of
// them (a described one first), as every matching row did before.
//
// A described row that no new row took its texts from (of the previous scan,
// or below a file taken from an older one) is named in the log, with its
// kind, file, values and row (a line each), once the texts are copied; so
// is one of the previous scan that no pairing reads, its own key or level
// damaged. What a row belongs to is named as its row holds it, or, where
// that row cannot be read by the key, in words that say so with the key.
//
// Pairs every kind first, only reading, then copies the texts in one
// transaction (nested in the caller's, when there is one); nothing is kept
// when it fails. The progress surface is only given time.
//
// `fresh`, where the new scan's rows begin, only spares reading them where
// earlier scans' rows are looked for.
bool UpdateDescriptions(db::Connection& cn, long lNewSiteID, const std::vector<long>& earlierCompleteScans,
                        store::IProgress& progress, const modScans::ScanRows& fresh = {});

// The pairing above, as the judge of a scan marked unfinished asks for it
// (see modScans::TextPairing): the scan's rows are paired with the earlier
// scans' as a rescan that made them would pair them, and a described row
// counts as held where the earlier row it pairs with holds exactly its
// texts. Nothing is written or logged.
const modScans::TextPairing& RescanPairing();

// The same from a previous scan: that scan first, then every older scan that
// recorded files, newest first.
bool UpdateDescriptions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID);
bool UpdateDescriptions(const store::Project& project, long lPreviousSiteID, long lNewSiteID);

}  // namespace modFileAnalysis
