/*
 * Implements deep copy, node counting and depth for the descriptor value tree. The list destructor
 * empties nested lists into one work list before they are freed, so it never recurses, while
 * Duplicate, CountNodes and Depth each recurse once per nesting level.
 */
#include "framework/font/DataElement.h"

#include <algorithm>

namespace Vell {

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const {
    return std::make_unique<SingleDataElement>(value);
}

ListDataElement::~ListDataElement() {
    // Move nested lists' children out into one work list before they die, so
    // destroying a deep list uses constant stack.
    std::vector<std::unique_ptr<DataElement>> pending;
    pending.swap(values);
    while (!pending.empty()) {
        std::unique_ptr<DataElement> e = std::move(pending.back());
        pending.pop_back();
        // The child list's children move into pending and its vector is emptied, so when e is
        // freed at the end of this pass its own destructor finds nothing to walk.
        if (e && e->IsList()) {
            auto* list = static_cast<ListDataElement*>(e.get());
            for (auto& child : list->values)
                pending.push_back(std::move(child));
            list->values.clear();
        }
    }
}

std::unique_ptr<DataElement> ListDataElement::Duplicate() const {
    auto copy = std::make_unique<ListDataElement>();
    copy->values.reserve(values.size());
    for (const auto& v : values)
        copy->values.push_back(v->Duplicate());
    return copy;
}

size_t ListDataElement::CountNodes() const {
    // The list counts as one node itself: a flat list of three singles gives 1 + 3 = 4.
    size_t n = 1;
    for (const auto& v : values)
        n += v->CountNodes();
    return n;
}

// An empty list still has depth 1, and a list holding one flat list gives 1 + 1 = 2.
int ListDataElement::Depth() const {
    int d = 0;
    for (const auto& v : values)
        d = std::max(d, v->Depth());
    return d + 1;
}

} // namespace Vell
