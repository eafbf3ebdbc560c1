// The decibel converter's arithmetic and its number format.
#include "audio/db_converter.h"

#include <gtest/gtest.h>

using namespace db_converter;

TEST(DbConverter, ConvertsBothWaysWith15SignificantDigits) {
  struct Case {
    const char* input;
    bool fromDb;
    const char* expected;
  };
  // "6" dB gives 10^(6/20), about 1.995, and ratio 0.5 gives 20·log10(0.5), about -6.02. A ratio
  // of 0 prints as "-INF" and a negative ratio as "NAN". Results use the same 15-digit format as
  // FormatGeneral.
  const Case cases[] = {
      {"6", true, "1.99526231496888"},   {"0.5", false, "-6.02059991327962"},
      {"0", true, "1"},                  {"1", false, "0"},
      {"-20", true, "0.1"},              {"10", false, "20"},
      {"abc", true, "1"},                {"", false, "0"},  // not numbers: 0 dB, ratio 1
      {"0", false, "-INF"},              {"-2", false, "NAN"},
      {"-80", true, "0.0001"},           {"-120", true, "1E-6"},
      {"400", true, "1E20"},             {"3.5", true, "1.49623565609443"},
  };
  for (const Case& c : cases)
    EXPECT_EQ((c.fromDb ? RatioTextFromDb(c.input) : DbTextFromRatio(c.input)).toStdString(), c.expected)
        << c.input;
}

TEST(DbConverter, GeneralFormat) {
  struct Case {
    double v;
    const char* text;
  };
  // Values print with 15 significant digits and switch to "E" notation from 1e15 up and below
  // 0.0001. 99.99999999999999 rounds to 100 at that precision, and negative zero prints as "0".
  const Case cases[] = {{0.0, "0"},          {-0.0, "0"},        {123456789012345.0, "123456789012345"},
                        {1e15, "1E15"},       {0.00001, "1E-5"},  {0.0001, "0.0001"},
                        {-2.5, "-2.5"},       {1.0 / 3, "0.333333333333333"},
                        {2.0 / 3 * 1e-9, "6.66666666666667E-10"}, {99.99999999999999, "100"}};
  for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.v).toStdString(), c.text) << c.v;
}
