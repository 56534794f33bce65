/*
 * Checks that init_form_inversion_parameters sets the defaulted fields, such as the method,
 * tolerances, data type arrays, mesh padding strings and tile values, resets the point transform
 * and data field counts, and leaves the ranges, first data lines, error percent and description as
 * it found them. It also checks that a supplied point_transformer does the reset exactly once, and
 * that inversion_method_position maps each method code to its place in the list.
 */
#include "kestrel/definition/inversion_definition.h"

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(InversionDefinitionDefaults, SetTheDefaultedFieldsOnly) {
  inversion_definition d;
  d.range_min[0] = 123;
  d.first_data_line = {4, 5};
  d.error_percent = 7;
  d.description = "kept";
  d.elevation_offsets = {1, 2, 3};
  // A defined value of -1 marks the transform as defined, and the defaults must clear it.
  d.point_transform.defined = -1;
  d.data_field_counts = {3, 4};
  init_form_inversion_parameters(d);

  EXPECT_EQ(d.inversion_method, inversion_method::corvex);
  EXPECT_EQ(d.trade_off_parameter, 1.0f);
  EXPECT_EQ(d.misfit_tolerance, 0.02f);
  EXPECT_EQ(d.use_cluster_controller, 1);
  EXPECT_EQ(d.padding_multipliers[0], "1,2,4,8");
  EXPECT_EQ(d.padding_multipliers[1], "1,2,4,8,16");
  EXPECT_EQ(d.obs_data_types, (std::array<int32_t, 6>{1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(d.obs_data_type_count, 1);
  EXPECT_EQ(d.calculation_data_types, (std::array<int32_t, 6>{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(d.sensor_height_option, -1);
  EXPECT_EQ(d.elevation_offsets, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(d.model_bounds[1], "null");
  EXPECT_EQ(d.smoothness_weights, "16,8,4,2,1");
  EXPECT_EQ(d.alpha_s, 1.0e-4f);
  EXPECT_EQ(d.wavelet_type, 3);
  EXPECT_EQ(d.wavelet_eps, 0.001f);
  EXPECT_EQ(d.grav3d_v2_subspace, 50);
  EXPECT_EQ(d.x_tile_size, 128);
  EXPECT_EQ(d.tile_z_blend, 5);
  EXPECT_EQ(d.tile_coarse_model, 2);
  EXPECT_FALSE(d.point_transform.is_defined());
  EXPECT_EQ(d.data_field_counts, (std::array<int32_t, 2>{0, 0}));

  EXPECT_EQ(d.range_min[0], 123);
  EXPECT_EQ(d.first_data_line, (std::array<int32_t, 2>{4, 5}));
  EXPECT_EQ(d.error_percent, 7);
  EXPECT_EQ(d.description, "kept");
}

TEST(InversionDefinitionDefaults, GoThroughTheTransformComponent) {
  // Counts reset calls and clears the record, so the test can see that the defaults use the
  // supplied transformer.
  struct recording_transformer : point_transformer {
    int resets = 0;
    void set(point_transform_definition&) override {}
    void reset(point_transform_definition& record) override {
      ++resets;
      record = {};
    }
  } transformer;
  inversion_definition d;
  d.point_transform.defined = -1;
  init_form_inversion_parameters(d, &transformer);
  EXPECT_EQ(transformer.resets, 1);
  EXPECT_FALSE(d.point_transform.is_defined());
}

TEST(InversionMethodList, GivesEachCodeItsPosition) {
  // For example, code 3 sits at place 1 and code 6 at place 2; an unknown code gets -1.
  const int positions[] = {0, 3, 4, 1, 6, 5, 2};  // by code 0 to 6
  for (int code = 0; code < 7; ++code)
    EXPECT_EQ(inversion_method_position(method_of(code)), positions[code]);
  EXPECT_EQ(inversion_method_position(method_of(9)), -1);
  // The entry at index 6 is numbered 7 in its list text.
  EXPECT_EQ(inversion_methods[6].list_text, "7: Ostrel Corvex");
}

}  // namespace
}  // namespace ostrel::kestrel
