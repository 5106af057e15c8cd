/*
 * Tests the tree view wrapper against the native tree control it drives. A randomised run compares
 * node links, selection and attached data with a plain model, and once a window exists also
 * compares the control's shown text. Other tests cover selection notifications, style flags,
 * rejected moves, a borderless memo, and freeing the form without selection events. The helpers
 * read the native tree back through TVM_GETNEXTITEM and TVM_GETITEMW into the same "a(b,c),d" form
 * that ModelText builds from the model.
 */
#include "TestSupport.h"

#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/Memo.h"
#include "framework/Panel.h"
#include "framework/TreeView.h"

#include <commctrl.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace fw;

namespace {

class TreeViewTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(300, 300);
        tree = new TTreeView(form);
        tree->SetBounds(8, 8, 280, 280);
    }
    void TearDown() override {
        // form is null when a test has already freed it itself.
        if (form)
            form->Free();
        FrameworkTest::TearDown();
    }

    // Wraps TVM_GETNEXTITEM: how picks root, first child or next sibling, and a null handle comes
    // back when there is none.
    static HTREEITEM Next(HWND window, HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(window, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    static std::wstring ShownText(HWND window, HTREEITEM item) {
        wchar_t buffer[128] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = buffer;
        // Longer text is cut to fit the 128-unit buffer, terminator included.
        data.cchTextMax = 128;
        SendMessageW(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        return buffer;
    }
    // The window's tree as text: "a(b,c),d".
    static std::wstring ShownTree(HWND window, HTREEITEM first) {
        std::wstring out;
        // Walks siblings in order and recurses into each first child. For example, Alpha with
        // child Find followed by Beta reads "Alpha(Find),Beta".
        for (HTREEITEM item = first; item; item = Next(window, item, TVGN_NEXT)) {
            if (!out.empty())
                out += L",";
            out += ShownText(window, item);
            if (HTREEITEM child = Next(window, item, TVGN_CHILD))
                out += L"(" + ShownTree(window, child) + L")";
        }
        return out;
    }
    std::wstring Shown() {
        return ShownTree(tree->Handle(), Next(tree->Handle(), nullptr, TVGN_ROOT));
    }

    TForm* form = nullptr;
    TTreeView* tree = nullptr;
};

// The model: each node's expected text and children, beside the node object.
struct ModelNode {
    std::wstring text;
    // The node the tree returned when this entry was added; it is compared by identity.
    TTreeNode* node;
    std::vector<ModelNode> children;
};

// Builds the same text form as ShownTree, so the two strings compare directly. A node without
// children gets no parentheses.
std::wstring ModelText(const std::vector<ModelNode>& nodes) {
    std::wstring out;
    for (const ModelNode& m : nodes) {
        if (!out.empty())
            out += L",";
        out += m.text;
        if (!m.children.empty())
            out += L"(" + ModelText(m.children) + L")";
    }
    return out;
}

// ASSERT_EQ only returns from the current call, so a mismatch deep in the tree ends that branch
// while the outer loops carry on. The failure is still recorded for the test.
void CheckLinks(const std::vector<ModelNode>& nodes, TTreeNode* parent, int level) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        TTreeNode* n = nodes[i].node;
        ASSERT_EQ(n->TextW(), nodes[i].text);
        ASSERT_EQ(n->Parent(), parent);
        ASSERT_EQ(n->Level(), level);
        ASSERT_EQ(n->Index(), static_cast<int>(i));
        ASSERT_EQ(n->GetPrevSibling(), i == 0 ? nullptr : nodes[i - 1].node);
        ASSERT_EQ(n->GetNextSibling(), i + 1 == nodes.size() ? nullptr : nodes[i + 1].node);
        ASSERT_EQ(n->Count(), static_cast<int>(nodes[i].children.size()));
        for (size_t c = 0; c < nodes[i].children.size(); ++c)
            ASSERT_EQ(n->Item(static_cast<int>(c)), nodes[i].children[c].node);
        CheckLinks(nodes[i].children, n, level + 1);
    }
}

// Appends pointers in pre-order into the model's vectors. Any change to those vectors can
// invalidate them, so the list is rebuilt every step.
void CollectModel(std::vector<ModelNode>& nodes, std::vector<ModelNode*>& out) {
    for (ModelNode& m : nodes) {
        out.push_back(&m);
        CollectModel(m.children, out);
    }
}

} // namespace

