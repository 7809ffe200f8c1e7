#pragma once

#include <cstddef>
#include <string>

// Edit distance with a swap of two neighbours counting one (renderWidht is one
// step from renderWidth), on case-folded letters.
size_t editDistance(const std::string& a, const std::string& b);

// How many edits a word may be from a keyword and still be taken for a
// misspelling of it: none below three letters, one up to five, two beyond,
// or every short word would be "near".
size_t editsAllowed(const std::string& word);
