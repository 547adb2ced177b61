// The one rule for typed whole numbers: command line, Settings page, effect dialogs and the
// stored defaults' --set.
#include <gtest/gtest.h>

#include "convert/param_text.h"

TEST(WholeNumber, AcceptsSignedDecimalWithBlanksAround) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c : {Case{"0", 0}, Case{"75", 75}, Case{"-20", -20}, Case{"+12", 12},
                        Case{"  500", 500}, Case{"7  ", 7}, Case{"\t-3 ", -3}, Case{"007", 7},
                        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}}) {
    int v = 12345;
    EXPECT_TRUE(ParseWholeNumber(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(WholeNumber, RefusesEverythingElseAndKeepsTheValue) {
  for (const char* text : {"", " ", "-", "+", "12a", "a12", "1 2", "1.5", "1,5", "0x1F", "$1F",
                           "1e3", "--1", "+-1", "2147483648", "-2147483649",
                           "99999999999999999999", "\n5"}) {
    int v = 12345;
    EXPECT_FALSE(ParseWholeNumber(text, v)) << text;
    EXPECT_EQ(v, 12345) << text;
  }
}
