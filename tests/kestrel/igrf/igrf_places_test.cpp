// The IGRF dialog's logic: dates, degrees and elevation read from the boxes, the field
// from the numeric library and its texts, and the places kept in the settings store.
#include "kestrel/igrf/igrf_places.h"

#include <gtest/gtest.h>

#include "common/recording_prompt.h"
#include "numlib/igrf.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(IgrfDates, DecimalYearsAndDateTexts) {
  // Dates are day/month/year, and the day of the year minus one is divided by 364 in a common
  // year. So 15/7/2010, day 196, gives 2010 + 195/364, and 31/12/2012, day 366 of a leap year,
  // gives 365/365 and lands exactly on 2013.
  EXPECT_DOUBLE_EQ(*igrf_decimal_year("15/7/2010"), 2010.0 + 195.0 / 364.0);
  EXPECT_DOUBLE_EQ(*igrf_decimal_year("1/1/2012"), 2012.0);
  EXPECT_DOUBLE_EQ(*igrf_decimal_year("31/12/2012"), 2013.0);  // a leap year: 365 days
  EXPECT_DOUBLE_EQ(*igrf_decimal_year(" 2015.25 "), 2015.25);
  // Refused: missing or extra parts, non-digits, another separator, trailing text, numbers too
  // large to read, and nan or inf spelled out.
  for (const char* refused : {"", "15/7", "15/7/2010/1", "a/7/2010", "15-7-2010", "2010.5x",
                              "1/1/99999999999999999", "99999999999/1/2010", "nan", "inf"})
    EXPECT_FALSE(igrf_decimal_year(refused)) << refused;

  const struct {
    double year;
    const char* text;
  } dates[] = {
      {2010.5, "02/07/2010"}, {2010.0, "01/01/2010"}, {2010.0 + 195.0 / 364.0, "15/07/2010"},
      {0.0, "30/12/1899"},    {-3.0, "30/12/1899"},   {1e24, "30/12/1899"}};
  // igrf_date_text reverses the conversion: 0.5 of 364 days is day 183, which is 02/07. A zero,
  // negative or huge year falls back to 30/12/1899.
  for (const auto& d : dates) EXPECT_EQ(igrf_date_text(d.year), d.text) << d.year;
}

// Each case breaks one box while every box before it is valid, so the single message shows the
// order of the checks: date, longitude, latitude, elevation. A longitude with an N suffix and a
// latitude of 60 minutes are refused too.
TEST(IgrfEntry, EachBoxIsCheckedInTurn) {
  const struct {
    igrf_entry entry;
    const char* message;
  } cases[] = {
      {{"", "10", "10", "0"}, "The date is invalid"},
      {{"1/1/1899", "10", "10", "0"}, "The date is invalid"},
      {{"2010", "", "10", "0"}, "The longitude is invalid"},
      {{"2010", "181", "10", "0"}, "The longitude is invalid"},
      {{"2010", "10 0 0 N", "10", "0"}, "The longitude is invalid"},
      {{"2010", "10", "", "0"}, "The latitude is invalid"},
      {{"2010", "10", "45 60 0", "0"}, "The latitude is invalid"},
      {{"2010", "10", "91", "0"}, "The latitude is invalid"},
      {{"2010", "10", "10", ""}, "The elevation is invalid"},
      {{"2010", "10", "10", "-1"}, "The elevation is invalid"},
  };
  for (const auto& c : cases) {
    RecordingPrompt prompt;
    igrf_definition working;
    working.year = 7;
    EXPECT_EQ(read_igrf_entry(c.entry, working, prompt), -1) << c.message;
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.message});
    // The year set beforehand must survive each refusal, so nothing may be written into the
    // working definition until every box passes.
    EXPECT_EQ(working.year, 7);
  }
  RecordingPrompt prompt;
  igrf_definition working;
  // Degrees, minutes and seconds with W or S become negative decimals, so 75 30 0 W is -75.5.
  ASSERT_EQ(read_igrf_entry({"15/7/2010", "75 30 0 W", "45 30 0 S", "250"}, working, prompt), 0);
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_DOUBLE_EQ(working.year, 2010.0 + 195.0 / 364.0);
  EXPECT_DOUBLE_EQ(working.latitude, -45.5);
  EXPECT_DOUBLE_EQ(working.longitude, -75.5);
  EXPECT_EQ(working.elevation, 250);
}

