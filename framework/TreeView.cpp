/*
 * Mirrors a tree of TTreeNode objects into a system tree-view window; the view owns the nodes
 * through roots and through each node's children. Each window item carries its node pointer in
 * lParam, and each node holds its item handle. InitializeWnd inserts the whole tree when the
 * window is made, and HandleDestroyed clears the handles. Before a window exists the selection
 * lives in the selected field; afterwards it lives only in the window. The filling and windowGoing
 * flags keep OnChange from firing for selection changes caused by inserting, deleting or
 * destroying items.
 */
#include "TreeView.h"

#include "CommonControls.h"
#include "Exception.h"
#include "FlagScope.h"
#include "Screen.h"
#include "Strings.h"

#include <commctrl.h>

#include <algorithm>

namespace fw {

TTreeView::TTreeView(TComponent* owner) : TControl(owner) {
    InitCommonControlClasses(ICC_TREEVIEW_CLASSES);
    width = ScaleX(121);
    height = ScaleY(97);
    SetColor(clWindow);
    SetTabStop(true);
}

TTreeView::~TTreeView() {
    // The window's last notices must not meet half-destroyed nodes.
    SetDestroying();
    // The handle is destroyed while roots are still whole. The destroying flag set just before
    // makes NotifyMessage ignore the notices that destruction sends.
    DestroyHandle();
}

void TTreeView::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = WC_TREEVIEWW;
    params.SystemClass = true;
    params.Style |= TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS;
    // Without TVS_SHOWSELALWAYS, the selection is not shown while the tree lacks the focus.
    if (!hideSelection)
        params.Style |= TVS_SHOWSELALWAYS;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::InitializeWnd() {
    // Inserting and selecting items raises TVN_SELCHANGED, which filling keeps from reaching
    // OnChange.
    TFlagScope scope(filling);
    for (auto& root : roots)
        InsertWindowItems(root.get(), TVI_LAST);
    // A selection made before the window existed is moved into it. The field is then cleared,
    // since Selected asks the window from now on.
    if (selected)
        SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(selected->item));
    selected = nullptr;
}

void TTreeView::HandleDestroyed() {
    for (auto& root : roots)
        ForgetItems(root.get());
    // Reset here so that a later window reports selection changes again.
    windowGoing = false;
    TControl::HandleDestroyed();
}

void TTreeView::Dispatch(TMessage& message) {
    // The window empties itself as it goes, which may move the selection.
    if (message.Msg == WM_DESTROY)
        windowGoing = true;
    TControl::Dispatch(message);
}

void TTreeView::SetHideSelection(bool value) {
    hideSelection = value;
    SetWindowStyle(TVS_SHOWSELALWAYS, !value);
    Invalidate();
}

// --- nodes -----------------------------------------------------------------------

TTreeNode* TTreeView::Add(const std::string& text) {
    return AddNode(nullptr, AnsiToWide(text));
}

TTreeNode* TTreeView::Add(const std::wstring& text) {
    return AddNode(nullptr, text);
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
    return AddChild(parent, AnsiToWide(text));
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::wstring& text) {
    if (!IsInView(parent))
        throw Exception("TTreeView::AddChild() - The parent is not a node of this tree");
    return AddNode(parent, text);
}

TTreeNode* TTreeView::AddNode(TTreeNode* parent, const std::wstring& text) {
    auto& siblings = parent ? parent->children : roots;
    // The node constructor is private, so the view, as a friend, makes the node with new.
    siblings.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, text)));
    TTreeNode* node = siblings.back().get();
    if (HandleAllocated()) {
        TFlagScope scope(filling);
        try {
            InsertWindowItems(node, TVI_LAST);
        } catch (...) {
            // If the window refuses the item, the node is dropped again so the tree and the window
            // stay matched.
            siblings.pop_back();
            throw;
        }
    }
    return node;
}

TTreeNode* TTreeView::TopLevelNode(int index) const {
    if (index < 0 || index >= TopLevelCount())
        throw Exception("TTreeView::TopLevelNode() - Node index out of bounds");
    return roots[static_cast<size_t>(index)].get();
}

bool TTreeView::IsInView(const TTreeNode* node) const {
    return node && node->view == this;
}

void TTreeView::Clear() {
    // The old selection is read first, so OnChange runs once, with nullptr, and only if something
    // was selected.
    TTreeNode* old = Selected();
    {
        TFlagScope scope(filling);
        if (HandleAllocated())
            SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        roots.clear();
        selected = nullptr;
    }
    if (old && OnChange)
        OnChange(this, nullptr);
}

// --- the window's items ----------------------------------------------------------

void TTreeView::InsertWindowItems(TTreeNode* node, HTREEITEM after) {
    TVINSERTSTRUCTW insert{};
    // Parents are inserted before their children, so a shown parent's item is already known here.
    insert.hParent = node->parent ? node->parent->item : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(node->text.c_str());
    // lParam holds the node pointer, which Selected and TVN_SELCHANGED turn back into a node.
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    node->item = reinterpret_cast<HTREEITEM>(
        SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!node->item)
        throw Exception("TTreeView::Add() - TVM_INSERTITEM failed");
    for (auto& child : node->children)
        InsertWindowItems(child.get(), TVI_LAST);
    // Expansion is applied after the children exist; a node without children is left as it is.
    if (node->expanded && node->HasChildren())
        SendMessageW(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node->item));
}

