#pragma once
// Descriptions for a scanned project, as users write them in the description
// editor and as the editor stores them: one-liners, paragraphs of hundreds of
// words, bulleted and numbered lists, bold and italic runs, font sizes 1 to 7
// and faces, centred and indented blocks, tables of two to six columns with
// long words, line breaks and pictures. For benchmarks and the layout tests
// of the Word document.
#include <cstdint>
#include <string>

#include "platform/db/db.h"

namespace zvbench {

struct DescribeCounts {
    long rows = 0;       // element rows of the scan
    long described = 0;  // rows given a description
    long tables = 0, lists = 0, longTexts = 0, pictures = 0;
};

// One description of the editor's kind for an element, chosen by `seed`:
// `bShort` for the one-line column (a short text, sometimes a list or a
// small table), else a remark (often long).
std::string EditorDescription(std::uint32_t seed, bool bShort);

// Gives `share` (0 to 1) of the elements of every kind of scan `siteId` a
// short description and a remark, chosen by the row's key; the others keep
// theirs. Deterministic for the same project.
DescribeCounts DescribeScan(db::Connection& cn, long siteId, double share);

}  // namespace zvbench
