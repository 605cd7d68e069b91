#pragma once
// "Beside the program": the folder of the running executable, where the
// templates, the help, the template database and the error log live.
#include <string>

namespace zv {

// The program's identity, shared by the error log, the Version row and the
// window captions.
inline constexpr const char* kProgramFileName = "ZVQuill";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 7;

// The executable's folder, ending in "/". Tests may point it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);  // empty: back to the real one
// Whether a test has pointed it elsewhere.
bool ProgramFolderMoved();

}  // namespace zv