void TTreeView::ForgetItems(TTreeNode* node) {
    node->item = nullptr;
    for (auto& child : node->children)
        ForgetItems(child.get());
}

void TTreeView::RecordExpanded(TTreeNode* node) {
    // The state is read from the window before the items are deleted, so a moved subtree comes
    // back expanded as it was.
    if (node->item)
        node->expanded = WindowExpanded(node);
    for (auto& child : node->children)
        RecordExpanded(child.get());
}

bool TTreeView::WindowExpanded(const TTreeNode* node) const {
    UINT state =
        static_cast<UINT>(SendMessageW(const_cast<TTreeView*>(this)->Handle(), TVM_GETITEMSTATE,
                                       reinterpret_cast<WPARAM>(node->item), TVIS_EXPANDED));
    return (state & TVIS_EXPANDED) != 0;
}

void TTreeView::ShowText(TTreeNode* node) {
    if (!node->item || !HandleAllocated())
        return;
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = node->item;
    item.pszText = const_cast<wchar_t*>(node->text.c_str());
    SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeView::FullExpand() {
    struct Walk {
        static void Expand(TTreeNode* node) {
            // SetExpanded stores the state in every node, so a tree with no window opens fully
            // when its window is made.
            node->SetExpanded(true);
            for (int i = 0; i < node->Count(); ++i)
                Expand(node->Item(i));
        }
    };
    for (auto& root : roots)
        Walk::Expand(root.get());
}

// --- moving ----------------------------------------------------------------------

void TTreeView::MoveNode(TTreeNode* node, TTreeNode* before) {
    // Only top-level nodes of this view move. Each goes either before another top-level node or,
    // when before is null, to the end.
    if (!IsInView(node) || node->parent || (before && (!IsInView(before) || before->parent)))
        throw Exception("TTreeView::MoveNode() - Only top-level nodes of this tree move");
    if (node == before)
        return;
    TTreeNode* keep = Selected();
    bool shown = HandleAllocated() && node->item;
    TFlagScope scope(filling);
    if (shown) {
        // Deleting the item loses the expanded states of its subtree, so they are recorded first
        // and applied again by InsertWindowItems.
        RecordExpanded(node);
        SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item));
        ForgetItems(node);
    }
    // node's index is taken before the erase, and before's index after it, so the removal is
    // already counted. With four roots A, B, C and D, moving A before D gives B, C, A, D.
    auto from = roots.begin() + node->Index();
    std::unique_ptr<TTreeNode> owned = std::move(*from);
    roots.erase(from);
    size_t to = before ? static_cast<size_t>(before->Index()) : roots.size();
    roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(to), std::move(owned));
    if (shown) {
        // The new items go right after the item of the root now in front, or first when to is 0.
        InsertWindowItems(node, to == 0 ? TVI_FIRST : roots[to - 1]->item);
        // Deleting the item may have moved or cleared the selection, so the selection held before
        // the move is restored; filling keeps this from reaching OnChange.
        if (Selected() != keep)
            SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET,
                         reinterpret_cast<LPARAM>(keep ? keep->item : nullptr));
    }
}

// --- selection -------------------------------------------------------------------

TTreeNode* TTreeView::Selected() const {
    // Without a window the stored field answers; with one, the window is the only record.
    if (!HandleAllocated())
        return selected;
    HWND window = const_cast<TTreeView*>(this)->Handle();
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return nullptr;
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    // If the item cannot be read, the result is nullptr.
    if (!SendMessageW(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data)))
        return nullptr;
    return reinterpret_cast<TTreeNode*>(data.lParam);
}

void TTreeView::SetSelected(TTreeNode* node) {
    if (node && !IsInView(node))
        throw Exception("TTreeView::SetSelected() - The node is not a node of this tree");
    if (!HandleAllocated()) {
        // Without a window there is no notice, so OnChange runs here, and only for a real change.
        if (node != selected) {
            selected = node;
            if (OnChange)
                OnChange(this, node);
        }
        return;
    }
    // The window reports the change (TVN_SELCHANGED), which runs OnChange.
    SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(node ? node->item : nullptr));
}

bool TTreeView::NotifyMessage(NMHDR* header, LRESULT& result) {
    // Once destruction has started, notices are passed on unhandled, so OnChange never sees nodes
    // being torn down.
    if (Destroying())
        return false;
    switch (header->code) {
    case TVN_SELCHANGEDW:
    // Both the W and A codes are accepted; itemNew.lParam sits at the same place in both
    // structures.
    case TVN_SELCHANGEDA:
        if (!filling && !windowGoing && OnChange) {
            auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
            OnChange(this, reinterpret_cast<TTreeNode*>(change->itemNew.lParam));
        }
        return false;
    case TVN_BEGINLABELEDITW:
    case TVN_BEGINLABELEDITA:
        // Returning TRUE for this notice cancels the in-place edit of the label.
        result = TRUE; // never edited in place
        return true;
    default:
        return false;
    }
}

} // namespace fw
