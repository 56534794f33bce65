// The field list of a source: the columns of an Access or ODBC table or query, or the
// channels of a Geosoft database (an array channel of n columns gives n fields, named with
// the element number after the channel name). Messages go through the prompt.
#pragma once

#include "common/prompt.h"
#include "kestrel/datasources/data_source.h"
#include "kestrel/datasources/odbc_connection.h"

namespace ostrel::kestrel {

// Fills the field list of an Access or ODBC source (kind 1 or 2) with the columns of the
// table or query named by the source. Returns 0, or -1 after showing "Error Opening Database
// in get_field_list: " and the driver's error number when the catalogue cannot be read; the
// fields listed so far stay.
int get_field_list(data_source_def& source, OdbcConnection& connection, Prompt& prompt);

// Opens the Access or ODBC source (closing what the current source held), keeps the
// connection in `held` and fills the field list as above. Returns -1 after the same message,
// with the driver's error number, when the source cannot be opened.
int get_field_list(data_source_def& source, const odbc_source& where, open_data_source& held,
                   Prompt& prompt);

// Fills the field list of a Geosoft database (kind 3): "LineNumber" first, then one field per
// channel, and for an array channel of n columns the fields name0 to name(n-1). A channel with
// an empty name or a character below a blank is listed after a message. Returns 0.
int get_field_list(data_source_def& source, GeosoftDatabase& database, Prompt& prompt);

}  // namespace ostrel::kestrel
