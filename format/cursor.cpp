// Format control's walk through the descriptor tree, with reversion.
#include "format/tree.h"

namespace korvex::fmt {

Cursor::Cursor(const Node& root) : root_(&root) { stack_.push_back({root_, 0, 1}); }

const Node* Cursor::next() {
  while (!stack_.empty()) {
    // Group entries and exits count as steps too, so empty groups with large repeats also end
    // here.
    if (++idle_ > IDLELIMIT) return nullptr;
    Frame& f = stack_.back();
    if (f.index == f.group->kids.size()) {
      if (--f.left > 0) {
        f.index = 0;
        continue;
      }
      stack_.pop_back();
      if (stack_.empty()) return nullptr;
      ++stack_.back().index;
      continue;
    }
    const Node& n = f.group->kids[f.index];
    if (n.op == Op::Group) {
      stack_.push_back({&n, 0, n.repeat});
      continue;
    }
    // Zero means the descriptor is not yet begun: 3I5 loads 3, is returned with 2, 1 and 0 left,
    // and only then does index move on.
    if (repeatLeft_ == 0) repeatLeft_ = n.repeat;
    if (--repeatLeft_ == 0) ++f.index;
    if (isData(n.op)) idle_ = 0;
    return &n;
  }
  return nullptr;
}

void Cursor::revert() {
  stack_.clear();
  repeatLeft_ = 0;
  if (root_->revertIndex < 0) {
    stack_.push_back({root_, 0, 1});
    return;
  }
  const auto j = static_cast<std::size_t>(root_->revertIndex);
  // The root frame stays on group j itself, so that next() steps to j + 1 once the group's repeats
  // are used up.
  stack_.push_back({root_, j, 1});
  const Node& g = root_->kids[j];
  stack_.push_back({&g, 0, g.repeat});
}

}  // namespace korvex::fmt
