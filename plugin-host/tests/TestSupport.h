// Helpers shared by the plug-in host's tests: the fixture DLLs, temporary
// folders, files, and an encoder of menu data in both forms.
#pragma once

#include "plugin-host/CPluginMenu.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The folder of the test plug-ins (outside bin\), with a trailing backslash.
std::wstring FixtureFolder();
std::wstring FixturePath(const std::wstring& name);

using testsupport::CTempFolder;
using testsupport::FileExists;
using testsupport::RemoveTree;
using testsupport::T;
// The whole file as bytes; empty when it is missing.
std::vector<uint8_t> ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Copies fixture `name`.dll to `target` (a full path).
void CopyFixture(const std::wstring& name, const std::wstring& target);
// Replaces (or adds) resource `name` of type `type` (RCDATA unless said) of
// the library at `path`.
bool ReplaceResource(const std::wstring& path, const wchar_t* name,
                     const std::vector<uint8_t>& bytes, const wchar_t* type = RT_RCDATA);

// Menu data described abstractly and encoded in either form.
struct SItemSpec {
    uint32_t kind;
    std::wstring name;
    std::string caption;
    std::wstring subMenu;
    int checked;
};
struct SMenuSpec {
    std::wstring name;
    std::vector<SItemSpec> items;
};
// Module form: names as NUL-terminated bytes, captions as string id
// `captionId` (an id of good03menu's string table when it must resolve).
std::vector<uint8_t> EncodeMenu(const std::vector<SMenuSpec>& menus, bool moduleForm,
                                uint16_t captionId = 10);

// Full comparison: names, captions, kinds, checked flags and radio groups.
::testing::AssertionResult SameMenus(const CPluginMenu& a, const CPluginMenu& b);

// Each unit cut to a byte (the tests' texts are ASCII).
std::string Narrow(const tlib::TString& s);

// A top-level window of a class of the test's own (registered at the first
// call) whose procedure is `procedure`, placed at x, y with size w x h.
HWND MakeTestWindow(WNDPROC procedure, const wchar_t* className, const wchar_t* caption,
                    DWORD style, int x, int y, int w, int h);
