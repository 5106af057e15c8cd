// TTreeNode: one node of a TTreeView. The view owns its nodes; a node keeps
// its object for as long as it is in the view, also when it is moved, so maps
// keyed by node pointers stay valid until Clear.
#pragma once

#include "FrameworkApi.h"
#include "base/WinApi.h"

#include <memory>
#include <string>
#include <vector>

struct _TREEITEM;

namespace fw {

class TTreeView;

class FW_API TTreeNode {
public:
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TTreeView* TreeView() const { return view; }

    std::string Text() const;
    const std::wstring& TextW() const { return text; }
    void SetText(const std::string& value);
    void SetText(const std::wstring& value);

    // nullptr for a top-level node.
    TTreeNode* Parent() const { return parent; }
    // 0 for a top-level node.
    int Level() const;
    // Place among its siblings.
    int Index() const;
    int Count() const { return static_cast<int>(children.size()); }
    bool HasChildren() const { return !children.empty(); }
    TTreeNode* Item(int index) const;
    TTreeNode* GetPrevSibling() const;
    TTreeNode* GetNextSibling() const;

    bool Selected() const;
    bool Expanded() const;
    void SetExpanded(bool value);

    void* Data() const { return data; }
    void SetData(void* value) { data = value; }

    // The system's item while the view has a window, else nullptr. It
    // changes when the node is moved.
    _TREEITEM* ItemHandle() const { return item; }

private:
    friend class TTreeView;
    // Made by TTreeView::Add and AddChild.
    TTreeNode(TTreeView* view, TTreeNode* parent, const std::wstring& text);
    const std::vector<std::unique_ptr<TTreeNode>>& Siblings() const;

    TTreeView* view;
    TTreeNode* parent;
    std::wstring text;
    std::vector<std::unique_ptr<TTreeNode>> children;
    _TREEITEM* item = nullptr;
    bool expanded = false; // while there is no window
    void* data = nullptr;
};

} // namespace fw
