#include "IniFile.h"

// The engine is being written; these stand-ins keep the tree building.
namespace platform {

bool CIniFile::Load(const std::filesystem::path&) { return true; }
std::optional<std::u16string> CIniFile::Get(std::u16string_view, std::u16string_view, std::size_t) const { return std::nullopt; }
std::u16string CIniFile::GetString(std::u16string_view, std::u16string_view, std::u16string_view d, std::size_t) const { return std::u16string(d); }
void CIniFile::Set(std::u16string_view, std::u16string_view, std::u16string_view) {}
void CIniFile::DeleteKey(std::u16string_view, std::u16string_view) {}
void CIniFile::DeleteSection(std::u16string_view) {}
bool CIniFile::HasSection(std::u16string_view) const { return false; }
std::vector<std::u16string> CIniFile::SectionNames() const { return {}; }
bool CIniFile::Save(const std::filesystem::path&) const { return false; }

} // namespace platform