// Adds, moves, renames, selections and clears in random order against a
// model. A map keyed by the node objects must keep finding every node after
// its moves; the window is made part-way.
TEST_F(TreeViewTest, RandomEditsAndMovesKeepNodesAndWindowEqualToAModel) {
    // A fixed seed makes every run take the same steps, and the trace prints it with the step
    // number.
    const unsigned seed = 5108u;
    std::mt19937 random(seed);
    // pick(n) yields 0 to n-1 from the generator's output modulo n.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<ModelNode> model;
    std::map<TTreeNode*, int> keyed;
    int nextId = 0;
    TTreeNode* selected = nullptr;
    auto name = [&]() { return L"n" + std::to_wstring(nextId); };

    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        // From step 40 on the tree has a parent, and later steps also compare the window.
        if (step == 40)
            tree->SetParent(form);
        std::vector<ModelNode*> all;
        CollectModel(model, all);
        // An empty model allows only op 0, a top-level add. Otherwise ops 0 to 6 are equally
        // likely, and op 6 becomes a clear one time in ten and a full expand otherwise.
        int op = pick(all.empty() ? 1 : 7);
        if (op == 0 || op == 1) {
            std::wstring text = name();
            TTreeNode* node;
            if (op == 0 || all.empty()) {
                node = tree->Add(text);
                model.push_back(ModelNode{text, node, {}});
            } else {
                ModelNode* parent = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
                node = tree->AddChild(parent->node, text);
                parent->children.push_back(ModelNode{text, node, {}});
            }
            // The id is stored both as the node's data and as the map's value for the node
            // pointer. Later steps check that the two still agree after moves.
            node->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(nextId)));
            keyed[node] = nextId++;
        } else if (op == 2 || op == 3) {
            int from = pick(static_cast<int>(model.size()));
            // to may equal the size, which makes before null and sends the node to the end. With
            // three top nodes, from 0 and to 3 moves the first node after the last.
            int to = pick(static_cast<int>(model.size()) + 1); // size: the end
            TTreeNode* node = model[static_cast<size_t>(from)].node;
            TTreeNode* before =
                to < static_cast<int>(model.size()) ? model[static_cast<size_t>(to)].node : nullptr;
            tree->MoveNode(node, before);
            // A node moved before itself stays put, so the model is left alone. Otherwise the
            // entry is erased and reinserted at the index of before, or at the end when before is
            // null. For [A,B,C], moving A before C gives [B,C], finds C at 1, and inserts to give
            // [B,A,C].
            if (node != before) {
                ModelNode moved = model[static_cast<size_t>(from)];
                model.erase(model.begin() + from);
                int at = static_cast<int>(model.size());
                for (size_t i = 0; i < model.size(); ++i)
                    if (model[i].node == before)
                        at = static_cast<int>(i);
                model.insert(model.begin() + at, moved);
            }
        } else if (op == 4) {
            ModelNode* m = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
            // Each rename appends a non-ASCII character, so wide text must survive SetText and the
            // window.
            m->text += L"\u00E9";
            m->node->SetText(m->text);
        } else if (op == 5) {
            // The extra index past the end selects nothing.
            int i = pick(static_cast<int>(all.size()) + 1);
            selected =
                i < static_cast<int>(all.size()) ? all[static_cast<size_t>(i)]->node : nullptr;
            tree->SetSelected(selected);
        } else if (pick(10) == 0) {
            tree->Clear();
            model.clear();
            keyed.clear();
            selected = nullptr;
        } else {
            tree->FullExpand();
        }

        // After every step the tree must match the model in top-level order, all links, the
        // selection, and each node's data.
        ASSERT_EQ(tree->TopLevelCount(), static_cast<int>(model.size()));
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(tree->TopLevelNode(static_cast<int>(i)), model[i].node);
        CheckLinks(model, nullptr, 0);
        ASSERT_EQ(tree->Selected(), selected);
        std::vector<ModelNode*> now;
        CollectModel(model, now);
        ASSERT_EQ(keyed.size(), now.size());
        for (ModelNode* m : now)
            ASSERT_EQ(keyed.at(m->node), reinterpret_cast<intptr_t>(m->node->Data()));
        // The native control's text is compared only while a window exists.
        if (tree->HandleAllocated()) {
            ASSERT_EQ(Shown(), ModelText(model));
        }
    }
}

