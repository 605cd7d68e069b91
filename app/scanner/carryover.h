#pragma once
// What a rescan carries over from the previous scan: the file types of the
// extensions and the user's descriptions of every element that is still
// there. The previous scan is only read.
namespace db {
class Connection;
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
bool HackFileExtentions(long lPreviousSiteID, long lNewSiteID);

// Copies the short and full descriptions of every element of the previous
// scan to the matching element of the new one, then the file types again.
// Files and folders match by their place in the site (folder below the root
// and name, without regard to letter case), so a changed root folder keeps
// them; the two roots always match. Elements match within matching files by
// their own keys (link target and parameters; form id, name and action;
// procedure type and name; parameter name; redirect target; table name;
// field name). Alike rows under one parent are paired in the order they were
// found, so each keeps its own texts; names equal in their exact letters pair
// before names equal in another case. Runs in one transaction; nothing is
// kept when it fails.
bool UpdateDescriptions(db::Connection& cn, long lPreviousSiteID, long lNewSiteID);
bool UpdateDescriptions(long lPreviousSiteID, long lNewSiteID);

}  // namespace modFileAnalysis
