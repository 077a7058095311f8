#pragma once
#include <windows.h>

#include <cstdint>

namespace qv::win {

// One resource of a module, found, loaded and locked (FindResourceW, LoadResource,
// SizeofResource, LockResource), released again (FreeResource) when the object goes. No data when
// the resource is missing or cannot be loaded; size 0 for an empty one.
class LoadedResource {
 public:
  LoadedResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC res = FindResourceW(module, name, type);
    m_loaded = res ? LoadResource(module, res) : nullptr;
    if (!m_loaded) return;
    m_dwSize = SizeofResource(module, res);
    m_data = static_cast<const uint8_t*>(LockResource(m_loaded));
  }
  ~LoadedResource() {
    if (m_loaded) FreeResource(m_loaded);
  }
  LoadedResource(const LoadedResource&) = delete;
  LoadedResource& operator=(const LoadedResource&) = delete;

  const uint8_t* data() const { return m_data; }
  DWORD size() const { return m_dwSize; }

 private:
  HGLOBAL m_loaded = nullptr;
  const uint8_t* m_data = nullptr;
  DWORD m_dwSize = 0;
};

}  // namespace qv::win
