#pragma once
// Small text helpers shared by the descriptor reader and its commands.
#include <cctype>
#include <string>

#include "framework/font/DataElement.h"

namespace Vell::FontText {

inline std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline bool IsSingle(const DataElement* e) {
    return e && !e->IsList();
}

// The text of a value known to be single.
inline const std::string& TextOf(const DataElement* e) {
    return static_cast<const SingleDataElement*>(e)->value;
}

} // namespace Vell::FontText
