/*
 * Counts the edits between two words in a table where d[i][j] is the distance from the first i
 * letters of a to the first j of b.
 */
#include "platform/WordDistance.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

char folded(char c)
{
    // tolower is undefined for a negative char, hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

size_t editDistance(const std::string& a, const std::string& b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // For th against ht, the swap costs 1 from the cell before both letters, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

size_t editsAllowed(const std::string& word)
{
    return word.size() < 3 ? 0 : word.size() <= 5 ? 1 : 2;
}