TEST(IgrfCalculation, TakesTheNumericLibrarysFieldAndRoundsItsTexts) {
  RecordingPrompt prompt;
  igrf_definition working;
  working.name = "Kept";
  working.year = 2022.5;
  working.latitude = 45;
  working.longitude = -75;
  working.elevation = 100;
  ASSERT_EQ(calculate_igrf(working, prompt), 0);
  double d = 0, i = 0, f = 0, dd = 0, di = 0, df = 0;
  std::int32_t status = 0;
  // The library is called directly with the same inputs, and the stored field must equal its
  // outputs exactly.
  numlib::IGRF10(1, 2022.5, 45.0, -75.0, 100.0, d, i, f, dd, di, df, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(working.intensity, f);
  EXPECT_EQ(working.inclination, i);
  EXPECT_EQ(working.declination, d);
  EXPECT_EQ(working.inclination_change, di);
  EXPECT_EQ(working.name, "Kept");
  // calculate_igrf keeps the name and leaves accepted false; only a successful save sets it.
  EXPECT_FALSE(working.accepted);

  igrf_definition field;
  field.intensity = 54321.06;
  field.inclination = 70.12349;
  field.declination = -12.5004;
  field.intensity_change = 23.456;
  field.inclination_change = 3.0;   // minutes a year
  field.declination_change = -7.5;  // minutes a year
  // Yearly changes given in minutes are shown in degrees to three places: 3.0 / 60 = 0.050 and
  // -7.5 / 60 = -0.125. Intensity takes one place and its change two.
  const igrf_result_texts t = result_texts(field);
  EXPECT_EQ(t.intensity, "54321.1");
  EXPECT_EQ(t.inclination, "70.123");
  EXPECT_EQ(t.declination, "-12.500");
  EXPECT_EQ(t.intensity_change, "23.46");
  EXPECT_EQ(t.inclination_change, "0.050");
  EXPECT_EQ(t.declination_change, "-0.125");
  // field_texts shows the intensity to two places (54321.06), where the result text rounds it to
  // one.
  const igrf_field_texts copied = field_texts(field);
  EXPECT_EQ(copied.intensity, "54321.06");
  EXPECT_EQ(copied.inclination, "70.123");
  EXPECT_EQ(copied.declination, "-12.500");
}

TEST(IgrfCalculation, FailureShowsTheStatusAndKeepsTheOldField) {
  RecordingPrompt prompt;
  igrf_definition working;
  working.year = 2300;
  working.intensity = 111;
  // For 2300 the library returns status -2, which is shown in the message; the earlier intensity
  // is left untouched.
  EXPECT_EQ(calculate_igrf(working, prompt), -1);
  EXPECT_EQ(prompt.texts(),
            std::vector<std::string>{"The IGRF calculation returned error code: -2"});
  EXPECT_EQ(working.intensity, 111);
}

TEST(IgrfPlaces, SavedUnderAnyNameAndReadBack) {
  test::ScratchFolder folder;
  const SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  RecordingPrompt prompt;
  igrf_definition working;
  working.year = 2010.5;
  working.latitude = -45.5;
  working.longitude = 150.25;
  working.intensity = 58000.5;
  working.inclination_change = -1.5;
  // A name full of quotes, an equals sign, a semicolon, brackets, slashes, a tab and a bar checks
  // that the store keeps any name intact.
  const std::string odd = "Mt \"X\" = 1; [a/b]\\c\t|d";
  prompt.queue_input(odd);
  EXPECT_EQ(save_igrf_place(store, {}, working, prompt), 0);
  EXPECT_TRUE(working.accepted);
  // The value holds ten ';'-separated numbers: year, then latitude and longitude, intensity fifth
  // and inclination_change ninth, with unset fields at 0. Non-negative numbers carry a leading
  // space.
  EXPECT_EQ(store.get("IGRF", odd), " 2010.5;-45.5; 150.25; 0; 58000.5; 0; 0; 0;-1.5; 0");

  prompt.queue_input("");  // an empty name saves nothing
  EXPECT_EQ(save_igrf_place(store, {}, working, prompt), -1);
  // A cancelled name dialog also saves nothing and returns -1.
  prompt.queue_input(std::nullopt);
  EXPECT_EQ(save_igrf_place(store, {}, working, prompt), -1);

  // With an empty working definition, only the stored place is listed, and it comes back with
  // accepted false.
  const auto places = load_IGRF_names(store, {}, prompt);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].name, odd);
  EXPECT_EQ(places[0].year, 2010.5);
  EXPECT_EQ(places[0].longitude, 150.25);
  EXPECT_EQ(places[0].inclination_change, -1.5);
  EXPECT_FALSE(places[0].accepted);
  const igrf_place_texts shown = place_texts(places[0]);
  EXPECT_EQ(shown.date, "02/07/2010");
  // Latitude -45.5 shows as padded degrees, minutes and seconds to three places with an S suffix.
  EXPECT_EQ(shown.latitude, "  45 30  0.000S");
  EXPECT_EQ(shown.elevation, "0.0");
  EXPECT_EQ(shown.results.inclination_change, "-0.025");
}

