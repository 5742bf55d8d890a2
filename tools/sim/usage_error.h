// Bad usage or bad input given to the driver: exit status 2, with the message naming what and where.
#pragma once

#include <stdexcept>

namespace tarvik::sim {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvik::sim
