#pragma once
// Internal: the JSON reading under the form file, guarded against what an untrusted document
// can do to a reader.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tessaview {

// Parses a JSON document in one pass whose cost grows with the document alone (each key is
// checked against the keys of its own object, in O(log k)), and raises RuntimeError 380:
//   - for nesting deeper than maxNesting objects and arrays, the moment it starts, so no
//     document exhausts the stack before it is refused (the parser keeps its state on the heap);
//   - for a key repeated within one object, which a map would silently keep only once of;
//   - for a document that is not well-formed JSON, or holds a number beyond a double; anything
//     after the document but whitespace (a NUL byte, a second value) makes it so.
// nlohmann's callback parser does the same checks in O(n^2) for n objects in one array (every
// object's end scans its array for values the callback discarded), so it is not used.
nlohmann::json parseGuardedJson(std::string_view document, int maxNesting);

}  // namespace tessaview
