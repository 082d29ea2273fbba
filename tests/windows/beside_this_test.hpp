// quorrin.exe is built beside the Windows tests that start or read it.
#pragma once

#include <windows.h>

#include <string>

namespace quorrin::windows_e2e {

inline std::wstring ProgramBesideThisTest() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, n);
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"quorrin.exe";
}

}  // namespace quorrin::windows_e2e
