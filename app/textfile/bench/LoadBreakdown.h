// filebench --open: where the time goes when the editor opens a large CR LF
// file made as the start-up benchmark makes it (ASCII, no mark, code page
// 1252), stage by stage.
#pragma once

namespace filebench {

void PrintOpenBreakdown(const wchar_t* folder, int megabytes, int runs);

} // namespace filebench
