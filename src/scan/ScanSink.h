#pragma once

#include <string_view>

#include "platform/TreeCtrl.h"

namespace tamrisk {

// What a walk produces besides the records: the tree items, the progress and the end. The window
// and the report tool each supply one, so the same walk serves both.
//
// Threading: the tree operations and AnnounceEnd are never called concurrently (the walk
// serialises them), though not always from the same thread. ShowText and ShowPosition may be
// called from several walker threads at once; an implementation that is slow or locks should drop
// calls rather than make the walk wait. `text` of InsertItem points into the scan result's name
// pool and stays valid as long as that result; the other texts only during the call.
class ScanSink {
  public:
    virtual ~ScanSink() = default;

    // Appends a child at the end of `parent`'s children (kNone: the top level).
    virtual TreeItem InsertItem(std::string_view text, TreeItem parent) = 0;
    virtual void SetItemData(TreeItem item, ItemData data) = 0;
    virtual void SetItemImage(TreeItem item, int image, int selectedImage) = 0;
    virtual void EnsureVisible(TreeItem item) = 0;
    // The folder being read.
    virtual void ShowText(std::string_view text) = 0;
    // The progress position, 0 to 100 (more when the files' clusters exceed the used space).
    virtual void ShowPosition(int position) = 0;
    // The walk has ended (finished or cancelled); called exactly once, as the last call.
    virtual void AnnounceEnd() = 0;
};

// A sink that fills a TreeCtrl and ignores the progress; the window and the report tool derive
// from it to show the progress their own way.
class TreeSink : public ScanSink {
  public:
    explicit TreeSink(TreeCtrl& tree) : m_tree(tree) {}

    TreeItem InsertItem(std::string_view text, TreeItem parent) override {
        return m_tree.InsertItem(text, parent);
    }
    void SetItemData(TreeItem item, ItemData data) override { m_tree.SetItemData(item, data); }
    void SetItemImage(TreeItem item, int image, int selectedImage) override {
        m_tree.SetItemImage(item, image, selectedImage);
    }
    void EnsureVisible(TreeItem item) override { m_tree.EnsureVisible(item); }
    void ShowText(std::string_view) override {}
    void ShowPosition(int) override {}
    void AnnounceEnd() override {}

    TreeCtrl& Tree() { return m_tree; }

  private:
    TreeCtrl& m_tree;
};

}  // namespace tamrisk
