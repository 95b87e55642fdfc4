/*
 * Forwards edits to the mutable attributed string, counts them in a revision number, and keeps
 * both ends of the link between a text and its layout managers. The storage shares ownership of
 * its managers while they point back raw, so the two sides change together.
 */
#include "Graphics/NSTextStorage.h"

#include <algorithm>

#include "Graphics/NSLayoutManager.h"

NSTextStorage::~NSTextStorage() {
    // A manager also held elsewhere outlives the storage and must not keep a dangling pointer.
    for (const auto& m : layoutManagers_) m->textStorage_ = nullptr;
}

void NSTextStorage::setAttributedString(const NSAttributedString& text) {
    text_.setAttributedString(text);
    // Counted after the edit, so a range that raises leaves the revision alone.
    ++revision_;
}

void NSTextStorage::replaceCharactersInRangeWithAttributedString(NSRange range, const NSAttributedString& text) {
    text_.replaceCharactersInRangeWithAttributedString(range, text);
    ++revision_;
}

void NSTextStorage::addAttributes(const NSAttributes& attributes, NSRange range) {
    text_.addAttributes(attributes, range);
    ++revision_;
}

void NSTextStorage::removeAttribute(std::string_view name, NSRange range) {
    text_.removeAttribute(name, range);
    ++revision_;
}

void NSTextStorage::addLayoutManager(const std::shared_ptr<NSLayoutManager>& manager) {
    if (!manager || std::find(layoutManagers_.begin(), layoutManagers_.end(), manager) != layoutManagers_.end()) return;
    if (manager->textStorage_ && manager->textStorage_ != this) manager->textStorage_->removeLayoutManager(manager);
    layoutManagers_.push_back(manager);
    manager->textStorage_ = this;
    manager->invalidateLayout();
}

void NSTextStorage::removeLayoutManager(const std::shared_ptr<NSLayoutManager>& manager) {
    auto it = std::find(layoutManagers_.begin(), layoutManagers_.end(), manager);
    if (it == layoutManagers_.end()) return;
    (*it)->textStorage_ = nullptr;
    (*it)->invalidateLayout();
    // Erased last, since this may release the manager's final reference.
    layoutManagers_.erase(it);
}
