// CModalScope: a document window's own code that may wait in a modal loop:
// a command of one of its menus (the Save As, Open or Options dialog, a
// question box of a save, a plug-in's dialog), its close question, a reload
// with its boxes.
//
// A dialog's message loop serves the program's other windows as well, the
// file-changed dialog among them. An action chosen there for this very
// document must neither close the window nor replace its text under the
// code that waits for the dialog: while a scope of the window lives, its
// document counts as busy (CDocument::IsBusy) and keeps the action, as it
// does while it is being saved. A close asked by a message meanwhile
// (another program's WM_CLOSE) waits likewise. When the window's last scope
// ends, what waited is posted to the window (WM_QB_FILE_CHANGE_ACTION, then
// WM_CLOSE) and so runs once the code that waited has returned.
//
// Scopes nest; they are counted per window.
#pragma once

#include "framework/Event.h"

class TForm1;

class CModalScope {
public:
    explicit CModalScope(TForm1* form);
    ~CModalScope();
    CModalScope(const CModalScope&) = delete;
    CModalScope& operator=(const CModalScope&) = delete;

    // A scope of this window lives.
    static bool IsActive(const TForm1* form);
    // While a scope of the window lives: remembers a close for the end of
    // its last scope and returns true. False otherwise.
    static bool DeferClose(const TForm1* form);
    // The handler of one of the window's menu items, run inside a scope.
    static fw::TNotifyEvent Command(TForm1* form, void (TForm1::*handler)(fw::TObject*));

private:
    TForm1* const form;
};
