/*
 * Checks that the host fixture, with nothing started, reads as idle.
 */
#include "HostCommandLine.h"

#include <gtest/gtest.h>

#include "acedhost.h"

TEST(HostCommandLine, IdlePromptIsNotACommand) {
  kdhost::HostFixture host;
  EXPECT_FALSE(IsHostCommandActive());
}
