// The application's dialogs that are not a document's own: Options.
#include "app/CQBApp.h"

#include "app/CDocument.h"
#include "app/forms/TForm1.h"
#include "app/forms/TOptionsForm.h"
#include "framework/Application.h"

#include <memory>

namespace {

class COptionsSite : public IOptionsSite {
public:
    explicit COptionsSite(CQBApp& app) : app(app) {}
    void ClearRecentDocuments() override { app.ClearRecentDocuments(); }

private:
    CQBApp& app;
};

} // namespace

void CQBApp::ShowOptions() {
    COptionsSite site(*this);
    int result = 0;
    {
        std::unique_ptr<TOptionsForm> form(new TOptionsForm(nullptr, *RegistryOptions, site));
        result = form->ShowModal();
    }
    // OK, Cancel and the close box all end with a result: F5 is applied
    // again in every case.
    if (result != 0)
        for (int32_t i = 0; i < Documents._GetCount(); ++i)
            Documents[i]->Form->ApplyF5Shortcut();
}
