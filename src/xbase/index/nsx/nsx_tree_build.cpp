#include "xbase/index/nsx/nsx_tree.h"

#include "xbase/error.h"

namespace xbase::nsx {

// Streams sorted entries into pages the way bulk builds lay them out: each leaf filled until
// the next entry does not fit, that entry going up as the separator to the next leaf; a branch
// written when full, the next key going one level higher.
class NsxTree::Builder {
  public:
    Builder(NsxTree& tree, int recnoWidth) : t_(tree) { leaf_.recnoWidth = recnoWidth; }

    void add(const KeyEntry& e) {
        const std::string* prev = !leaf_.entries.empty() ? &leaf_.entries.back().key
                                  : leafPrevious_        ? &*leafPrevious_
                                                         : nullptr;
        const auto size =
            static_cast<std::size_t>(leafEntryBytes(t_.format_, e, prev, leaf_.recnoWidth));
        if (kLeafHeader + leafBytes_ + size <= kPageSize) {
            leaf_.entries.push_back(e);
            leafBytes_ += size;
            return;
        }
        lastLeafPage_ = write(leaf_, leafPrevious_, false);
        lastLeaf_ = leaf_;
        lastLeafPrevious_ = leafPrevious_;
        pushChild(0, lastLeafPage_);
        pushKey(0, e);
        leaf_.entries.clear();
        leafPrevious_ = e.key;
        leafBytes_ = 0;
    }

    PageId finish() {
        if (branches_.empty())
            return write(leaf_, leafPrevious_, true);
        if (leaf_.entries.empty()) {
            // The final entry went up and left the last leaf empty: it comes back down and the
            // entry before it (the end of the previous leaf) takes its place above.
            KeyEntry& above = branches_[lastUpLevel_].entries.back();
            const KeyEntry final = above;
            above = lastLeaf_.entries.back();
            lastLeaf_.entries.pop_back();
            rewrite(lastLeafPage_, lastLeaf_, lastLeafPrevious_);
            leaf_.entries.push_back(final);
            leafPrevious_ = above.key;
        }
        pushChild(0, write(leaf_, leafPrevious_, false));
        for (std::size_t j = 0;; ++j) {
            const bool top = j + 1 == branches_.size();
            const PageId page = write(branches_[j], std::nullopt, top);
            if (top)
                return page;
            pushChild(j + 1, page);
        }
    }

  private:
    void pushChild(std::size_t level, PageId page) {
        if (level == branches_.size()) {
            branches_.emplace_back();
            branches_.back().leaf = false;
        }
        branches_[level].children.push_back(page);
    }

    void pushKey(std::size_t level, const KeyEntry& key) {
        NsxNode& branch = branches_[level];
        if (branch.entries.size() < branchCapacity(t_.format_.keyLength)) {
            branch.entries.push_back(key);
            lastUpLevel_ = level;
            return;
        }
        const PageId page = write(branch, std::nullopt, false);
        branch.entries.clear();
        branch.children.clear();
        pushChild(level + 1, page);
        pushKey(level + 1, key);
    }

    PageId write(const NsxNode& node, const std::optional<std::string>& previous, bool root) {
        const PageId page = t_.allocator_.allocate();
        auto bytes = encodePage(t_.format_, node, root, previous);
        if (!bytes)
            throw Error(t_.format_.path, "internal error: a built index page overflowed");
        t_.put(page, std::move(*bytes), false);
        // The pages of a build are new and unreachable until the root is stored: they may go
        // to the file whenever many have piled up.
        if (t_.held_.size() >= kMaxHeldPages)
            t_.flushHeld();
        return page;
    }

    void rewrite(PageId page, const NsxNode& node, const std::optional<std::string>& previous) {
        auto bytes = encodePage(t_.format_, node, false, previous);
        t_.put(page, std::move(*bytes), false);
    }

    NsxTree& t_;
    NsxNode leaf_;
    std::optional<std::string> leafPrevious_;
    std::size_t leafBytes_ = 0;
    std::vector<NsxNode> branches_;
    PageId lastLeafPage_ = kNoPage;
    NsxNode lastLeaf_;
    std::optional<std::string> lastLeafPrevious_;
    std::size_t lastUpLevel_ = 0;
};

void NsxTree::build(const SortedEntries& sorted, std::uint32_t maxRecno,
                    const ProgressFn& progress) {
    releaseAll();
    // The pages are held back while the tree grows and go to the file in large runs once it is
    // complete (in write-back mode with the tree's other held pages).
    const bool writeBack = writeBack_;
    writeBack_ = true;
    try {
        Builder builder(*this, recnoWidthFor(maxRecno));
        int reported = -1;
        KeyEntry e;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            sorted.get(i, e);
            builder.add(e);
            const int percent = static_cast<int>(i * 100 / sorted.size());
            if (progress && percent != reported)
                progress(reported = percent);
        }
        root_ = builder.finish();
    } catch (...) {
        writeBack_ = writeBack;
        throw;
    }
    writeBack_ = writeBack;
    if (!writeBack_)
        flush();
    forgetPages();
    if (progress)
        progress(100);
}

}  // namespace xbase::nsx
