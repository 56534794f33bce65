/*
 * Assembles the definition text from fixed CR LF lines, splicing in the layout's range texts,
 * padding, tile size and overlap at their keys.
 */
#include "support/refinement_inputs.h"

namespace ostrel::bench {

std::string refinement_definition(const RefinementLayout& layout) {
  const std::string tile = std::to_string(layout.tile_size);
  std::string text =
      "Version 3.0\r\nInversion method: 3\r\nInversion mode: 0\r\nRefinement Mode: 1\r\n";
  text += "X Range: " + layout.x_range + "\r\nY Range: " + layout.y_range + "\r\n";
  text += "Z Range: " + layout.z_range + "\r\nAdd mesh padding: " + layout.padding + "\r\n";
  text +=
      "Obs data types  : 1 -1 -1\r\nData file type: 0\r\nObs data file  : data.csv\r\n"
      "Topo data file : topo.csv\r\nObs data definitions: 2 1 1 0 1 2 3 4 0 0 0\r\n"
      "Number of Obs data per cell: 1 0.0000\r\nObs data base value: 0.0\r\n"
      "Obs data scale value: 1.0\r\nSensor height definitions: 1 0.00 0.00\r\n"
      "Error percent and floor:  0  1\r\nTopo data definitions: 2 1 1 1 2 3\r\n"
      "Topo type: 0\r\nTopo offset: 0.00\r\nMag field: 65.00 12.00 55000.00\r\n";
  // The one tile_size is used for both X and Y, so every definition asks for square tiles.
  text += "X tile size: " + tile + "\r\nY tile size: " + tile + "\r\n";
  text += "Tile overlap: " + std::to_string(layout.tile_overlap) + "\r\n";
  text +=
      "Tile X/Y blend: 2\r\nTile Z blend: 2\r\nTile order: 0 0 0\r\nTile min points: 0\r\n"
      "Tile use reference: 1\r\nTile coarse model: 2\r\n";
  return text;
}

}  // namespace ostrel::bench
