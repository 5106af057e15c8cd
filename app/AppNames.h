// The names that tell the editor and the administrator build apart. Both
// programs are built from the same sources; only AppNamesBuild.cpp is
// compiled with the switch QB_ADMIN_BUILD, once into each program, and
// everything else asks Names() at run time. So the two builds can run side by
// side, each as a single instance of its own.
#pragma once

namespace qb {

struct SAppNames {
    bool Admin;                   // the administrator build
    const char* Title;            // the running instance's application title
    const wchar_t* TitleW;        // the same, for FindWindow
    const wchar_t* Mutex;         // the single-instance mutex
    const char* BoxCaption;       // caption of the program's message boxes
    const wchar_t* MessageWindow; // class of the message-only window
    const char* CaptionSuffix;    // after a document window's name
    const wchar_t* RecentFile;    // the recent-documents list in the data folder
};

// The starting title, the same in both builds: a starting process never
// carries a running instance's title while it looks for it.
constexpr const char* StartingTitle = "New Quillbox 0.3";

constexpr SAppNames EditorNames = {
    false,           "Quillbox 0.3",
    L"Quillbox 0.3", L"Quillbox 0.3 mutex",
    "Quillbox",      L"Quillbox 0.3 Message Window",
    " - Quillbox",   L"RecentDocuments.dat",
};

constexpr SAppNames AdminNames = {
    true,
    "Quillbox 0.3 Admin",
    L"Quillbox 0.3 Admin",
    L"Quillbox 0.3 Admin mutex",
    "Admin Quillbox",
    L"Quillbox 0.3 Admin Message Window",
    " - Admin Quillbox",
    L"RecentDocumentsAdmin.dat",
};

// The names of this program (defined in AppNamesBuild.cpp).
const SAppNames& Names();

} // namespace qb
