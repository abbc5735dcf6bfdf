#pragma once
// The file area of a long run of the control: a copy of the example line's pictures and texts, with a
// definitions file of its own whose programs are copies of winhost's desktop helper under names no other
// test starts (an editor on machine 1, found in the current folder, and a program named by its full path
// on machine 3, brought forward and put back), so that other runs' checks of running programs never meet
// them.
#include <filesystem>
#include <string>

namespace ovrelt::wintest {

inline constexpr wchar_t kEditorTitle[] = L"recipe.txt - Soak Editor";
inline constexpr wchar_t kGlueTitle[] = L"Soak Glue 1.0";

// Makes <folder>\area and the programs' copies in <folder> (the current folder when they start). False
// with a reason.
bool MakeSoakArea(const std::filesystem::path& helper, const std::filesystem::path& folder, std::string* error);

// Closes what is still open of the programs and removes the folder.
void RemoveSoakArea(const std::filesystem::path& folder);

}  // namespace ovrelt::wintest
