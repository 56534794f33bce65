// Loading a definition as the window does: the corrections and defaults put in on the way.
#include "kestrel/definition/definition_loading.h"

#include <gtest/gtest.h>

namespace ostrel::kestrel {
namespace {

inversion_definition defaults() {
  inversion_definition d;
  init_form_inversion_parameters(d);
  return d;
}

TEST(DefinitionLoading, ReplacesAnUnknownMethodByCorvex) {
  inversion_definition loaded = defaults(), current = defaults();
  loaded.inversion_method = method_of(9);
  load_definition_values(loaded, current);
  EXPECT_EQ(loaded.inversion_method, inversion_method::corvex);
  EXPECT_EQ(current.inversion_method, inversion_method::corvex);
}

TEST(DefinitionLoading, GivesMissingDataErrorsTheDefaultsOfMethodAndType) {
  struct error_case {
    int32_t method, first_type;
    float percent, floor;
  };
  const std::vector<error_case> cases{
      {4, 0, 0, 0.01f}, {4, -1, 0, 1}, {4, 1, 0, 1},     {4, 2, 0, 0.1f},
      {4, 5, 0, 0.1f},  {0, 1, 1, 1},  {2, 0, 1, 0.05f},
  };
  for (const auto& e : cases) {
    inversion_definition loaded = defaults(), current = defaults();
    loaded.inversion_method = method_of(e.method);
    loaded.obs_data_types[0] = e.first_type;
    loaded.error_percent = loaded.error_floor = 0;
    load_definition_values(loaded, current);
    EXPECT_EQ(current.error_percent, e.percent) << e.method << " " << e.first_type;
    EXPECT_EQ(current.error_floor, e.floor) << e.method << " " << e.first_type;
  }
}

TEST(DefinitionLoading, SetsAScaleOfZeroToOneInBothCopies) {
  inversion_definition loaded = defaults(), current = defaults();
  loaded.obs_data_scale_value = 0;
  load_definition_values(loaded, current);
  EXPECT_EQ(loaded.obs_data_scale_value, 1);
  EXPECT_EQ(current.obs_data_scale_value, 1);
}

TEST(DefinitionLoading, TakesTileValuesOnlyInRefinementMode) {
  inversion_definition loaded = defaults(), current = defaults();
  loaded.refinement_mode = refinement_mode::refined;
  loaded.x_tile_size = 64;
  load_definition_values(loaded, current);
  EXPECT_EQ(current.x_tile_size, 128);
  EXPECT_EQ(current.refinement_mode, refinement_mode::simple);

  current.refinement_mode = refinement_mode::refined;
  load_definition_values(loaded, current);
  EXPECT_EQ(current.x_tile_size, 64);
}

}  // namespace
}  // namespace ostrel::kestrel
