#pragma once
// How deep a property list nests, told from its bytes before any parser builds a tree of it. The
// property-list library parses, prints and frees its trees recursively, so a list nested tens of
// thousands of levels deep runs the stack out in any of them; only what passes these checks reaches it.
// Both checks walk iteratively and take time in proportion to the data.

#include <QByteArray>

namespace qm::PropertyList {

// Whether every container of a binary list ("bplist00") lies at most 'maxDepth' levels below the top
// object (the top object is level 0). False as well for a container that holds itself, directly or
// not, for containers whose counts, references or offsets point outside the data, and for a list that
// would be more than about a million objects once every shared object is written out as a copy.
bool binaryNestingWithin(const QByteArray& data, int maxDepth);

// Whether the elements of an XML list nest at most 'maxElementDepth' deep (the outermost element is
// depth 1). False as well for markup the scan can't tell apart the way the library's parser does (a
// '<' that starts no tag, a declaration with an internal subset, a tag whose quoted text holds '<' or
// '>'): no property-list writer makes such markup.
bool xmlNestingWithin(const QByteArray& data, int maxElementDepth);

} // namespace qm::PropertyList
