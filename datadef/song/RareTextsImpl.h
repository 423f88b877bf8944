#pragma once

// Texts of a resource that most resources leave empty, kept out of the
// resource itself: an array of N texts made when the first of them is given a
// value, so that a list of a million songs does not carry their room in every
// resource. The holder owns the array through a plain pointer, null while every
// text is empty.

#include <string>
#include <utility>

namespace QzRareTexts {

template <size_t N>
std::string Get(const std::string* texts, size_t i) {
    return texts ? texts[i] : std::string();
}

template <size_t N>
void Set(std::string*& texts, size_t i, std::string value) {
    if (!texts) {
        if (value.empty()) return;
        texts = new std::string[N];
    }
    texts[i] = std::move(value);
}

// A copy of `from`'s texts into `texts`, made or dropped as needed.
template <size_t N>
void Assign(std::string*& texts, const std::string* from) {
    if (!from) {
        delete[] texts;
        texts = nullptr;
        return;
    }
    if (!texts) texts = new std::string[N];
    for (size_t i = 0; i < N; ++i) texts[i] = from[i];
}

inline void Free(std::string*& texts) {
    delete[] texts;
    texts = nullptr;
}

}  // namespace QzRareTexts
