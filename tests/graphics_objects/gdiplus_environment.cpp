// GDI+ is started once for the whole test program, the way the program starts it.
#include <gtest/gtest.h>

#include "helpers/picture_fixtures.h"

namespace {
class GdiplusEnvironment : public testing::Environment {
 public:
  void SetUp() override { fixtures::StartGdiplusOnce(); }
};
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GdiplusEnvironment);
}  // namespace
