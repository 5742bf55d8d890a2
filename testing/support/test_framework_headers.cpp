// The one source of the target that precompiles GoogleTest's and GoogleMock's headers for every
// test; it holds no test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
