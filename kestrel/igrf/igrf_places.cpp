/*
 * Holds the IGRF dialog's logic: stored places as ten ';'-joined numbers, decimal years against
 * day/month/year texts, the checks on typed boxes, the field calculation and the result texts. A
 * place comes from the settings store through read_igrf_place into the list load_IGRF_names
 * builds, and goes back through igrf_value_text when save_igrf_place stores the working copy; the
 * two share one field order. Dates pass through days_from_civil and civil_from_days, and
 * igrf_decimal_year and igrf_date_text divide by the same span per year, so a date survives the
 * round trip. read_igrf_entry fills the working copy's date and place, which calculate_igrf reads.
 */
#include "kestrel/igrf/igrf_places.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "common/degrees_text.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "numlib/igrf.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kLoadError = "An error occurred while loading the IGRF names: ";
constexpr std::string_view kDateInvalid = "The date is invalid";
constexpr std::string_view kLongitudeInvalid = "The longitude is invalid";
constexpr std::string_view kLatitudeInvalid = "The latitude is invalid";
constexpr std::string_view kElevationInvalid = "The elevation is invalid";
constexpr std::string_view kCalculationError = "The IGRF calculation returned error code: ";
constexpr std::string_view kNameTitle = "Specify Name";
constexpr std::string_view kNamePrompt = "Enter a name for this location";
constexpr std::string_view kOverwrite = "That name already exists. Overwrite?";

// read_igrf_entry refuses dates before this year.
constexpr double kEarliestYear = 1900;
// The last year a date box can show in four digits; a stored year beyond it is refused.
constexpr double kLastYear = 9999;
// A stored year keeps 15 digits: a date read back may fall this far short of its day.
constexpr double kDayTolerance = 1e-6;

// Days since 1 January 1970 of a date in the proleptic Gregorian calendar; a day or month
// beyond its range runs on into the next month or year.
long long days_from_civil(long long y, long long m, long long d) {
  // Normalises the month into 1 to 12, carrying whole years: month 13 becomes January of the next
  // year, month 0 December of the previous one.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // Years are counted from 1 March, so the leap day falls at the end of the counted year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Day of the year from 1 March: March gives 0, January (m + 9 = 10) gives 306.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1 January 1970 yields era 4 and doe 135080, and 584388 + 135080 - 719468 + 0 = 0. d - 1 is a
  // plain offset, so day 32 of January is 1 February.
  return era * 146097 + doe - 719468 + d - 1;
}

struct civil_date {
  long long year, month, day;
};

civil_date civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Year within the era; the correction terms remove the leap days so that 365 divides evenly.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  // mp counts months from March; January and February (m <= 2) belong to the next calendar year.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Days from 1 January to 31 December of the year: 364, or 365 in a leap year.
long long days_in_year_span(long long year) {
  // 2020 gives 365 and 2021 gives 364; both date conversions divide by this same span.
  return days_from_civil(year, 12, 31) - days_from_civil(year, 1, 1);
}

std::string two_digits(long long value) {
  // Day and month are at least 1 here, so one leading zero is enough.
  return value < 10 ? "0" + integer_text(value) : integer_text(value);
}

// Angle changes are stored in minutes a year and shown in degrees: 6 minutes gives 0.100.
std::string minutes_as_degrees(double minutes) { return format_number(minutes / 60.0, "0.000"); }

}  // namespace

std::string igrf_value_text(const igrf_definition& p) {
  // The same order as the fields in read_igrf_place; changing one without the other misreads
  // stored places.
  const double values[] = {
      p.year,        p.latitude,    p.longitude,        p.elevation,          p.intensity,
      p.inclination, p.declination, p.intensity_change, p.inclination_change, p.declination_change};
  std::string text;
  for (const double value : values) {
    if (!text.empty()) text += ';';
    text += signed_general_text(value);
  }
  return text;
}

