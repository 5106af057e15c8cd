#include "app/forms/CModalScope.h"

#include "app/CDocument.h"
#include "app/forms/TForm1.h"

#include <map>

namespace {

struct SWindowScopes {
    int depth = 0;
    bool closeAsked = false;
};

// The windows with a scope; a window leaves when its last scope ends.
std::map<const TForm1*, SWindowScopes>& Windows() {
    static std::map<const TForm1*, SWindowScopes> windows;
    return windows;
}

} // namespace

CModalScope::CModalScope(TForm1* form) : form(form) {
    ++Windows()[form].depth;
}

CModalScope::~CModalScope() {
    auto it = Windows().find(form);
    if (it == Windows().end() || --it->second.depth > 0)
        return;
    const bool closeAsked = it->second.closeAsked;
    Windows().erase(it);
    // A window that has closed meanwhile (its own close) has nothing left
    // to do.
    if (!form->Document || !form->HandleAllocated())
        return;
    if (form->Document->HasPendingFileChangeAction())
        PostMessageW(form->Handle(), WM_QB_FILE_CHANGE_ACTION, 0, 0);
    if (closeAsked)
        PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
}

bool CModalScope::IsActive(const TForm1* form) {
    return form && Windows().count(form) > 0;
}

bool CModalScope::DeferClose(const TForm1* form) {
    auto it = Windows().find(form);
    if (it == Windows().end())
        return false;
    it->second.closeAsked = true;
    return true;
}

fw::TNotifyEvent CModalScope::Command(TForm1* form, void (TForm1::*handler)(fw::TObject*)) {
    return [form, handler](fw::TObject* sender) {
        CModalScope scope(form);
        (form->*handler)(sender);
    };
}
