#include "model/SharedArray.h"

#include <gtest/gtest.h>

#include <vector>

// Copies share their entries until one is edited; the edit is that copy's own.
TEST(SharedArray, CopiesShareUntilOneIsEdited)
{
    SharedArray<int> first = std::vector<int>{1, 2, 3};
    SharedArray<int> second = first;
    EXPECT_TRUE(second.sharesWith(first));
    EXPECT_EQ(first.data(), second.data());

    second.edit()[1] = 20;
    EXPECT_FALSE(second.sharesWith(first));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), first.view());
    EXPECT_EQ((std::vector<int>{1, 20, 3}), second.view());

    // An array no other copy holds is edited where it is.
    const int* before = second.data();
    second.edit()[0] = 10;
    EXPECT_EQ(before, second.data());
}

TEST(SharedArray, EmptyAndResized)
{
    SharedArray<int> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(0u, none.size());
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_FALSE(none.sharesWith(SharedArray<int>()));

    SharedArray<int> held = std::vector<int>{4, 5};
    SharedArray<int> copy = held;
    // The same length keeps the sharing; another detaches; 0 lets go.
    copy.resize(2);
    EXPECT_TRUE(copy.sharesWith(held));
    copy.resize(3);
    EXPECT_EQ((std::vector<int>{4, 5, 0}), copy.view());
    EXPECT_EQ((std::vector<int>{4, 5}), held.view());
    copy.resize(0);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(2u, held.size());
}
