// The IGRF dialog's logic: a field result with its place and date, the places kept in the
// settings section "IGRF" (value name = place name, value text = ten numbers joined by
// ";"), the date and degrees boxes read into numbers, the calculation and the texts the
// result boxes show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"
#include "common/settings_store.h"
#include "failure/failure.h"

namespace ostrel::kestrel {

inline constexpr std::string_view igrf_section = "IGRF";

struct igrf_definition {
  std::string name;               // place name, the key of the stored setting
  double year = 0;                // decimal year
  double latitude = 0;            // degrees, north positive
  double longitude = 0;           // degrees, east positive
  double elevation = 0;           // metres
  double intensity = 0;           // nT
  double inclination = 0;         // degrees
  double declination = 0;         // degrees
  double intensity_change = 0;    // nT a year
  double inclination_change = 0;  // minutes of arc a year
  double declination_change = 0;  // minutes of arc a year
  bool accepted = false;          // the dialog holds a field the main window may copy
};

// Returns the stored value text: year; latitude; longitude; elevation; intensity;
// inclination; declination; the three changes, each in the signed general form.
std::string igrf_value_text(const igrf_definition& place);

// Returns the place a stored setting holds: its name and the ten numbers of its value text.
// Refuses, naming the place, a value that is not ten numbers separated by ";" or whose year
// lies beyond the last year of the field model.
Result<igrf_definition> read_igrf_place(const Setting& setting);

// Returns the stored places in store order. An empty value gives a blank place. With no
// stored place and a working copy that has a name, the list holds the working copy alone.
// A malformed value shows "An error occurred while loading the IGRF names: " and why, once,
// and ends the loading: the places after it stay blank.
std::vector<igrf_definition> load_IGRF_names(const SettingsStore& store,
                                             const igrf_definition& working, Prompt& prompt);

// Returns the index of the first place named as `name`, letter case aside, or -1.
int find_igrf_place(const std::vector<igrf_definition>& places, std::string_view name);

// Returns the date box text of a decimal year, "dd/mm/yyyy" (30/12/1899 for a year of 0 or
// less): 1 January plus the year's fraction of the days to 31 December.
std::string igrf_date_text(double year);

// Returns the decimal year of a date box text: a number as it stands, or "d/m/yyyy" as the
// year plus the days since 1 January over the days from 1 January to 31 December; nothing
// for any other text.
std::optional<double> igrf_decimal_year(std::string_view text);

// The boxes of the dialog as typed.
struct igrf_entry {
  std::string date, longitude, latitude, elevation;
};

// Checks the boxes in order (date, longitude, latitude, elevation); on the first failure
// shows its message and returns -1. Otherwise copies the date, place and elevation into
// the working copy and returns 0.
int read_igrf_entry(const igrf_entry& entry, igrf_definition& working, Prompt& prompt);

// Computes the field of the working copy's date and place through the numeric library and
// stores it in the working copy (its name and `accepted` unchanged). A failing calculation
// shows "The IGRF calculation returned error code: " and the status, keeps the working
// copy's field as it was and returns -1.
int calculate_igrf(igrf_definition& working, Prompt& prompt);

// The texts of the result boxes: intensity "0.0", inclination and declination "0.000",
// the intensity change "0.00", the angle changes in degrees a year "0.000".
struct igrf_result_texts {
  std::string intensity, inclination, declination;
  std::string intensity_change, inclination_change, declination_change;
};
igrf_result_texts result_texts(const igrf_definition& field);

// The boxes shown for a chosen place: the date, the latitude and longitude in degrees,
// minutes and seconds with their hemisphere letters, the elevation "0.0" and the results.
struct igrf_place_texts {
  std::string date, latitude, longitude, elevation;
  igrf_result_texts results;
};
igrf_place_texts place_texts(const igrf_definition& place);

// "Save IGRF field definitions": asks for a name; an existing name (letter case aside)
// is overwritten only on Yes, its old value deleted first. Saves the working copy under the
// name as typed and sets `accepted`. Returns 0 when saved, -1 when nothing was saved.
int save_igrf_place(const SettingsStore& store, const std::vector<igrf_definition>& places,
                    igrf_definition& working, Prompt& prompt);

// The main window's boxes after a copy: intensity "0.00", inclination and declination
// "0.000".
struct igrf_field_texts {
  std::string intensity, inclination, declination;
};
igrf_field_texts field_texts(const igrf_definition& field);

}  // namespace ostrel::kestrel
