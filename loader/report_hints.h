#pragma once
// The line under a failure report that leads on: what the loader found that explains the
// failure and what to do. Only the causes named here get one.

#include "console/program_end.h"
#include "listing/listing_rules.h"

#include <string_view>

namespace loader {

// No vornload.cfg in the current directory: "Run vorncfg here to write it."
void hintAtSettingsFailure(console::ProgramEnd& end);

// A module folder without its closing "/" or "\" that names a folder: "End the folder with
// /."; none of *.mod but other module files there: how many, and that --all lists them.
void hintAtListingFailure(console::ProgramEnd& end, std::string_view modPath,
                          listing::ListingChoice choice);

} // namespace loader
