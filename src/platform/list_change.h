#pragma once

#include <QtGlobal>

namespace quorvel {

// What a caller changed in a list since it last stored it: one element appended, replaced or
// removed. Given with the new list, it lets the encoder and the store touch that one element
// instead of comparing the whole list. `unknown` (the default) asks for the full comparison; a
// change that does not fit the held list (another length, an index outside it) falls back to it.
struct ListChange {
    enum class Kind { unknown, appended, replaced, removed };

    Kind kind = Kind::unknown;
    qsizetype index = -1; // of the replaced or removed element

    static ListChange appended() { return {Kind::appended, -1}; }
    static ListChange replacedAt(qsizetype index) { return {Kind::replaced, index}; }
    static ListChange removedAt(qsizetype index) { return {Kind::removed, index}; }

    // Whether the change leads from a list of `before` elements to one of `after`.
    bool fits(qsizetype before, qsizetype after) const
    {
        switch (kind) {
        case Kind::appended: return after == before + 1;
        case Kind::replaced: return after == before && index >= 0 && index < before;
        case Kind::removed: return after + 1 == before && index >= 0 && index < before;
        case Kind::unknown: return false;
        }
        return false;
    }
};

} // namespace quorvel
