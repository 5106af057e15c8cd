/*
 * Finds a node's place in the tree by walking parent links and the sibling vectors that own the
 * nodes, which are either the parent's children or the view's roots. Text is kept in UTF-16 and is
 * pushed to the window through the view. While the node has an item, the expanded state is read
 * from the window; otherwise it comes from the field.
 */
#include "TreeNode.h"

#include "Exception.h"
#include "Strings.h"
#include "TreeView.h"

#include <commctrl.h>

namespace fw {

TTreeNode::TTreeNode(TTreeView* view, TTreeNode* parent, const std::wstring& text)
    : view(view), parent(parent), text(text) {}

TTreeNode::~TTreeNode() = default;

std::string TTreeNode::Text() const {
    return WideToAnsi(text);
}

void TTreeNode::SetText(const std::string& value) {
    SetText(AnsiToWide(value));
}

void TTreeNode::SetText(const std::wstring& value) {
    text = value;
    view->ShowText(this);
}

int TTreeNode::Level() const {
    int level = 0;
    // Counts parent links, so a child of a top-level node has level 1.
    for (const TTreeNode* p = parent; p; p = p->parent)
        ++level;
    return level;
}

const std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
    return parent ? parent->children : view->roots;
}

int TTreeNode::Index() const {
    const auto& siblings = Siblings();
    // A linear search, so Index and the sibling lookups take time in proportion to the number of
    // siblings.
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("TTreeNode::Item() - Node index out of bounds");
    return children[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    int index = Index();
    return index > 0 ? Siblings()[static_cast<size_t>(index) - 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    const auto& siblings = Siblings();
    size_t next = static_cast<size_t>(Index()) + 1;
    // For the last sibling, next equals the size and the result is nullptr.
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

bool TTreeNode::Selected() const {
    return view->Selected() == this;
}

bool TTreeNode::Expanded() const {
    return item ? view->WindowExpanded(this) : expanded;
}

void TTreeNode::SetExpanded(bool value) {
    // Without an item only the field changes; InsertWindowItems expands the node when its items
    // are made.
    expanded = value;
    if (item)
        SendMessageW(view->Handle(), TVM_EXPAND, value ? TVE_EXPAND : TVE_COLLAPSE,
                     reinterpret_cast<LPARAM>(item));
}

} // namespace fw
