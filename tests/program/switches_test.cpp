#include "program/switches.h"

#include <gtest/gtest.h>

TEST(Switches, Table) {
  struct Case {
    const char* tail;
    bool detectedMono;
    bool mono, noModem, snow;
    int irq;
    int speed;
    bool usage;
  } cases[] = {
      {"", false, false, false, false, 0, 300, false},
      {"", true, true, false, false, 0, 300, false},
      {"/c", true, false, false, false, 0, 300, false},
      {"   /N", false, false, true, false, 0, 300, false},
      {"/X", false, false, false, false, 0, 300, true},
      {"/X /N", false, false, true, false, 0, 300, false},
      {"/C/M", false, true, false, false, 0, 300, false},
      {"/M/C", true, false, false, false, 0, 300, false},
      {"/I5", false, false, false, false, 5, 300, false},
      {"/I 5", false, false, false, false, 5, 300, false},
      {"/I05", false, false, false, false, 5, 300, false},
      {"/I12/N", false, false, true, false, 12, 300, false},
      {"/IQ", false, false, false, false, 0, 300, false},
      {"/s", false, false, false, true, 0, 300, false},
      {"/2400", false, false, false, false, 0, 2400, false},
      {"/3000", false, false, false, false, 0, 300, false},
      {"/120", false, false, false, false, 0, 300, true},
      {"xx/9600yy", false, false, false, false, 0, 9600, false},
      {"/1200 /9600", false, false, false, false, 0, 9600, false},
  };
  for (const Case& c : cases) {
    StartupOptions o = ScanSwitches(c.tail, c.detectedMono);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(o.monochrome, c.mono);
    EXPECT_EQ(o.noModem, c.noModem);
    EXPECT_EQ(o.snowCheck, c.snow);
    EXPECT_EQ(o.irq, c.irq);
    EXPECT_EQ(o.modemSpeed, c.speed);
    EXPECT_EQ(WantsUsage(c.tail, o), c.usage);
  }
}

TEST(Switches, SpeedGivenOnlyBySpeedSwitch) {
  EXPECT_TRUE(ScanSwitches("/1200", false).speedGiven);
  EXPECT_FALSE(ScanSwitches("/N", false).speedGiven);
  EXPECT_TRUE(ScanSwitches("/N", false).switchGiven);
}
