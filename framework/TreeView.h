// TTreeView: the system tree view holding TTreeNode objects. Node texts are
// never edited in place. Nodes are kept here and mirrored into the window,
// so a tree built before its window exists shows once it does.
//
// Moving: a system tree cannot move an item, so MoveNode takes the node's
// items out of the window and inserts them again at the new place. The node
// objects, their data and their expanded state stay; their item handles are
// new. A selection inside the moved part stays where it was.
//
// OnChange runs when the selected node changes, by the user or from code;
// Clear with a node selected runs it with nullptr. Moving a node runs it not.
#pragma once

#include "Control.h"
#include "TreeNode.h"

#include <functional>

namespace fw {

class TImageList;

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;

class FW_API TTreeView : public TControl {
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;

    // A new last node at the top level, or as the last child of parent.
    TTreeNode* Add(const std::string& text);
    TTreeNode* Add(const std::wstring& text);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    TTreeNode* AddChild(TTreeNode* parent, const std::wstring& text);
    void Clear();

    int TopLevelCount() const { return static_cast<int>(roots.size()); }
    TTreeNode* TopLevelNode(int index) const;

    // Moves a top-level node before another top-level node, or to the end
    // when before is nullptr.
    void MoveNode(TTreeNode* node, TTreeNode* before);

    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    // Every node expanded.
    void FullExpand();

    // True (the default) hides the selection while the tree has no focus.
    bool HideSelection() const { return hideSelection; }
    void SetHideSelection(bool value);

    TTVChangedEvent OnChange;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void HandleDestroyed() override;
    bool NotifyMessage(NMHDR* header, LRESULT& result) override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    friend class TTreeNode;

    TTreeNode* AddNode(TTreeNode* parent, const std::wstring& text);
    void InsertWindowItems(TTreeNode* node, _TREEITEM* after);
    void ForgetItems(TTreeNode* node);
    void ShowText(TTreeNode* node);
    bool WindowExpanded(const TTreeNode* node) const;
    void RecordExpanded(TTreeNode* node);
    bool IsInView(const TTreeNode* node) const;

    std::vector<std::unique_ptr<TTreeNode>> roots;
    TTreeNode* selected = nullptr; // while there is no window
    bool hideSelection = true;
    // The window is being filled or rearranged, or it is going: its notices
    // are not the user's.
    bool filling = false;
    bool windowGoing = false;
};

} // namespace fw
