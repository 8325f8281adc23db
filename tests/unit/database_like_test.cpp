// LIKE patterns: '_' one byte, '%' any run, everything else byte-exact; a
// pattern full of '%' must not take exponential time.
#include <gtest/gtest.h>

#include "database/executor_scan.h"

using rt::db::likeMatch;

// "abcbc" against "a%bc" needs the % to take "bc" before the final "bc" matches, and "a%%c" shows
// that adjacent percents behave like one. Matching is case-sensitive and an empty pattern only
// matches empty text.
TEST(DatabaseLike, MatchesPatterns) {
    struct Case { const char* text; const char* pattern; bool match; };
    const Case cases[] = {
        {"", "", true},        {"", "%", true},          {"", "_", false},         {"a", "", false},
        {"abc", "abc", true},  {"abc", "ABC", false},    {"abc", "a_c", true},     {"abc", "a%", true},
        {"abc", "%c", true},   {"abc", "%b%", true},     {"abc", "%d%", false},    {"abc", "a%b%c", true},
        {"abc", "a%%c", true}, {"abc", "ab_c", false},   {"abcbc", "a%bc", true},  {"aXbXc", "%X_X%", true},
        {"mississippi", "m%iss%pi", true}, {"mississippi", "m%iss%x", false}, {"ab", "a_%", true},
    };
    for (const auto& c : cases) EXPECT_EQ(likeMatch(c.text, c.pattern), c.match) << c.text << " like " << c.pattern;

    // Forty "%a" pieces ending in "b" against 20,000 'a' has a vast number of ways to split the
    // text. The false result must come without trying them all, and a trailing 'b' in the text
    // must turn it true.
    std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "%a";
    pattern += "b";
    EXPECT_FALSE(likeMatch(text, pattern));
    EXPECT_TRUE(likeMatch(text + "b", pattern));
}
