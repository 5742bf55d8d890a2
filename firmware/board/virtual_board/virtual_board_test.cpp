// Board installations: nested ones give back the outer board when they end, and one that ends
// out of order is refused rather than leaving the wrong board in place.
#include "virtual_board.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarvik::board {
namespace {

TEST(BoardInstallation, EndingTheInnerOneGivesBackTheOuterBoard) {
  VirtualBoard outer;
  VirtualBoard inner;
  {
    BoardInstallation first(outer);
    EXPECT_EQ(&currentBoard(), &outer);
    {
      BoardInstallation second(inner);
      EXPECT_EQ(&currentBoard(), &inner);
    }
    EXPECT_EQ(&currentBoard(), &outer);
  }
  EXPECT_DEATH(currentBoard(), "a component was used with no virtual board installed");
}

TEST(BoardInstallation, EndingOneBeforeALaterOneAborts) {
  VirtualBoard outer;
  VirtualBoard inner;
  EXPECT_DEATH(
      {
        std::optional<BoardInstallation> first(std::in_place, outer);
        BoardInstallation second(inner);
        first.reset();
      },
      "a board installation ended while a later one was still in place");
}

}  // namespace
}  // namespace tarvik::board