Result<igrf_definition> read_igrf_place(const Setting& setting) {
  igrf_definition p;
  p.name = setting.name;
  const Failure malformed("the value of '" + setting.name +
                          "' is not ten numbers separated by ';'");
  std::string_view text = setting.value;
  double* fields[] = {&p.year,
                      &p.latitude,
                      &p.longitude,
                      &p.elevation,
                      &p.intensity,
                      &p.inclination,
                      &p.declination,
                      &p.intensity_change,
                      &p.inclination_change,
                      &p.declination_change};
  // Each pass takes the text up to the next ';'. Only the tenth field may lack a following ';',
  // and substr then takes the rest; text after a tenth ';' is not read.
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::size_t end = text.find(';');
    if (end == std::string_view::npos && i + 1 < std::size(fields)) return malformed;
    const auto value = parse_number(text.substr(0, end));
    if (!value) return malformed;
    *fields[i] = *value;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  // The negation also refuses a year that compares false with everything, such as NaN; years below
  // 1900 pass here.
  if (!(p.year <= kLastYear))
    return Failure("the year of '" + setting.name + "' lies beyond " +
                   integer_text(static_cast<long long>(kLastYear)));
  return p;
}

std::vector<igrf_definition> load_IGRF_names(const SettingsStore& store,
                                             const igrf_definition& working, Prompt& prompt) {
  std::vector<igrf_definition> places;
  const std::vector<Setting> values = store.list(igrf_section);
  places.reserve(values.size() + 32);
  // Sized to the store count so that entry i matches setting i; an empty value leaves its entry
  // default, with an empty name.
  places.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].value.empty()) continue;
    auto place = read_igrf_place(values[i]);
    // The first malformed place shows one message and ends loading; earlier entries stay filled,
    // it and later ones stay default.
    if (!place) {
      prompt.show_message(std::string(kLoadError) + place.failure().what());
      // The place that failed and those after it stay blank.
      return places;
    }
    places[i] = std::move(place).value();
  }
  // The working copy fills an empty list only, and is marked not accepted there.
  if (places.empty() && !working.name.empty()) {
    places.push_back(working);
    places.back().accepted = false;
  }
  return places;
}

