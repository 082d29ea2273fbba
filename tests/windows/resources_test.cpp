// What Windows reads of quorrin.exe without running it: its version
// information, its icon and its manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/beside_this_test.hpp"

namespace {

using quorrin::windows_e2e::ProgramBesideThisTest;

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(Resources, VersionInformationNamesTheGameItsVersionAndItsCopyright) {
  const std::wstring exe = ProgramBesideThisTest();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  ASSERT_GT(size, 0u) << "no version information, error " << GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, L"ProductName"), L"Quorrin");
  EXPECT_EQ(VersionString(info, L"FileVersion"), QUORRIN_VERSION);
  EXPECT_EQ(VersionString(info, L"ProductVersion"), QUORRIN_VERSION);
  EXPECT_EQ(VersionString(info, L"LegalCopyright"), QUORRIN_COPYRIGHT);
  EXPECT_FALSE(VersionString(info, L"FileDescription").empty());
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"quorrin.exe");
}

TEST(Resources, AnIconAtTwoSizesAndAManifest) {
  const HMODULE exe = LoadLibraryExW(ProgramBesideThisTest().c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr) << GetLastError();
  for (const int size : {16, 32}) {
    const HICON icon = static_cast<HICON>(
        LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr) << "no icon of " << size << " pixels";
    if (icon != nullptr) DestroyIcon(icon);
  }
  const HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* text = static_cast<const char*>(LockResource(LoadResource(exe, found)));
  const std::string manifest(text, SizeofResource(exe, found));
  EXPECT_NE(manifest.find("supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\""),
            std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  FreeLibrary(exe);
}

}  // namespace