TEST(IgrfPlaces, OverwritingANameOfOtherCaseAsksFirst) {
  test::ScratchFolder folder;
  const SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  store.save("IGRF", "Perth", " 2000; 0; 0; 0; 1; 0; 0; 0; 0; 0");
  RecordingPrompt prompt;
  igrf_definition working;
  working.year = 2020;
  const auto places = load_IGRF_names(store, working, prompt);

  // Names match regardless of case, so PERTH finds Perth and asks before overwriting. No keeps the
  // old value; Yes replaces the entry, leaving one entry under the new spelling.
  prompt.queue_input("PERTH");
  prompt.queue_answer(Answer::no);
  EXPECT_EQ(save_igrf_place(store, places, working, prompt), -1);
  EXPECT_EQ(store.get("IGRF", "perth"), " 2000; 0; 0; 0; 1; 0; 0; 0; 0; 0");

  prompt.queue_input("PERTH");
  prompt.queue_answer(Answer::yes);
  EXPECT_EQ(save_igrf_place(store, places, working, prompt), 0);
  const auto listed = store.list("IGRF");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "PERTH");
  EXPECT_EQ(listed[0].value.substr(0, 6), " 2020;");
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{
                "Enter a name for this location", "That name already exists. Overwrite?",
                "Enter a name for this location", "That name already exists. Overwrite?"}));
}

TEST(IgrfPlaces, BlankAndMalformedValues) {
  test::ScratchFolder folder;
  const SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  RecordingPrompt prompt;
  igrf_definition working;
  working.name = "Here";
  // No stored place: the working copy alone.
  auto places = load_IGRF_names(store, working, prompt);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].name, "Here");

  store.save("IGRF", "Blank", "");
  store.save("IGRF", "Good", " 2001; 1; 2; 3; 4; 5; 6; 7; 8; 9");
  store.save("IGRF", "Short", " 2001; 1; 2");
  store.save("IGRF", "After", " 2002; 1; 2; 3; 4; 5; 6; 7; 8; 9");
  places = load_IGRF_names(store, working, prompt);
  // Only Good comes back named; the other three slots keep empty names, and a single error message
  // covers the whole load.
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].name, "");
  EXPECT_EQ(places[1].name, "Good");
  EXPECT_EQ(places[1].declination_change, 9);
  EXPECT_EQ(places[2].name, "");
  EXPECT_EQ(places[3].name, "");
  ASSERT_EQ(prompt.entries().size(), 1u);
  EXPECT_TRUE(prompt.last_text().starts_with("An error occurred while loading the IGRF names: "));
  // find_igrf_place ignores case and returns the index, or -1 when no loaded place has that name.
  EXPECT_EQ(find_igrf_place(places, "GOOD"), 1);
  EXPECT_EQ(find_igrf_place(places, "Short"), -1);

  // A year no date can show is refused like a malformed value.
  store.remove("IGRF", "Short");
  // 1e24 reads as a number, but no date text can show it, so the load names the place and the 9999
  // limit.
  store.save("IGRF", "Far", " 1e24; 1; 2; 3; 4; 5; 6; 7; 8; 9");
  RecordingPrompt far;
  places = load_IGRF_names(store, working, far);
  EXPECT_EQ(far.texts(), std::vector<std::string>{"An error occurred while loading the IGRF "
                                                  "names: the year of 'Far' lies beyond 9999"});
  EXPECT_EQ(places[3].name, "");
}

}  // namespace
}  // namespace ostrel::kestrel
