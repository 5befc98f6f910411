// The private home folder that the display tests' main creates and points
// HOME at before anything else runs.
#pragma once

#include <string>

const std::string& testHomeFolder();