int find_igrf_place(const std::vector<igrf_definition>& places, std::string_view name) {
  for (std::size_t i = 0; i < places.size(); ++i)
    if (equal_case_blind(places[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string igrf_date_text(double year) {
  civil_date date{1899, 12, 30};
  // Any year outside (0, 10000), NaN included, keeps the default date.
  if (year > 0 && year < kLastYear + 1) {
    const long long whole = static_cast<long long>(std::floor(year));
    const double fraction = year - static_cast<double>(whole);
    const long long first = days_from_civil(whole, 1, 1);
    // For 2020.5 the span is 365, 0.5 * 365 = 182.5 floors to 182, and 1 January plus 182 days is
    // 01/07/2020. The tolerance lifts a product such as 181.9999999 back to 182 before flooring.
    date = civil_from_days(
        first + static_cast<long long>(std::floor(
                    fraction * static_cast<double>(days_in_year_span(whole)) + kDayTolerance)));
  }
  std::string year_text = integer_text(date.year);
  while (year_text.size() < 4) year_text.insert(0, 1, '0');
  return two_digits(date.day) + "/" + two_digits(date.month) + "/" + year_text;
}

std::optional<double> igrf_decimal_year(std::string_view text) {
  text = trim_blanks(text);
  if (text.empty()) return std::nullopt;
  // A plain number passes unchecked, such as 2021.25.
  if (const auto year = parse_number(text)) return year;
  if (text.find('/') == std::string_view::npos) return std::nullopt;
  const auto parts = split_text(text, '/');
  if (parts.size() != 3) return std::nullopt;
  // Whole numbers within 32 bits: a day or month beyond its range runs on into the next
  // month or year, and the arithmetic on them stays within 64 bits.
  long long numbers[3];
  for (int i = 0; i < 3; ++i) {
    const auto value = parse_integer(parts[i]);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    numbers[i] = *value;
  }
  const long long year = numbers[2];
  // Parts are day, month, year. For 15/3/2021, 31 + 28 + 14 = 73 days over a span of 364 give
  // 2021.2005, which igrf_date_text maps back to 15/03/2021.
  const long long since_first =
      days_from_civil(year, numbers[1], numbers[0]) - days_from_civil(year, 1, 1);
  return static_cast<double>(year) +
         static_cast<double>(since_first) / static_cast<double>(days_in_year_span(year));
}

int read_igrf_entry(const igrf_entry& entry, igrf_definition& working, Prompt& prompt) {
  const auto year = igrf_decimal_year(entry.date);
  // Only the lower bound is checked; any year from 1900 up passes.
  if (!year || *year < kEarliestYear) {
    prompt.show_message(kDateInvalid);
    return -1;
  }
  // An angle box must be non-empty, pass check_degrees_text in its mode and parse within plus or
  // minus the limit; longitude uses mode 1 and 180, latitude mode -1 and 90, the modes place_texts
  // formats them with.
  const auto degrees = [](std::string_view text, int mode, double limit) -> std::optional<double> {
    text = trim_blanks(text);
    if (text.empty() || check_degrees_text(text, mode) != 0) return std::nullopt;
    const double value = parse_degrees_text(text, mode);
    if (value < -limit || value > limit) return std::nullopt;
    return value;
  };
  const auto longitude = degrees(entry.longitude, 1, 180);
  if (!longitude) {
    prompt.show_message(kLongitudeInvalid);
    return -1;
  }
  const auto latitude = degrees(entry.latitude, -1, 90);
  if (!latitude) {
    prompt.show_message(kLatitudeInvalid);
    return -1;
  }
  const auto elevation = parse_number(entry.elevation);
  // Unlike the other boxes, the elevation is parsed without trimming; it must be zero or more.
  if (!elevation || *elevation < 0) {
    prompt.show_message(kElevationInvalid);
    return -1;
  }
  // The working copy changes only after all four boxes pass, so a refused entry leaves it as it
  // was.
  working.year = *year;
  working.longitude = *longitude;
  working.latitude = *latitude;
  working.elevation = *elevation;
  return 0;
}

int calculate_igrf(igrf_definition& working, Prompt& prompt) {
  const std::int32_t mode = 1;
  double declination = 0, inclination = 0, intensity = 0;
  double declination_change = 0, inclination_change = 0, intensity_change = 0;
  std::int32_t status = 0;
  numlib::IGRF10(mode, working.year, working.latitude, working.longitude, working.elevation,
                 declination, inclination, intensity, declination_change, inclination_change,
                 intensity_change, status);
  // Only a negative status is a failure; the outputs are copied for zero or a positive status.
  if (status < 0) {
    prompt.show_message(std::string(kCalculationError) + integer_text(status));
    return -1;
  }
  working.declination = declination;
  working.inclination = inclination;
  working.intensity = intensity;
  working.declination_change = declination_change;
  working.inclination_change = inclination_change;
  working.intensity_change = intensity_change;
  return 0;
}

igrf_result_texts result_texts(const igrf_definition& f) {
  return {format_number(f.intensity, "0.0"),        format_number(f.inclination, "0.000"),
          format_number(f.declination, "0.000"),    format_number(f.intensity_change, "0.00"),
          minutes_as_degrees(f.inclination_change), minutes_as_degrees(f.declination_change)};
}

igrf_place_texts place_texts(const igrf_definition& place) {
  return {igrf_date_text(place.year), format_degrees_minutes_seconds(place.latitude, -1),
          format_degrees_minutes_seconds(place.longitude, 1), format_number(place.elevation, "0.0"),
          result_texts(place)};
}

int save_igrf_place(const SettingsStore& store, const std::vector<igrf_definition>& places,
                    igrf_definition& working, Prompt& prompt) {
  const auto answer = prompt.input_text(kNamePrompt, kNameTitle);
  // A cancelled prompt gives no answer, and nothing is saved.
  if (!answer) return -1;
  // The store keeps names of any characters; only a name of blanks is no name.
  const std::string name(trim_blanks(*answer));
  if (name.empty()) return -1;
  // Matching is case-blind; the old entry is removed under its stored spelling, which can differ
  // from the new name.
  if (const int existing = find_igrf_place(places, name); existing >= 0) {
    if (prompt.ask(kOverwrite, Buttons::yes_no, Answer::no) != Answer::yes) return -1;
    store.remove(igrf_section, places[static_cast<std::size_t>(existing)].name);
  }
  try {
    store.save(igrf_section, name, igrf_value_text(working));
  } catch (const std::runtime_error& error) {
    prompt.show_message("cannot save the place '" + name + "': " + error.what());
    return -1;
  }
  // accepted is set only after a successful save; the list passed in is not changed.
  working.accepted = true;
  return 0;
}

igrf_field_texts field_texts(const igrf_definition& f) {
  // Two decimals for intensity here, against one in result_texts.
  return {format_number(f.intensity, "0.00"), format_number(f.inclination, "0.000"),
          format_number(f.declination, "0.000")};
}

}  // namespace ostrel::kestrel