TEST_F(TreeViewTest, SelectionChangesAreReportedButMovesAreNot) {
    tree->SetParent(form);
    TTreeNode* alpha = tree->Add("Alpha");
    TTreeNode* find = tree->AddChild(alpha, "Find");
    TTreeNode* beta = tree->Add("Beta");
    tree->FullExpand();
    EXPECT_TRUE(alpha->Expanded());
    form->Show();
    std::vector<TTreeNode*> changes;
    tree->OnChange = [&](TObject* sender, TTreeNode* node) {
        EXPECT_EQ(sender, tree);
        changes.push_back(node);
    };

    // A click by the user.
    RECT r{};
    HTREEITEM item = beta->ItemHandle();
    memcpy(&r, &item, sizeof item); // the item goes in, its rectangle comes out
    SendMessageW(tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    // The point is two pixels into the item's text rectangle and halfway down it, so the click
    // lands on the label.
    LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
    PostMessageW(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(tree->Handle(), WM_LBUTTONUP, 0, at);
    // The button messages were posted, so pumping delivers them through the queue like a real
    // click.
    Pump();
    EXPECT_EQ(tree->Selected(), beta);
    EXPECT_EQ(changes, std::vector<TTreeNode*>{beta});

    // From code, and by a key.
    tree->SetSelected(find);
    tree->SetFocus();
    PressKey(tree->Handle(), VK_UP);
    // SetSelected reports find, and Up from find moves to its parent, alpha, adding a third
    // change.
    EXPECT_EQ(changes, (std::vector<TTreeNode*>{beta, find, alpha}));
    EXPECT_TRUE(alpha->Selected());

    // Moving the selected node (with its child and its expanded state)
    // keeps it selected and tells nobody.
    changes.clear();
    // A null target places alpha at the end of the top level.
    tree->MoveNode(alpha, nullptr);
    EXPECT_EQ(tree->Selected(), alpha);
    EXPECT_TRUE(alpha->Expanded());
    EXPECT_EQ(find->Parent(), alpha);
    EXPECT_EQ(Shown(), L"Beta,Alpha(Find)");
    tree->MoveNode(alpha, beta);
    EXPECT_EQ(Shown(), L"Alpha(Find),Beta");
    EXPECT_TRUE(changes.empty());

    tree->Clear();
    // Clear reports exactly one change, to no selection.
    EXPECT_EQ(changes, std::vector<TTreeNode*>{nullptr});
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(Shown(), L"");
}

TEST_F(TreeViewTest, ReadOnlyAndSelectionKeptVisible) {
    tree->SetHideSelection(false);
    tree->SetParent(form);
    TTreeNode* node = tree->Add("Alpha");
    LONG style = GetWindowLongW(tree->Handle(), GWL_STYLE);
    // SetHideSelection(false) shows as TVS_SHOWSELALWAYS, and the style has no TVS_EDITLABELS.
    EXPECT_TRUE(style & TVS_SHOWSELALWAYS);
    EXPECT_FALSE(style & TVS_EDITLABELS);
    tree->SetFocus();
    // TVM_EDITLABELW returns a null edit handle when in-place editing is off.
    EXPECT_EQ(SendMessageW(tree->Handle(), TVM_EDITLABELW, 0,
                           reinterpret_cast<LPARAM>(node->ItemHandle())),
              0)
        << "no editing in place";
    tree->SetHideSelection(true);
    EXPECT_FALSE(GetWindowLongW(tree->Handle(), GWL_STYLE) & TVS_SHOWSELALWAYS);
}

TEST_F(TreeViewTest, NodesOfAnotherTreeAndChildrenDoNotMove) {
    // A second tree on the stack supplies a node that this tree must reject.
    TTreeView other(nullptr);
    TTreeNode* foreign = other.Add("x");
    TTreeNode* a = tree->Add("a");
    TTreeNode* child = tree->AddChild(a, "c");
    TTreeNode* b = tree->Add("b");
    EXPECT_THROW(tree->AddChild(foreign, "y"), Exception);
    EXPECT_THROW(tree->AddChild(nullptr, "y"), Exception);
    // MoveNode takes only top-level nodes of this tree, both as the node moved and as the node
    // before it.
    EXPECT_THROW(tree->MoveNode(child, b), Exception);
    EXPECT_THROW(tree->MoveNode(a, child), Exception);
    EXPECT_THROW(tree->MoveNode(foreign, nullptr), Exception);
    EXPECT_THROW(tree->SetSelected(foreign), Exception);
    // There are two top-level nodes and a has one child, so index 2 and child 1 are out of range.
    EXPECT_THROW(tree->TopLevelNode(2), Exception);
    EXPECT_THROW(a->Item(1), Exception);
    // Moving b before itself is accepted and leaves it at index 1.
    tree->MoveNode(b, b);
    EXPECT_EQ(b->Index(), 1);
}

TEST_F(TreeViewTest, MemoWithoutBorder) {
    auto* memo = new TMemo(form);
    // SetBorder(false) clears WS_EX_CLIENTEDGE on the window, and SetBorder(true) sets it again.
    memo->SetBorder(false);
    memo->SetReadOnly(true);
    memo->SetParent(form);
    EXPECT_FALSE(GetWindowLongW(memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    memo->SetBorder(true);
    EXPECT_TRUE(GetWindowLongW(memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    RECT client{};
    GetClientRect(memo->Handle(), &client);
    memo->SetBorder(false);
    RECT bare{};
    GetClientRect(memo->Handle(), &bare);
    // Dropping the edge widens the client area, so the bare right edge lies further out.
    EXPECT_GT(bare.right, client.right) << "the frame gave its room back";
}

TEST_F(TreeViewTest, ClosingTheFormTellsNoSelectionChange) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    tree->SetParent(panel);
    TTreeNode* a = tree->Add("a");
    tree->AddChild(a, "b");
    tree->Add("c");
    tree->FullExpand();
    tree->SetSelected(a->Item(0));
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    // The form is freed while a child node is selected, and OnChange must not fire during that.
    form->Free();
    // Null so that TearDown does not free the form a second time.
    form = nullptr;
    EXPECT_EQ(changes, 0);
}
