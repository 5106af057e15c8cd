// The hostile test plug-in (plugins/Hostile.c, told where to fault by
// QB_HOSTILE) over the real host: a fresh copy of it per test, and what every
// fault test checks afterwards.
#pragma once

#include "SaveFixture.h"

#include "plugin-host/InvalidReason.h"

#include <thread>

// QB_HOSTILE for one test.
class CHostile {
public:
    explicit CHostile(const char* place) { Set(place); }
    ~CHostile() { Set(nullptr); }
    static void Set(const char* place) { SetEnvironmentVariableA("QB_HOSTILE", place); }
};

class PluginFaultTest : public SaveTest {
public:
    // The hostile plug-in under a name of its own (a library that faulted
    // stays loaded, so every test loads a fresh copy), and c03 beside it.
    CPluginInstance* StartHostile(const std::wstring& fixture) {
        Install(L"c03", L"c03");
        name = fixture + std::to_wstring(++copies);
        return Start(fixture, name);
    }
    // Invalid for a run-time error, disabled, and known to have faulted.
    void ExpectDisabledForGood(CPluginInstance* plugin, uint32_t reason = REASON_RUNTIME_ERROR) {
        EXPECT_TRUE(plugin->IsInvalid());
        EXPECT_EQ(reason, plugin->IsInvalid() ? plugin->GetInvalidReason() : 0u);
        EXPECT_FALSE(plugin->IsEnabled());
        EXPECT_TRUE(plugin->HasFaulted());
        EXPECT_FALSE(plugin->HasModule());
        std::wstring path = PluginsFolder() + name + L".dll";
        EXPECT_NE(nullptr, GetModuleHandleW(path.c_str())) << "the library is not freed";
        // A rescan does not examine it again: still invalid, nothing called.
        size_t calls = Log("hostile").size();
        CHostile::Set(nullptr);
        {
            CPluginUpdateBlock block(*handler);
            handler->Refresh(true);
        }
        EXPECT_TRUE(plugin->IsInvalid());
        EXPECT_EQ(calls, Log("hostile").size());
    }
    // Another plug-in still runs on the document, which is still usable.
    void ExpectHostCarriesOn(CDocument* document, const std::wstring& text) {
        EXPECT_EQ(text, Text(document));
        EXPECT_FALSE(Editor(document)->IsModifyBlock());
        EXPECT_FALSE(access.documents[document].busy);
        CPluginInstance* other = Plugin(*handler, L"c03");
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(PLUGIN_DONE, other->MenuCommand(document));
        EXPECT_TRUE(other->IsEnabled());
        // A thread still starts and ends (no loader lock left held).
        std::thread([] {}).join();
    }

    // c03's menu command shows a message box through the host (a nested
    // loop of its call); `returned` is set once the box returned.
    static void ScriptBoxInC03Command(bool* returned) {
        hookScript = [returned](const SQbTestCall& call) {
            if (std::string(call.plugin) == "c03" && IsEvent(call, deMenuCommand)) {
                CallMessageBox(call.functions, call.handle, S(L"Working..."), MB_OK);
                if (returned)
                    *returned = true;
            }
            return 0;
        };
    }

    std::wstring name;
    inline static int copies = 0;
};
